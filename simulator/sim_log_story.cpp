/*
 * Parses the --log-events text into a plan and turns a plan into a simulated fuel log. The
 * constructor runs Simulate, which walks fixed steps through daily and extra drives, refuels,
 * drains and autofills, recording litres, driving, consumption and the truth of each flow; Measure
 * then maps each step's litres through the tank to clamped readings with noise, slosh, spikes,
 * slopes, rounding, faults and outages. Both draw from one generator seeded once, so one seed and
 * plan always give the same log. Value, Litres and Consumed read the steps by real time.
 */
#include "simulator/sim_log_story.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "simulator/sim_tank.h"

namespace zentrel {
namespace {

constexpr uint32_t kDay = 86400;
constexpr uint32_t kNoEntry = 0xFFFFFFFFu;
constexpr int64_t kTimeBaseUnix = 1262304000;  // 2010-01-01 00:00:00 UTC
constexpr double kRefuelLitresPerMinute = 40;   // a filling-station pump
constexpr double kDrainLitresPerMinute = 12;    // a hose into a can
constexpr uint32_t kStopAroundEvent = 600;      // the vehicle stands this long before and after
constexpr double kSpikeChance = 0.02;           // of a driving reading starting a spike

// Only a string that strtod consumes whole, finite and non-negative passes; the empty check is
// needed because strtod on "" leaves end at the terminator.
bool Number(const std::string& text, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && std::isfinite(out) && out >= 0;
}

bool Whole(const std::string& text, uint32_t& out) {
  double v = 0;
  // The cap at one million keeps the cast inside uint32_t.
  if (!Number(text, v) || v != std::floor(v) || v > 1e6) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

// "HH:MM" as minutes of the day.
bool ClockTime(const std::string& text, uint32_t& minute) {
  const size_t colon = text.find(':');
  uint32_t h = 0, m = 0;
  if (colon == std::string::npos || !Whole(text.substr(0, colon), h) || !Whole(text.substr(colon + 1), m)) return false;
  // Exactly two minute digits are required, e.g. "8:05" gives 485 while "8:5" fails.
  if (h > 23 || m > 59 || colon + 3 != text.size()) return false;
  minute = h * 60 + m;
  return true;
}

// "D/HH:MM"
bool DayTime(const std::string& text, StoryTime& t) {
  const size_t slash = text.find('/');
  return slash != std::string::npos && Whole(text.substr(0, slash), t.day) && t.day >= 1 &&
         ClockTime(text.substr(slash + 1), t.minute);
}

// "A:B" as two numbers.
bool Pair(const std::string& text, double& a, double& b) {
  const size_t colon = text.find(':');
  return colon != std::string::npos && Number(text.substr(0, colon), a) && Number(text.substr(colon + 1), b);
}

// One item "NAME@D/HH:MM=VALUE" of the events.
bool TimedItem(const std::string& name, const StoryTime& at, const std::string& value, LogStoryPlan& plan) {
  double a = 0, b = 0;
  uint32_t minutes = 0;
  if (name == "refuel" || name == "drain") {
    if (value.find(':') != std::string::npos) {
      // With a colon the value is litres:minutes, the minutes whole from 1 to 1440; without,
      // minutes stays 0 and the pace comes from the pump or hose flow.
      if (!Pair(value, a, b) || a <= 0 || b < 1 || b != std::floor(b) || b > 1440) return false;
      minutes = static_cast<uint32_t>(b);
    } else if (!Number(value, a) || a <= 0) {
      return false;
    }
    plan.events.push_back({name == "refuel" ? StoryEventKind::Refuel : StoryEventKind::Drain, at, a, minutes});
  } else if (name == "dropout") {
    if (!Whole(value, minutes) || minutes == 0) return false;
    // A lag of 0 is what Measure takes as a dropout to zeros.
    plan.faults.push_back({at, minutes, 0});
  } else if (name == "stale") {
    if (!Pair(value, a, b) || a < 1 || b < 1 || a != std::floor(a) || b != std::floor(b)) return false;
    plan.faults.push_back({at, static_cast<uint32_t>(a), static_cast<uint32_t>(b)});
  } else if (name == "drive") {
    if (!Pair(value, a, b) || a < 1 || a != std::floor(a)) return false;
    plan.drives.push_back({at, static_cast<uint32_t>(a), b});
  } else if (name == "6500" || name == "7000" || name == "gap") {
    if (!Whole(value, minutes) || minutes == 0) return false;
    // The item's name is the logged value itself; gap stores 0, which Measure turns into no entry.
    plan.outages.push_back({at, minutes, name == "gap" ? 0u : static_cast<uint32_t>(std::stoul(name))});
  } else if (name == "slope") {
    const size_t colon = value.find(':');
    if (colon == std::string::npos || !Whole(value.substr(0, colon), minutes) || minutes == 0) return false;
    char* end = nullptr;
    const std::string units = value.substr(colon + 1);
    const double u = std::strtod(units.c_str(), &end);
    // Slope units go straight through strtod because they may be negative, which Number refuses.
    if (units.empty() || *end != '\0' || !std::isfinite(u)) return false;
    plan.slopes.push_back({at, minutes, u});
  } else {
    return false;
  }
  return true;
}

bool SettingItem(const std::string& name, const std::string& value, LogStoryPlan& plan) {
  if (name == "hours") {
    const size_t dash = value.find('-');
    return dash != std::string::npos && ClockTime(value.substr(0, dash), plan.driveFrom) &&
           ClockTime(value.substr(dash + 1), plan.driveTo) && plan.driveFrom < plan.driveTo;
  }
  if (name == "rate") return Number(value, plan.litresPerHour);
  if (name == "step") return Whole(value, plan.stepSeconds) && plan.stepSeconds >= 1 && plan.stepSeconds <= 1800;
  // A quantum of 0 or 1 leaves readings unrounded in Measure.
  if (name == "quantum") return Number(value, plan.quantum) && plan.quantum <= 1000;
  if (name == "slosh") return Number(value, plan.slosh);
  if (name == "autofill") return Pair(value, plan.autofillBelow, plan.autofillTo) && plan.autofillBelow < plan.autofillTo;
  return false;
}

std::string IsoTime(uint32_t time) {
  using namespace std::chrono;
  const sys_seconds at{seconds{kTimeBaseUnix + int64_t{time}}};
  const sys_days day = floor<days>(at);
  const year_month_day ymd{day};
  const hh_mm_ss hms{at - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  return text;
}

struct Span {
  uint32_t from = 0, to = 0;
  bool Holds(uint32_t t) const { return t >= from && t < to; }
};

// A refuel or drain under way: from `start`, `litres` at a steady flow over `seconds`.
struct Flow {
  StoryEventKind kind;
  uint32_t start = 0;
  double seconds = 0;
  double litres = 0;  // signed
  size_t truth = 0;   // its entry in the truth
  bool told = false;  // it began within the story, so the truth has it
};

}  // namespace

bool ParseLogStory(const std::string& text, LogStoryPlan& plan, std::string& error) {
  // The plan is reset first, so settings absent from the text keep their defaults.
  plan = LogStoryPlan{};
  size_t pos = 0;
  // The <= reads the item after the last comma; an empty text or a trailing comma yields an empty
  // item with no "=" that fails.
  while (pos <= text.size()) {
    size_t comma = text.find(',', pos);
    if (comma == std::string::npos) comma = text.size();
    const std::string item = text.substr(pos, comma - pos);
    const size_t eq = item.find('=');
    const size_t atSign = item.find('@');
    bool ok = eq != std::string::npos;
    // An "@" counts only before the "=", so a value holding "@" makes the item a setting.
    if (ok && atSign != std::string::npos && atSign < eq) {
      StoryTime at;
      ok = DayTime(item.substr(atSign + 1, eq - atSign - 1), at) &&
           TimedItem(item.substr(0, atSign), at, item.substr(eq + 1), plan);
    } else if (ok) {
      ok = SettingItem(item.substr(0, eq), item.substr(eq + 1), plan);
    }
    if (!ok) {
      error = "--log-events: cannot read \"" + item + "\" (see zentrel-sim --help)";
      return false;
    }
    pos = comma + 1;
  }
  return true;
}

std::string StoryTruthCsv(const std::vector<StoryTruth>& truth) {
  std::string out = "kind,start,end,before,after,change\n";
  char numbers[96];
  for (const StoryTruth& t : truth) {
    // Change is after minus before, so drains print negative and refuels positive, both with a
    // sign.
    std::snprintf(numbers, sizeof numbers, ",%.1f,%.1f,%+.1f\n", t.before, t.after, t.Change());
    out += std::string(t.kind == StoryEventKind::Refuel ? "refuel" : "drain") + "," + IsoTime(t.start) + "," +
           IsoTime(t.end) + numbers;
  }
  return out;
}

CSimLogStory::CSimLogStory(const LogStoryPlan& plan, const CSimTank& tank, double startLitres, double noise,
                           uint32_t seed, uint32_t first, uint32_t seconds)
    : step_(plan.stepSeconds ? plan.stepSeconds : kStepSeconds), first_(first / step_ * step_),
      dayZero_(first / kDay * kDay), volume_(tank.Volume()) {
  std::mt19937 rng(seed);
  // One step more than seconds / step_ covers both ends, e.g. 3600 s at 120 s gives 31 steps.
  steps_.resize(seconds / step_ + 1);
  // Simulate must come first, since Measure reads the litres and driving flags it leaves in
  // steps_; the start litres are clamped into the tank's volume.
  Simulate(plan, std::clamp(startLitres, 0.0, volume_), rng);
  Measure(plan, tank, noise, rng);
}

uint32_t CSimLogStory::TimeOf(StoryTime t) const { return dayZero_ + (t.day - 1) * kDay + t.minute * 60; }

size_t CSimLogStory::Index(uint32_t realTime) const {
  // Times before first_ map to the first step and times past the end to the last.
  if (realTime <= first_) return 0;
  return std::min<size_t>((realTime - first_) / step_, steps_.size() - 1);
}

std::optional<uint32_t> CSimLogStory::Value(uint32_t realTime) const {
  const uint32_t v = values_[Index(realTime)];
  if (v == kNoEntry) return std::nullopt;
  return v;
}

double CSimLogStory::Litres(uint32_t realTime) const { return steps_[Index(realTime)].litres; }

double CSimLogStory::Consumed(uint32_t from, uint32_t to) const {
  double sum = 0;
  // The step holding `to` is left out, and reversed bounds give zero.
  for (size_t k = Index(from); k < Index(to); ++k) sum += steps_[k].consumed;
  return sum;
}

void CSimLogStory::Simulate(const LogStoryPlan& plan, double litres, std::mt19937& rng) {
  // The daily drives, each a little different: start and end within half an hour of the set
  // hours, two stops of 20 to 45 minutes, the consumption a quarter up or down.
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<std::pair<Span, double>> drives;  // span, litres per second
  const uint32_t last = first_ + static_cast<uint32_t>(steps_.size()) * step_;
  for (uint32_t day = dayZero_; day < last; day += kDay) {
    // The start shifts randomly within [-30, +30) minutes of the set hour, the early side capped
    // at driveFrom so it stays in the day, e.g. driveFrom 00:10 shifts within [-10, +50) minutes.
    const uint32_t from = day + plan.driveFrom * 60 + static_cast<uint32_t>(unit(rng) * 3600) - std::min(plan.driveFrom * 60, 1800u);
    // The end stays at least ten minutes after the start.
    const uint32_t to = std::max(from + 600, day + plan.driveTo * 60 + static_cast<uint32_t>(unit(rng) * 3600) - 1800);
    const double rate = plan.litresPerHour * (0.75 + 0.5 * unit(rng)) / 3600;
    uint32_t at = from;
    for (int stop = 1; stop <= 2; ++stop) {
      // Stops fall at a third and two thirds of the span; a second stop running past `to` leaves
      // no last leg.
      const uint32_t stopAt = from + (to - from) * stop / 3;
      const uint32_t stopLength = 1200 + static_cast<uint32_t>(unit(rng) * 1500);
      drives.push_back({{at, stopAt}, rate});
      at = stopAt + stopLength;
    }
    if (at < to) drives.push_back({{at, to}, rate});
  }
  // Daily drives come first, so an index at or past dailyDrives marks an extra drive, which drives
  // even when standing.
  const size_t dailyDrives = drives.size();
  for (const StoryDrive& d : plan.drives) drives.push_back({{TimeOf(d.at), TimeOf(d.at) + d.minutes * 60}, d.litresPerHour / 3600});

  std::vector<Flow> flows;
  auto addFlow = [&](StoryEventKind kind, uint32_t start, double amount, uint32_t minutes) {
    const double perMinute = kind == StoryEventKind::Refuel ? kRefuelLitresPerMinute : kDrainLitresPerMinute;
    // Without set minutes the duration is the amount at the pump or hose pace, at least a minute,
    // e.g. 200 L refuelled at 40 L/min takes 300 s.
    const double seconds = minutes > 0 ? minutes * 60.0 : std::max(60.0, amount / perMinute * 60);
    flows.push_back({kind, start, seconds, kind == StoryEventKind::Refuel ? amount : -amount, 0, false});
  };
  for (const StoryEvent& e : plan.events) addFlow(e.kind, TimeOf(e.at), e.litres, e.minutes);
  // The stable sort keeps events with the same start in plan order.
  std::stable_sort(flows.begin(), flows.end(), [](const Flow& a, const Flow& b) { return a.start < b.start; });

  // Around a refuel or drain the vehicle stands, unless the story drives it there on purpose.
  auto within = [&](uint32_t t, uint32_t margin) {
    for (const Flow& f : flows)
      if (t + margin >= f.start && t < f.start + static_cast<uint32_t>(std::ceil(f.seconds)) + margin) return true;
    return false;
  };
  auto standing = [&](uint32_t t) { return within(t, kStopAroundEvent); };
  auto driveRate = [&](uint32_t t) {
    // Nothing is consumed while fuel flows, even on an extra drive; overlapping drives take the
    // higher rate.
    if (within(t, 0)) return 0.0;
    double rate = 0;
    for (size_t d = 0; d < drives.size(); ++d)
      if (drives[d].first.Holds(t) && (d >= dailyDrives || !standing(t))) rate = std::max(rate, drives[d].second);
    return rate;
  };

  for (size_t k = 0; k < steps_.size(); ++k) {
    const uint32_t t = first_ + static_cast<uint32_t>(k) * step_;
    const double rate = driveRate(t);
    // The step records the litres at its start, before this step's consumption and flows.
    steps_[k] = {litres, rate > 0};
    // A stop with the tank low: the driver fills up.
    if (plan.autofillTo > 0 && rate == 0 && litres < plan.autofillBelow && !standing(t + step_)) {
      // Added before the flows are applied, the refuel starts at this step's midpoint and takes
      // effect within this step.
      addFlow(StoryEventKind::Refuel, t + step_ / 2, plan.autofillTo - litres, 0);
    }
    double change = -rate * step_;
    // Consumption is capped by what the tank holds.
    steps_[k].consumed = std::min(litres, rate * step_);
    for (Flow& f : flows) {
      // The step's overlap with the flow gives its share of the litres, e.g. a 300 s refuel of 200
      // L starting 60 s into a 120 s step adds 40 L here.
      const double from = std::max<double>(t, f.start), to = std::min<double>(t + step_, f.start + f.seconds);
      if (to <= from) continue;
      // The step where a flow begins records its truth, before being the litres plus the change
      // gathered so far in this step.
      if (from == f.start) {
        f.told = true;
        f.truth = truth_.size();
        truth_.push_back({f.kind, f.start, f.start + static_cast<uint32_t>(std::ceil(f.seconds)), litres + change, 0});
      }
      change += f.litres * (to - from) / f.seconds;
    }
    // This clamp to the tank's volume is what makes the real change smaller than planned when the
    // tank fills or empties.
    const double next = std::clamp(litres + change, 0.0, volume_);
    // The flow ending within this step takes the clamped level as its after value.
    for (const Flow& f : flows) {
      // The fuel that really went in or out: a full tank takes no more, an empty one gives none.
      if (f.told && f.start + f.seconds <= t + step_ && f.start + f.seconds > t) truth_[f.truth].after = next;
    }
    litres = next;
  }
  // Within one step the truth follows the order of flows rather than of starts; this sort puts
  // every entry in start order.
  std::stable_sort(truth_.begin(), truth_.end(), [](const StoryTruth& a, const StoryTruth& b) { return a.start < b.start; });
}

void CSimLogStory::Measure(const LogStoryPlan& plan, const CSimTank& tank, double noise, std::mt19937& rng) {
  std::normal_distribution<double> normal(0.0, 1.0);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  values_.resize(steps_.size());
  size_t spikeLeft = 0;
  double spike = 0;
  for (size_t k = 0; k < steps_.size(); ++k) {
    const uint32_t t = first_ + static_cast<uint32_t>(k) * step_;
    // The settled probe share is scaled to the reading range up to 4095, then reading noise is
    // added.
    double level = tank.SettledProbeShare(steps_[k].litres) * 4095 + noise * normal(rng);
    if (steps_[k].driving) {
      level += plan.slosh * normal(rng);
      // Now and then a bump or hard braking throws the surface for a reading or two.
      if (spikeLeft == 0 && unit(rng) < kSpikeChance) {
        // A spike lasts one or two readings and moves the level by 8 to 24 times the slosh, up or
        // down.
        spikeLeft = 1 + static_cast<size_t>(unit(rng) * 2);
        spike = (unit(rng) < 0.5 ? -1 : 1) * plan.slosh * (8 + 16 * unit(rng));
      }
      // A stop does not reset spikeLeft, so the rest of a spike lands on the next driving reading.
      if (spikeLeft > 0) --spikeLeft, level += spike;
    }
    for (const StorySlope& s : plan.slopes)
      if (t >= TimeOf(s.at) && t < TimeOf(s.at) + s.minutes * 60) level += s.units;
    // Rounding to the quantum comes after noise, slosh, spikes and slopes, and before the clamp.
    if (plan.quantum > 1) level = std::round(level / plan.quantum) * plan.quantum;
    values_[k] = static_cast<uint32_t>(std::lround(std::clamp(level, 0.0, 4095.0)));
    for (const StoryFault& f : plan.faults) {
      if (t < TimeOf(f.at) || t >= TimeOf(f.at) + f.minutes * 60) continue;
      // The lag counts steps, e.g. 10 minutes at 120 s steps copies odd steps from 5 steps back.
      const size_t lag = f.lagMinutes * 60 / step_;
      if (f.lagMinutes == 0) values_[k] = 0;
      else if (k % 2 == 1 && k >= lag && lag > 0) values_[k] = values_[k - lag];
    }
    for (const StoryOutage& o : plan.outages)
      if (t >= TimeOf(o.at) && t < TimeOf(o.at) + o.minutes * 60) values_[k] = o.value ? o.value : kNoEntry;
  }
}

}  // namespace zentrel
