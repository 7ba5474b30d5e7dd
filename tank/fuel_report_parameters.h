#pragma once
// The fuel report's parameters and the one place their rules live: what a user may set, what is
// refused, and the defaults that follow the data (the log's own step, the tank's capacity, the
// level step the log resolves, the log's own consumption rate), each with why in words the report
// shows. The windows and the command line only read and set these.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zentrel::tank {

constexpr int kMinWindow = 1;
constexpr int kMaxWindow = 31;

struct FuelReportParameters {
  // Zero (or empty) is "derived from the data"; any other value is the user's and wins.
  int window = 0;                  // median over this many entries (odd, kMinWindow..kMaxWindow)
  uint32_t windowSeconds = 840;    // without `window`: the filter covers this time of the log
  double minVolume = 0;            // smallest refuel or drain; in sensor units when there is no table
  double minRefuel = 0, minDrain = 0;  // per kind, over minVolume
  // A fast move must reach the minimum volume within this time (at least three log steps): a pump
  // or a hose does it in two or three entries, while a drive would need over 100 L/h to.
  uint32_t maxRiseSeconds = 360;
  // A slower fall is a drain too when it reaches the minimum within this time at kSlowDrainFactor
  // times the log's own consumption rate or more (a siphon through a thin hose, parked).
  uint32_t slowDrainSeconds = 3600;
  uint32_t joinSeconds = 1200;     // events of one kind closer than this are one
  uint32_t settleSeconds = 600;    // the volume after an event is read this long after it ended
  // A fall to the table's bottom that comes back within this time (or after a break) is a dropout.
  uint32_t dropoutSeconds = 3600;
  std::vector<uint32_t> ignoreValues;  // sensor values that are no reading (6500, 7000 always are)
  bool measureRaw = false;         // volumes before and after read on the readings, not the filtered
};

constexpr double kMinVolumeShare = 0.02;    // of the table's capacity
constexpr double kMinVolumeSteps = 3;       // level steps as the log resolves them
constexpr double kSlowDrainFactor = 5;      // times the log's own consumption rate
constexpr int kMinDerivedWindow = 5;      // entries of a filter derived from a sparse log
constexpr double kGapSteps = 2.5;           // a break longer than this many log steps is a gap
constexpr uint32_t kDefaultLogStep = 120;   // when a log is too short to tell its own

// The minimum volume when nothing is known of the tank: 10 L, or 100 units without a table (a
// 10-unit step is what an hour of driving takes off many tanks, so it would make every drive a drain).
double DefaultMinVolume(bool litres);

// A median window the report takes: a whole, odd number of entries from kMinWindow to kMaxWindow.
bool IsWindowSize(double entries);

// Empty when usable, else what is wrong.
std::string CheckParameters(const FuelReportParameters& p);

// What the data says, measured before the parameters are resolved.
struct LogFacts {
  bool litres = false;
  uint32_t stepSeconds = 0;  // the log's own step (the median of its steps); 0: unknown
  double capacity = 0;       // the table's top litres; 0 without a table
  double levelStep = 0;      // the smallest change the log resolves, litres or units; 0: unknown
};

// The parameters the report ran with, each one settled, and why.
struct ResolvedParameters {
  int window = 1;
  double minRefuel = 0, minDrain = 0;
  uint32_t stepSeconds = kDefaultLogStep;
  uint32_t gapSeconds = 0;  // a break between readings longer than this is a gap
  uint32_t maxRiseSeconds = 0, slowDrainSeconds = 0, joinSeconds = 0, settleSeconds = 0, dropoutSeconds = 0;
  double consumptionPerHour = 0;  // the log's own, measured
  double slowDrainPerHour = 0;    // a slow fall at this rate or more is a drain
  std::vector<uint32_t> ignoreValues;
  bool measureRaw = false;
  std::vector<std::string> reasons;  // one line per default, in Russian: "мин. объём 50 л: 2 % от 2512 л"
};

ResolvedParameters ResolveParameters(const FuelReportParameters& p, const LogFacts& facts);
// The slow-drain rate from the log's own consumption rate, measured on the filtered log; without
// one (a log of less than a day) slow drains are not looked for.
void ResolveSlowDrainRate(ResolvedParameters& r, std::optional<double> consumptionPerHour, bool litres);

}  // namespace zentrel::tank
