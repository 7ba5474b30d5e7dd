#pragma once
// CSimLogStory: what the simulated fuel sensor logged over its days — a vehicle driving by day and
// consuming fuel, stopping, being refuelled and drained of chosen amounts at chosen times — seen
// through the simulated tank (its shape and blind zones), with slosh while driving and reading
// noise, all from one seed. It keeps the truth of every refuel and drain so that a report can be
// compared with what really happened.
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace zentrel {

class CSimTank;

enum class StoryEventKind { Refuel, Drain };

// A time of the story: day 1 is the UTC day of the log's oldest entry.
struct StoryTime {
  uint32_t day = 1;
  uint32_t minute = 0;  // minute of the UTC day
};

struct StoryEvent {
  StoryEventKind kind = StoryEventKind::Refuel;
  StoryTime at;
  double litres = 0;
  uint32_t minutes = 0;  // how long it takes; 0: a pump's or a hose's own pace
};

// A drive beside the daily ones, e.g. a fast one right after a drain.
struct StoryDrive {
  StoryTime at;
  uint32_t minutes = 0;
  double litresPerHour = 0;
};

// A stretch without readings: the sensor logged a special value (6500, 7000), or nothing at all
// (value 0: the blocks are missing from the log).
struct StoryOutage {
  StoryTime at;
  uint32_t minutes = 0;
  uint32_t value = 0;
};

// The vehicle parked on a slope or braking hard for a while: the probe reads `units` off.
struct StorySlope {
  StoryTime at;
  uint32_t minutes = 0;
  double units = 0;
};

// A stretch where the log shows something other than the level: the probe or its link drops out
// and logs 0 (`lagMinutes` 0), or every other entry repeats the reading of `lagMinutes` before
// (two report streams merged, one of them late).
struct StoryFault {
  StoryTime at;
  uint32_t minutes = 0;
  uint32_t lagMinutes = 0;
};

struct LogStoryPlan {
  std::vector<StoryEvent> events;
  std::vector<StoryDrive> drives;
  std::vector<StoryOutage> outages;
  std::vector<StorySlope> slopes;
  std::vector<StoryFault> faults;
  uint32_t stepSeconds = 120;                      // the log's step
  double quantum = 0;                              // level units the readings are rounded to (0: 1)
  uint32_t driveFrom = 8 * 60, driveTo = 18 * 60;  // the daily drive, minutes of the UTC day
  double litresPerHour = 6;                        // consumption while driving
  double slosh = 10;                               // level units, standard deviation while driving
  double autofillBelow = 0, autofillTo = 0;        // refuel to `to` at a stop once below `below`
};

// The --log-events text, items separated by commas:
//   refuel@D/HH:MM=L   drain@D/HH:MM=L          L litres in or out at day D (1: the log's first), HH:MM UTC
//   drain@D/HH:MM=L:MIN                          L litres out over MIN minutes (a slow siphon)
//   dropout@D/HH:MM=MIN                          the sensor logs 0 for MIN minutes
//   stale@D/HH:MM=MIN:LAG                        every other entry repeats the reading LAG minutes older
//   step=SECONDS  quantum=UNITS                  the log's step (1..1800 s); readings in steps of UNITS
//   drive@D/HH:MM=MIN:LPH                        an extra drive of MIN minutes at LPH litres per hour
//   6500@D/HH:MM=MIN   7000@D/HH:MM=MIN          the sensor logs that special value for MIN minutes
//   gap@D/HH:MM=MIN                              the log's blocks of those MIN minutes are missing
//   slope@D/HH:MM=MIN:UNITS                      the level reads UNITS off (+ or -) for MIN minutes
//   hours=HH:MM-HH:MM  rate=LPH  slosh=UNITS     the daily drive, its consumption, its slosh
//   autofill=BELOW:TO                            refuelled to TO litres at a stop once below BELOW
// False with `error` set when malformed.
bool ParseLogStory(const std::string& text, LogStoryPlan& plan, std::string& error);

// One refuel or drain as it happened: real times in seconds since the time base, litres.
struct StoryTruth {
  StoryEventKind kind = StoryEventKind::Refuel;
  uint32_t start = 0, end = 0;
  double before = 0, after = 0;
  double Change() const { return after - before; }
};

// kind,start,end,before,after,change with ISO 8601 UTC times, one line per event.
std::string StoryTruthCsv(const std::vector<StoryTruth>& truth);

class CSimLogStory {
public:
  static constexpr uint32_t kStepSeconds = 120;  // one log entry every 2 minutes, unless the plan says

  // The story from `first` (real time of the oldest entry, seconds since the time base) for
  // `seconds`, starting with `startLitres` in `tank`; `noise` is the reading noise in level units.
  CSimLogStory(const LogStoryPlan& plan, const CSimTank& tank, double startLitres, double noise, uint32_t seed,
               uint32_t first, uint32_t seconds);

  // What the sensor logged at a real time (rounded down to its step; before the story: its first
  // value, after it: its last); nullopt where the log has no entry.
  std::optional<uint32_t> Value(uint32_t realTime) const;
  // Litres in the tank at a real time, as Value rounds it.
  double Litres(uint32_t realTime) const;
  const std::vector<StoryTruth>& Truth() const { return truth_; }
  uint32_t First() const { return first_; }
  uint32_t StepSeconds() const { return step_; }
  // Litres consumed by driving between two real times (refuels and drains apart).
  double Consumed(uint32_t from, uint32_t to) const;

private:
  struct Step {
    double litres = 0;
    bool driving = false;
    double consumed = 0;  // by driving during this step
  };
  void Simulate(const LogStoryPlan& plan, double startLitres, std::mt19937& rng);
  void Measure(const LogStoryPlan& plan, const CSimTank& tank, double noise, std::mt19937& rng);
  size_t Index(uint32_t realTime) const;
  uint32_t TimeOf(StoryTime t) const;

  uint32_t step_ = kStepSeconds;
  uint32_t first_ = 0;
  uint32_t dayZero_ = 0;  // start of day 1
  double volume_ = 0;
  std::vector<Step> steps_;
  std::vector<uint32_t> values_;  // 0xFFFFFFFF: no entry
  std::vector<StoryTruth> truth_;
};

}  // namespace zentrel
