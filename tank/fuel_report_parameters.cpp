#include "tank/fuel_report_parameters.h"

#include <algorithm>
#include <cmath>

#include "tank/number_text.h"

namespace zentrel::tank {
namespace {

std::string UnitText(bool litres) { return litres ? "л" : "ед."; }

std::string DurationText(uint32_t seconds) {
  if (seconds % 60 != 0 || seconds < 60) return std::to_string(seconds) + " с";
  return std::to_string(seconds / 60) + " мин";
}

// The filter's length: the user's, or the entries of the log that cover windowSeconds.
int ResolveWindow(const FuelReportParameters& p, uint32_t step, std::vector<std::string>& reasons) {
  if (p.window > 0) return p.window;
  int entries = static_cast<int>(std::lround(static_cast<double>(p.windowSeconds) / step));
  if (entries % 2 == 0) entries += 1;
  // A sparse log still needs a few entries: one bump or braking would be a refuel or a drain.
  entries = std::clamp(entries, kMinDerivedWindow, kMaxWindow);
  reasons.push_back("фильтр " + std::to_string(entries) + " зап.: " + DurationText(p.windowSeconds) +
                    " при шаге журнала " + DurationText(step));
  return entries;
}

// The minimum volume: the user's, or no smaller than a share of the tank nor a few level steps.
double ResolveMinVolume(const FuelReportParameters& p, const LogFacts& f, std::vector<std::string>& reasons) {
  if (p.minVolume > 0) return p.minVolume;
  const std::string unit = UnitText(f.litres);
  double volume = DefaultMinVolume(f.litres);
  std::string why = "не меньше " + LitresText(volume) + " " + unit;
  const double share = f.capacity * kMinVolumeShare;
  if (share > volume) {
    volume = std::ceil(share);
    why = NumberText(kMinVolumeShare * 100, 1) + " % от " + LitresText(std::round(f.capacity)) + " " + unit;
  }
  const double steps = f.levelStep * kMinVolumeSteps;
  if (steps > volume) {
    volume = std::ceil(steps);
    why = NumberText(kMinVolumeSteps, 1) + " шага уровня по " + LitresText(std::round(f.levelStep * 10) / 10) + " " + unit;
  }
  reasons.push_back("мин. объём " + LitresText(volume) + " " + unit + ": " + why);
  return volume;
}

}  // namespace

double DefaultMinVolume(bool litres) { return litres ? 10 : 100; }

bool IsWindowSize(double entries) {
  return entries >= kMinWindow && entries <= kMaxWindow && entries == std::floor(entries) &&
         static_cast<int>(entries) % 2 == 1;
}

std::string CheckParameters(const FuelReportParameters& p) {
  if (p.window != 0 && !IsWindowSize(p.window))
    return "the window must be an odd number of entries from 1 to 31";
  if (p.window == 0 && (p.windowSeconds < 1 || p.windowSeconds > 86400))
    return "the filter time must be from 1 s to a day";
  if (p.minVolume < 0 || p.minRefuel < 0 || p.minDrain < 0 || !std::isfinite(p.minVolume) ||
      !std::isfinite(p.minRefuel) || !std::isfinite(p.minDrain))
    return "the minimum volume must be above 0";
  if (p.maxRiseSeconds < 60) return "the time to reach the minimum volume must be at least a minute";
  if (p.slowDrainSeconds < p.maxRiseSeconds) return "the slow drain time must be at least the rise time";
  return {};
}

ResolvedParameters ResolveParameters(const FuelReportParameters& p, const LogFacts& f) {
  ResolvedParameters r;
  r.stepSeconds = f.stepSeconds > 0 ? f.stepSeconds : kDefaultLogStep;
  r.reasons.push_back("шаг журнала " + DurationText(r.stepSeconds) +
                      (f.stepSeconds > 0 ? ": медиана шагов" : ": журнал слишком короткий, принят обычный"));
  r.gapSeconds = static_cast<uint32_t>(std::lround(r.stepSeconds * kGapSteps));
  r.window = ResolveWindow(p, r.stepSeconds, r.reasons);
  const double common = ResolveMinVolume(p, f, r.reasons);
  r.minRefuel = p.minRefuel > 0 ? p.minRefuel : common;
  r.minDrain = p.minDrain > 0 ? p.minDrain : common;
  // A coarse log cannot show a move faster than its own steps: three of them at least.
  r.maxRiseSeconds = std::max(p.maxRiseSeconds, 3 * r.stepSeconds);
  if (r.maxRiseSeconds != p.maxRiseSeconds)
    r.reasons.push_back("время подъёма " + DurationText(r.maxRiseSeconds) + ": три шага журнала");
  r.slowDrainSeconds = std::max(p.slowDrainSeconds, r.maxRiseSeconds);
  r.joinSeconds = std::max(p.joinSeconds, r.gapSeconds);
  r.settleSeconds = std::max(p.settleSeconds, 3 * r.stepSeconds);  // a few readings to tell slosh
  r.dropoutSeconds = p.dropoutSeconds;
  r.ignoreValues = p.ignoreValues;
  r.measureRaw = p.measureRaw;
  return r;
}

void ResolveSlowDrainRate(ResolvedParameters& r, std::optional<double> consumptionPerHour, bool litres) {
  const std::string unit = UnitText(litres);
  if (!consumptionPerHour) {
    // Too few hours to know the log's own rate: only the fast rule.
    r.slowDrainPerHour = r.minDrain * 3600.0 / r.maxRiseSeconds;
    r.reasons.push_back("медленные сливы не ищутся: в журнале меньше суток показаний");
    return;
  }
  r.consumptionPerHour = *consumptionPerHour;
  // Without consumption (a parked vehicle, a stationary tank) the minimum within the slow time.
  const double floor = r.minDrain * 3600.0 / r.slowDrainSeconds;
  r.slowDrainPerHour = std::max(floor, kSlowDrainFactor * r.consumptionPerHour);
  r.reasons.push_back("медленный слив от " + LitresText(std::round(r.slowDrainPerHour * 10) / 10) + " " + unit +
                      "/ч: " + NumberText(kSlowDrainFactor, 1) + " × расход журнала " +
                      LitresText(std::round(r.consumptionPerHour * 10) / 10) + " " + unit + "/ч");
}

}  // namespace zentrel::tank
