#include "tank/settle_detector.h"

#include <algorithm>
#include <cmath>

namespace zentrel::tank {
namespace {

// The last swing out of the band is waited out until it would be within half the band: a margin
// for the reading noise and for a swing read off its crest.
constexpr double kSwingMargin = 2;
// A level that never steadies: past this many readings the movement is forgotten (whole S again).
constexpr size_t kMostKeptReadings = 600;

}  // namespace

void SettleDetector::Add(Reading reading) {
  // A reading older than the newest means the clock went back (a resumed session): start over.
  if (!readings_.empty() && reading.timeMs < readings_.back().reading.timeMs) Clear();
  readings_.push_back({reading, false});
  Trim();
  readings_.back().steady = Steady();
}

void SettleDetector::Trim() {
  size_t keep = WindowStart();
  if (const auto quiet = QuietBefore(SteadyStart())) keep = std::min(keep, *quiet);
  readings_.erase(readings_.begin(), readings_.begin() + static_cast<std::ptrdiff_t>(keep));
  if (readings_.size() > kMostKeptReadings)
    readings_.erase(readings_.begin(), readings_.end() - static_cast<std::ptrdiff_t>(kMostKeptReadings));
}

size_t SettleDetector::WindowStart() const {
  if (readings_.empty()) return 0;
  const int64_t from = readings_.back().reading.timeMs - static_cast<int64_t>(std::llround(rule_.seconds * 1000));
  for (size_t i = readings_.size(); i-- > 0;)
    if (readings_[i].reading.timeMs <= from) return i;
  return 0;
}

size_t SettleDetector::SteadyStart() const {
  if (readings_.empty()) return 0;
  const size_t oldest = WindowStart();
  int32_t low = readings_.back().reading.level, high = low;
  size_t start = readings_.size() - 1;
  while (start > oldest) {
    const int32_t level = readings_[start - 1].reading.level;
    const int32_t newLow = std::min(low, level), newHigh = std::max(high, level);
    if (newHigh - newLow > 2 * rule_.band) break;
    low = newLow, high = newHigh;
    --start;
  }
  return start;
}

std::optional<size_t> SettleDetector::QuietBefore(size_t start) const {
  for (size_t i = std::min(start, readings_.size()); i-- > 0;)
    if (readings_[i].steady) return i;
  return std::nullopt;
}

double SettleDetector::MeanFrom(size_t start) const {
  double sum = 0;
  for (size_t i = start; i < readings_.size(); ++i) sum += readings_[i].reading.level;
  return sum / static_cast<double>(readings_.size() - start);
}

std::optional<double> SettleDetector::SettledAtMs(size_t start) const {
  const auto quiet = QuietBefore(start);
  if (!quiet || *quiet + 1 == start) return std::nullopt;  // no movement seen before the run
  const double level = MeanFrom(start);
  // The largest swing of the movement, and the last one: the larger of the two readings before
  // the run (the later when equal), as a reading can catch a swing near its crossing.
  double peak = 0, peakMs = 0, last = 0, lastMs = 0;
  for (size_t i = *quiet + 1; i < start; ++i) {
    const double swing = std::fabs(readings_[i].reading.level - level);
    const double atMs = static_cast<double>(readings_[i].reading.timeMs);
    if (swing > peak) peak = swing, peakMs = atMs;
    if (i + 2 >= start && swing >= last) last = swing, lastMs = atMs;
  }
  if (lastMs > peakMs && peak > last) {
    // It shrank by peak/last over that time; the time to shrink from last to the margin.
    const double decayMs = (lastMs - peakMs) / std::log(peak / last);
    const double band = std::max(0.5, static_cast<double>(rule_.band));
    return lastMs + decayMs * std::log(std::max(1.0, kSwingMargin * last / band));
  }
  // One swing seen, or none shrinking: stay quiet as long as the level moved.
  const double runStartMs = static_cast<double>(readings_[start].reading.timeMs);
  return runStartMs + (runStartMs - static_cast<double>(readings_[*quiet].reading.timeMs));
}

double SettleDetector::SecondsToSteady() const {
  if (readings_.empty()) return rule_.seconds;
  const size_t start = SteadyStart();
  const int64_t newestMs = readings_.back().reading.timeMs;
  const double steadyFor = (newestMs - readings_[start].reading.timeMs) / 1000.0;
  const double whole = std::max(0.0, rule_.seconds - steadyFor);
  const auto settledAt = SettledAtMs(start);
  if (whole == 0 || !settledAt) return whole;
  double byMovement = std::max(0.0, (*settledAt - static_cast<double>(newestMs)) / 1000.0);
  const size_t inRun = readings_.size() - start;
  if (inRun < kFewestSteadyReadings) {
    // A poll period, the last one, for every reading still missing.
    const int64_t periodMs = readings_.size() >= 2 ? newestMs - readings_[readings_.size() - 2].reading.timeMs : 0;
    if (periodMs <= 0) return whole;
    byMovement = std::max(byMovement, periodMs / 1000.0 * static_cast<double>(kFewestSteadyReadings - inRun));
  }
  return std::min(whole, byMovement);
}

bool SettleDetector::Creeping() const {
  const size_t start = WindowStart();
  const size_t n = readings_.size() - start;
  // A line through three readings fits a slosh's tail as well; a creep has more of them.
  if (n <= kFewestSteadyReadings) return false;
  // Least squares over the window, times in seconds from its first reading.
  const int64_t t0 = readings_[start].reading.timeMs;
  double meanT = 0, meanL = 0;
  for (size_t i = start; i < readings_.size(); ++i) {
    meanT += (readings_[i].reading.timeMs - t0) / 1000.0;
    meanL += readings_[i].reading.level;
  }
  meanT /= static_cast<double>(n), meanL /= static_cast<double>(n);
  double stt = 0, stl = 0;
  for (size_t i = start; i < readings_.size(); ++i) {
    const double t = (readings_[i].reading.timeMs - t0) / 1000.0 - meanT;
    stt += t * t;
    stl += t * (readings_[i].reading.level - meanL);
  }
  if (stt <= 0) return false;
  const double slope = stl / stt;  // units a second
  // Only a rise: portions raise the level, and a level that sinks slowly (a drift, a leak) was
  // never taken for a portion.
  if (slope * rule_.seconds <= rule_.band) return false;
  // A slosh swings about the line; a creep follows it, closer than the noise's own band.
  const double offLine = std::max(1.0, rule_.band / 2.0);
  for (size_t i = start; i < readings_.size(); ++i) {
    const double t = (readings_[i].reading.timeMs - t0) / 1000.0 - meanT;
    if (std::fabs(readings_[i].reading.level - (meanL + slope * t)) > offLine) return false;
  }
  return true;
}

double SettleDetector::SteadyLevel() const {
  if (readings_.empty()) return 0;
  return MeanFrom(SteadyStart());
}

}  // namespace zentrel::tank
