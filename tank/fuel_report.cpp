#include "tank/fuel_report.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "sensor_data/catalogue.h"

namespace zentrel::tank {
namespace {

constexpr uint32_t kSecondsPerDay = 86400;

bool SpecialValue(uint32_t value) { return value == 6500 || value == 7000; }

// A step between readings this small counts as the level standing still (noise, consumption).
double SteadyStep(const FuelReportParameters& p) { return p.minVolume / 10; }

// The first reading after `from` that reaches the minimum volume within maxRiseSeconds; b if none.
size_t MoveReached(const std::vector<VolumeSample>& s, size_t from, size_t b, const FuelReportParameters& p) {
  for (size_t j = from + 1; j < b && s[j].time - s[from].time <= p.maxRiseSeconds; ++j) {
    if (std::abs(s[j].volume - s[from].volume) >= p.minVolume) return j;
  }
  return b;
}

// No gap between readings from and to.
bool Unbroken(const std::vector<VolumeSample>& s, size_t from, size_t to) {
  for (size_t k = from; k <= to && k < s.size(); ++k) {
    if (s[k].gap || (k > from && s[k].time - s[k - 1].time > 2 * kLogStepSeconds)) return false;
  }
  return true;
}

}  // namespace

double DefaultMinVolume(bool litres) { return litres ? 10 : 100; }

std::string CheckParameters(const FuelReportParameters& p) {
  if (p.window < kMinWindow || p.window > kMaxWindow || p.window % 2 == 0)
    return "the window must be an odd number of entries from 1 to 31";
  if (!(p.minVolume > 0)) return "the minimum volume must be above 0";
  if (p.maxRiseSeconds < kLogStepSeconds) return "the time to reach the minimum volume must be at least one log step";
  return {};
}

VolumeSeries Volumes(const SensorLog& log, const CalibrationTable& table) {
  const CalibrationTable sorted = SortedByLevel(table);
  VolumeSeries series;
  series.litres = !sorted.empty();
  series.samples.reserve(log.entries.size());
  for (const LogEntry& e : log.entries) {
    VolumeSample s{EntryRealTime(log, e), static_cast<double>(e.value), SpecialValue(e.value)};
    if (series.litres && !s.gap) {
      const Interpolated v = LitresAt(sorted, e.value);
      s.volume = v.litres;
      s.gap = v.clamped;
    }
    series.samples.push_back(s);
  }
  // The log holds the newest entry first: turned round it is in order, unless it was pieced together.
  const auto earlier = [](const VolumeSample& a, const VolumeSample& b) { return a.time < b.time; };
  std::reverse(series.samples.begin(), series.samples.end());
  if (!std::is_sorted(series.samples.begin(), series.samples.end(), earlier)) {
    std::reverse(series.samples.begin(), series.samples.end());
    std::stable_sort(series.samples.begin(), series.samples.end(), earlier);
  }
  return series;
}

std::vector<std::pair<size_t, size_t>> ReadingRuns(const VolumeSeries& series) {
  std::vector<std::pair<size_t, size_t>> runs;
  const auto& s = series.samples;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i].gap) {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < s.size() && !s[j].gap && s[j].time - s[j - 1].time <= 2 * kLogStepSeconds) ++j;
    runs.emplace_back(i, j);
    i = j;
  }
  return runs;
}

VolumeSeries MedianFiltered(const VolumeSeries& series, int window) {
  VolumeSeries out = series;
  const size_t half = static_cast<size_t>(std::max(window, 1) / 2);
  const auto& in = series.samples;
  std::vector<double> sorted;  // the window's readings in order, slid along the run
  for (auto [a, b] : ReadingRuns(series)) {
    sorted.clear();
    size_t inLo = a, inHi = a;  // the readings in `sorted`: [inLo, inHi)
    for (size_t i = a; i < b; ++i) {
      // Symmetric around the reading, so a step stays where it was. Near a run's end the window
      // leans inwards rather than shrinking: the first reading after a gap is as likely a spike.
      size_t lo = i - std::min(half, i - a), hi = i + std::min(half, b - 1 - i);
      if (i - lo < half) hi = std::min(b - 1, lo + 2 * half);
      if (hi - i < half) lo = std::max(a, hi >= 2 * half ? hi - 2 * half : a);
      // Both ends only move forward, so each reading goes in and out once.
      for (; inHi <= hi; ++inHi) sorted.insert(std::upper_bound(sorted.begin(), sorted.end(), in[inHi].volume), in[inHi].volume);
      for (; inLo < lo; ++inLo) sorted.erase(std::lower_bound(sorted.begin(), sorted.end(), in[inLo].volume));
      out.samples[i].volume = sorted[sorted.size() / 2];
    }
  }
  return out;
}

namespace {

// The move that reached the minimum volume from reading i at reading j, within the run [a, b):
// from the last steady reading before it to the last reading that still moved, the volume after
// read once the level had settleSeconds to settle.
FuelEvent MeasureMove(const std::vector<VolumeSample>& s, size_t a, size_t b, size_t i, size_t j,
                      const FuelReportParameters& p) {
  const double steady = SteadyStep(p);
  const double dir = s[j].volume > s[i].volume ? 1 : -1;
  // A step belongs to the move only at an eighth of its pace or more: a drive beside a drain (or a
  // slow rise beside a refuel) goes on for an hour at a few litres a step and is no part of it.
  double pace = 0;  // the move's fastest step
  for (size_t k = i; k < j; ++k) pace = std::max(pace, dir * (s[k + 1].volume - s[k].volume));
  const double moving = std::max(steady, pace / 8);
  size_t first = i;
  while (first < j && dir * (s[first + 1].volume - s[first].volume) <= moving) ++first;
  size_t last = j;
  while (last + 1 < b && dir * (s[last + 1].volume - s[last].volume) > moving) ++last;
  // The level settles unless it goes on the same way (the drive after a drain), or back well past
  // where the move began (a refuel right after a drain; slosh comes back to about where it was):
  // then it is read before that.
  size_t settled = last;
  while (settled + 1 < b && s[settled].time - s[last].time < p.settleSeconds &&
         dir * (s[settled + 1].volume - s[settled].volume) <= steady &&
         dir * (s[settled + 1].volume - s[first].volume) > -p.minVolume / 2)
    ++settled;
  FuelEvent e;
  e.kind = dir > 0 ? FuelEventKind::Refuel : FuelEventKind::Drain;
  e.first = first;
  e.last = last;
  e.settled = settled;
  e.start = s[first].time;
  e.end = s[last].time;
  e.before = s[first].volume;
  e.after = s[settled].volume;
  const bool gapBefore = a > 0, gapAfter = b < s.size();
  const bool endOfRun = settled + 1 == b;
  e.uncertain = (endOfRun && s[settled].time - s[last].time < p.settleSeconds) ||
                (gapBefore && s[first].time - s[a].time < p.joinSeconds) ||
                (gapAfter && s[b - 1].time - s[settled].time < p.joinSeconds);
  return e;
}

// The first reading after a rejected move's peak that is back within the minimum volume of where
// it began (the settled reading is, or it would not have been rejected).
size_t CameBack(const std::vector<VolumeSample>& s, const FuelEvent& e, const FuelReportParameters& p) {
  for (size_t k = e.last + 1; k < e.settled; ++k)
    if (std::abs(s[k].volume - e.before) < p.minVolume) return k;
  return e.settled;
}

}  // namespace

std::vector<FuelEvent> FindEvents(const VolumeSeries& filtered, const FuelReportParameters& p) {
  std::vector<FuelEvent> events;
  const auto& s = filtered.samples;
  for (auto [a, b] : ReadingRuns(filtered)) {
    size_t i = a;
    while (i < b) {
      const size_t j = MoveReached(s, i, b, p);
      if (j == b) {
        ++i;
        continue;
      }
      const FuelEvent e = MeasureMove(s, a, b, i, j, p);
      const double dir = e.kind == FuelEventKind::Refuel ? 1 : -1;
      if (dir * e.Change() >= p.minVolume) {
        events.push_back(e);
        i = e.last + 1;
      } else {
        // Slosh: the level came back. Its way back is no event either, but what follows may be one.
        i = std::max(CameBack(s, e, p), i + 1);
      }
    }
  }
  return events;
}

std::vector<FuelEvent> JoinEvents(std::vector<FuelEvent> events, const VolumeSeries& filtered,
                                  const FuelReportParameters& p) {
  std::vector<FuelEvent> joined;
  for (const FuelEvent& e : events) {
    if (!joined.empty()) {
      FuelEvent& prev = joined.back();
      const bool sameRun = Unbroken(filtered.samples, prev.last, e.first);
      if (prev.kind == e.kind && sameRun && e.start - prev.end < p.joinSeconds) {
        prev.last = e.last;
        prev.settled = e.settled;
        prev.end = e.end;
        prev.after = e.after;
        prev.uncertain = prev.uncertain || e.uncertain;
        continue;
      }
    }
    joined.push_back(e);
  }
  return joined;
}

Consumption ConsumptionBetween(const VolumeSeries& filtered, const std::vector<FuelEvent>& events) {
  const auto& s = filtered.samples;
  std::vector<bool> inEvent(s.size(), false);
  for (const FuelEvent& e : events)
    for (size_t k = e.first; k < e.settled && k < s.size(); ++k) inEvent[k] = true;
  Consumption c;
  for (auto [a, b] : ReadingRuns(filtered)) {
    for (size_t k = a; k + 1 < b; ++k) {
      // A step counts on the day it began: the last one before midnight is that day's.
      const uint32_t day = s[k].time - s[k].time % kSecondsPerDay;
      if (c.days.empty() || c.days.back().day != day) c.days.push_back({day, 0});
      if (inEvent[k]) continue;
      const double fall = s[k].volume - s[k + 1].volume;
      c.total += fall;
      c.days.back().consumed += fall;
    }
  }
  return c;
}

FuelReport MakeFuelReport(const SensorLog& log, const CalibrationTable& table, const FuelReportParameters& p) {
  return MakeFuelReport(Volumes(log, table), p);
}

FuelReport MakeFuelReport(const VolumeSeries& volumes, const FuelReportParameters& p) {
  const VolumeSeries filtered = MedianFiltered(volumes, p.window);
  FuelReport r;
  r.litres = volumes.litres;
  r.events = JoinEvents(FindEvents(filtered, p), filtered, p);
  r.consumption = ConsumptionBetween(filtered, r.events);
  if (!volumes.samples.empty()) {
    r.first = volumes.samples.front().time;
    r.last = volumes.samples.back().time;
  }
  for (const VolumeSample& s : volumes.samples) (s.gap ? r.gaps : r.readings)++;
  return r;
}

std::string IsoUtc(uint32_t time) {
  using namespace std::chrono;
  const sys_seconds at{seconds{kTimeBaseUnixSeconds + int64_t{time}}};
  const sys_days day = floor<days>(at);
  const year_month_day ymd{day};
  const hh_mm_ss hms{at - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), static_cast<int>(hms.hours().count()),
                static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count()));
  return text;
}

}  // namespace zentrel::tank
