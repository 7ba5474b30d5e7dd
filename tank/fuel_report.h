#pragma once
// The fuel report of a sensor log: each entry in litres through a calibration table, a median
// filter, the refuels and drains found on the filtered series, and the consumption between them.
// One function per step so that each can be tested on its own; MakeFuelReport runs them all.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sensor_data/sensor_log.h"
#include "tank/calibration_table.h"

namespace zentrel::tank {

constexpr uint32_t kLogStepSeconds = 120;  // the sensor logs one value every 2 minutes
constexpr int kMinWindow = 1;
constexpr int kMaxWindow = 31;

struct FuelReportParameters {
  int window = 7;                  // median over this many entries (odd, kMinWindow..kMaxWindow)
  double minVolume = 10;           // smallest refuel or drain; in sensor units when there is no table
  // The minimum volume must be reached within this time. Six minutes: a pump or a hose does it in
  // two or three entries, while a drive would need over 100 L/h to.
  uint32_t maxRiseSeconds = 360;
  uint32_t joinSeconds = 1200;     // events of one kind closer than this are one
  uint32_t settleSeconds = 600;    // the volume after an event is read this long after it ended
};

// The minimum volume when none is given: 10 L, or 100 units without a table (a 10-unit step is
// what an hour of driving takes off many tanks, so it would make every drive a drain).
double DefaultMinVolume(bool litres);

// Empty when usable, else what is wrong.
std::string CheckParameters(const FuelReportParameters& p);

struct VolumeSample {
  uint32_t time = 0;  // real time, seconds since the time base
  double volume = 0;  // litres, or sensor units without a table
  bool gap = false;   // a special value or a level outside the table: no reading
};

struct VolumeSeries {
  bool litres = false;
  std::vector<VolumeSample> samples;  // in time order
};

// Step 1: the entries in time order, through the table when there is one (empty: sensor units).
// 6500 and 7000 are the sensor's special values, not levels.
VolumeSeries Volumes(const SensorLog& log, const CalibrationTable& table);

// Runs of readings without a gap, as [first, last) indexes: a gap sample or a step longer than
// twice the log's step (missing blocks) ends a run.
std::vector<std::pair<size_t, size_t>> ReadingRuns(const VolumeSeries& series);

// Step 2: each reading replaced by the median of the `window` readings around it, within its run
// (a window never reaches across a gap; near one it takes the nearest `window` readings of its own
// run). A step keeps its edge; spikes shorter than half the window vanish, at a run's ends too.
VolumeSeries MedianFiltered(const VolumeSeries& series, int window);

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
// maxRiseSeconds, extended while the level keeps moving at a fair share of the move's pace, the
// volume after read once it settled (or before the level goes on the same way or well back past
// the start); a settled change below the minimum (slosh) is no event, and the search goes on where
// the level came back. Found only within runs, so a gap never makes one.
std::vector<FuelEvent> FindEvents(const VolumeSeries& filtered, const FuelReportParameters& p);

// Step 4: events of one kind whose gap between them is shorter than joinSeconds become one.
std::vector<FuelEvent> JoinEvents(std::vector<FuelEvent> events, const VolumeSeries& filtered,
                                  const FuelReportParameters& p);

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
Consumption ConsumptionBetween(const VolumeSeries& filtered, const std::vector<FuelEvent>& events);

struct FuelReport {
  bool litres = false;
  std::vector<FuelEvent> events;
  Consumption consumption;
  uint32_t first = 0, last = 0;  // times of the first and last entry
  size_t readings = 0, gaps = 0;
};

FuelReport MakeFuelReport(const SensorLog& log, const CalibrationTable& table, const FuelReportParameters& p);
// The same from the volumes already read through the table.
FuelReport MakeFuelReport(const VolumeSeries& volumes, const FuelReportParameters& p);

// "2026-12-13T18:30:00Z" for a time since the time base.
std::string IsoUtc(uint32_t time);

}  // namespace zentrel::tank
