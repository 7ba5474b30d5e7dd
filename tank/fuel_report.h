#pragma once
// The fuel report of a sensor log: each entry in litres through a calibration table, a median
// filter, the refuels and drains found on the filtered series, and the consumption between them.
// One function per step so that each can be tested on its own; MakeFuelReport runs them all.
// Its rules are times, not entries, and follow the data (fuel_report_parameters.h): the log's own
// step, gaps well beyond it, a minimum volume from the tank's capacity and the level step the log
// resolves; a slow fall is a drain at five times the log's own consumption rate; a sudden fall to
// the table's bottom that comes back is a dropout of the probe or its link, never a drain.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sensor_data/sensor_log.h"
#include "tank/calibration_table.h"
#include "tank/fuel_report_parameters.h"

namespace zentrel::tank {

// The step the report assumes when a log is too short to tell its own.
constexpr uint32_t kLogStepSeconds = kDefaultLogStep;

struct VolumeSample {
  uint32_t time = 0;  // real time, seconds since the time base
  double volume = 0;  // litres, or sensor units without a table
  bool gap = false;   // a special value or a level outside the table: no reading
  uint32_t value = 0; // the sensor's value as logged
};

struct VolumeSeries {
  bool litres = false;
  double capacity = 0;  // the table's top litres (0 without a table)
  double bottom = 0;    // the table's bottom litres (0 without a table)
  std::vector<VolumeSample> samples;  // in time order
};

// Step 1: the entries in time order, through the table when there is one (empty: sensor units).
// 6500 and 7000 are the sensor's special values, not levels.
VolumeSeries Volumes(const SensorLog& log, const CalibrationTable& table);

// The log's own step: the median of its steps between readings; 0 when it has fewer than two.
uint32_t LogStepSeconds(const VolumeSeries& series);

// Runs of readings without a gap, as [first, last) indexes: a gap sample or a step longer than
// gapSeconds (missing blocks) ends a run. Without it: kGapSteps of the log's own step.
std::vector<std::pair<size_t, size_t>> ReadingRuns(const VolumeSeries& series, uint32_t gapSeconds);
std::vector<std::pair<size_t, size_t>> ReadingRuns(const VolumeSeries& series);

// Step 2: each reading replaced by the median of the `window` readings around it, within its run
// (a window never reaches across a gap; near one it takes the nearest `window` readings of its own
// run). A step keeps its edge; spikes shorter than half the window vanish, at a run's ends too.
VolumeSeries MedianFiltered(const VolumeSeries& series, int window, uint32_t gapSeconds = 2 * kLogStepSeconds);

enum class FuelEventKind { Refuel, Drain };

struct FuelEvent {
  FuelEventKind kind = FuelEventKind::Refuel;
  size_t first = 0;    // index of the last steady reading before the move
  size_t last = 0;     // index of the last reading of the move
  size_t settled = 0;  // index the volume after was read at
  uint32_t start = 0, end = 0;
  double before = 0, after = 0;
  bool uncertain = false;  // a gap lies within the join interval of it, or the log ended before it settled
  double Change() const { return after - before; }
};

// Step 3: rises and falls of at least the minimum volume on the filtered series, reached within
// maxRiseSeconds (or, for a fall, within slowDrainSeconds at slowDrainPerHour or faster: a
// siphon through a thin hose takes up to an hour, a drive falls at the log's own rate), extended while the level keeps moving at a fair share of the move's pace, the
// volume after read once it settled (or before the level goes on the same way or well back past
// the start); a settled change below the minimum (slosh) is no event, and the search goes on where
// the level came back. Found only within runs, so a gap never makes one.
std::vector<FuelEvent> FindEvents(const VolumeSeries& filtered, const ResolvedParameters& p);

// Step 4: events of one kind whose gap between them is shorter than joinSeconds become one.
std::vector<FuelEvent> JoinEvents(std::vector<FuelEvent> events, const VolumeSeries& filtered,
                                  const ResolvedParameters& p);

// Step 4b: a move one way and, within the join interval, one back the other way to within the
// minimum volume of where it began are neither: a working vehicle's slosh or a sensor's excursion
// held by the filter longer than the settle time (a theft is not put back a few minutes later).
std::vector<FuelEvent> DropExcursions(std::vector<FuelEvent> events, const VolumeSeries& filtered,
                                      const ResolvedParameters& p);

struct DailyConsumption {
  uint32_t day = 0;  // start of the UTC day, seconds since the time base
  double consumed = 0;
};

struct Consumption {
  double total = 0;
  std::vector<DailyConsumption> days;  // the UTC days with readings, in order
};

// Step 5: the fall of the filtered level between readings of a run, outside the events; what
// happened across a gap is unknown and not counted.
Consumption ConsumptionBetween(const VolumeSeries& filtered, const std::vector<FuelEvent>& events,
                               uint32_t gapSeconds = 2 * kLogStepSeconds);

// The log's own consumption rate per hour: the 95th percentile of the falls over hours of its runs
// (parked hours fall by nothing, refuels rise, the rare drain is above the percentile); nullopt
// with fewer than a day's hours, where one drain would be the percentile.
std::optional<double> ConsumptionPerHour(const VolumeSeries& filtered, uint32_t gapSeconds);

// A stretch without readings: a gap (special values, missing blocks, a break well beyond the
// log's step) or a dropout (the level fell to the table's bottom and came back).
struct LogBreak {
  uint32_t start = 0;   // time of the last reading before it (or of the log's first entry)
  uint32_t length = 0;  // seconds to the next reading (or to the log's last entry)
  bool dropout = false;
};

struct FuelReport {
  bool litres = false;
  std::vector<FuelEvent> events;
  Consumption consumption;
  uint32_t first = 0, last = 0;  // times of the first and last entry
  size_t readings = 0;  // entries with a reading
  size_t unread = 0;    // entries without one (special, ignored or outside the table, dropouts)
  size_t gaps = 0, dropouts = 0;  // of the breaks
  std::vector<LogBreak> breaks;
  ResolvedParameters used;  // what the report ran with, and why
  std::string problem;      // not empty: the report says nothing (e.g. no reading in the table)
};

// Entries sharing a time stamp count as one reading (their median), in linear time.
FuelReport MakeFuelReport(const SensorLog& log, const CalibrationTable& table, const FuelReportParameters& p);
// The same from the volumes already read through the table; event indexes are into `volumes`.
FuelReport MakeFuelReport(const VolumeSeries& volumes, const FuelReportParameters& p);

// "2026-12-13T18:30:00Z" for a time since the time base.
std::string IsoUtc(uint32_t time);

}  // namespace zentrel::tank
