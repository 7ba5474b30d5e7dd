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

double MinOf(const ResolvedParameters& p, double dir) { return dir > 0 ? p.minRefuel : p.minDrain; }

// A step between readings this small counts as the level standing still (noise, consumption).
double SteadyStep(const ResolvedParameters& p) { return std::min(p.minRefuel, p.minDrain) / 10; }

// The first reading after `from` that reaches the minimum volume within maxRiseSeconds, or a fall
// that reaches it within slowDrainSeconds at slowDrainPerHour or faster; b if none.
size_t MoveReached(const std::vector<VolumeSample>& s, size_t from, size_t b, const ResolvedParameters& p) {
  double steepest = 0;  // the largest fall of one step so far
  for (size_t j = from + 1; j < b; ++j) {
    const uint32_t dt = s[j].time - s[from].time;
    if (dt > p.slowDrainSeconds) break;
    const double d = s[j].volume - s[from].volume;
    steepest = std::max(steepest, s[j - 1].volume - s[j].volume);
    if (dt <= p.maxRiseSeconds) {
      if (d >= p.minRefuel || -d >= p.minDrain) return j;
    } else if (steepest >= p.minDrain / 2) {
      break;  // a fast fall ahead: it is found from nearer its start, not as a slow one from here
    } else if (-d >= p.minDrain && (-d - p.minDrain / 4) * 3600.0 / dt >= p.slowDrainPerHour) {
      // A quarter of the minimum off the fall: the filtered level's own wobble must not make a
      // drive a little faster than usual into a drain.
      return j;
    }
  }
  return b;
}

// No gap between readings from and to.
bool Unbroken(const std::vector<VolumeSample>& s, size_t from, size_t to, uint32_t gapSeconds) {
  for (size_t k = from; k <= to && k < s.size(); ++k) {
    if (s[k].gap || (k > from && s[k].time - s[k - 1].time > gapSeconds)) return false;
  }
  return true;
}

}  // namespace

VolumeSeries Volumes(const SensorLog& log, const CalibrationTable& table) {
  const CalibrationTable sorted = SortedByLevel(table);
  VolumeSeries series;
  series.litres = !sorted.empty();
  if (series.litres) {
    series.bottom = sorted.front().litres;
    for (const TablePoint& point : sorted) series.capacity = std::max(series.capacity, point.litres);
  }
  series.samples.reserve(log.entries.size());
  for (const LogEntry& e : log.entries) {
    VolumeSample s{EntryRealTime(log, e), static_cast<double>(e.value), SpecialValue(e.value), e.value};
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

uint32_t LogStepSeconds(const VolumeSeries& series) {
  std::vector<uint32_t> steps;
  uint32_t previous = 0;
  bool any = false;
  for (const VolumeSample& s : series.samples) {
    if (s.gap) continue;
    if (any && s.time > previous) steps.push_back(s.time - previous);
    previous = s.time;
    any = true;
  }
  if (steps.empty()) return 0;
  std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
  return steps[steps.size() / 2];
}

std::vector<std::pair<size_t, size_t>> ReadingRuns(const VolumeSeries& series) {
  const uint32_t step = LogStepSeconds(series);
  return ReadingRuns(series, static_cast<uint32_t>(std::lround((step ? step : kLogStepSeconds) * kGapSteps)));
}

std::vector<std::pair<size_t, size_t>> ReadingRuns(const VolumeSeries& series, uint32_t gapSeconds) {
  std::vector<std::pair<size_t, size_t>> runs;
  const auto& s = series.samples;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i].gap) {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < s.size() && !s[j].gap && s[j].time - s[j - 1].time <= gapSeconds) ++j;
    runs.emplace_back(i, j);
    i = j;
  }
  return runs;
}

VolumeSeries MedianFiltered(const VolumeSeries& series, int window, uint32_t gapSeconds) {
  VolumeSeries out = series;
  const size_t half = static_cast<size_t>(std::max(window, 1) / 2);
  const auto& in = series.samples;
  std::vector<double> sorted;  // the window's readings in order, slid along the run
  for (auto [a, b] : ReadingRuns(series, gapSeconds)) {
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
// read once the level had settleSeconds to settle. `slow`: a slow drain, whose steps are small.
FuelEvent MeasureMove(const std::vector<VolumeSample>& s, size_t a, size_t b, size_t i, size_t j,
                      const ResolvedParameters& p, bool slow) {
  const double steady = SteadyStep(p);
  const double dir = s[j].volume > s[i].volume ? 1 : -1;
  // A step belongs to the move only at an eighth of its pace or more: a drive beside a drain (or a
  // slow rise beside a refuel) goes on for an hour at a few litres a step and is no part of it.
  double pace = 0;  // the move's fastest step
  for (size_t k = i; k < j; ++k) pace = std::max(pace, dir * (s[k + 1].volume - s[k].volume));
  const double average = dir * (s[j].volume - s[i].volume) / static_cast<double>(j - i);
  const double moving = std::max(slow ? std::min(steady, average / 2) : steady, pace / 8);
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
         dir * (s[settled + 1].volume - s[first].volume) > -MinOf(p, dir) / 2)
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
size_t CameBack(const std::vector<VolumeSample>& s, const FuelEvent& e, const ResolvedParameters& p) {
  const double min = MinOf(p, e.kind == FuelEventKind::Refuel ? 1 : -1);
  for (size_t k = e.last + 1; k < e.settled; ++k)
    if (std::abs(s[k].volume - e.before) < min) return k;
  return e.settled;
}

}  // namespace

std::vector<FuelEvent> FindEvents(const VolumeSeries& filtered, const ResolvedParameters& p) {
  std::vector<FuelEvent> events;
  const auto& s = filtered.samples;
  for (auto [a, b] : ReadingRuns(filtered, p.gapSeconds)) {
    size_t i = a;
    while (i < b) {
      const size_t j = MoveReached(s, i, b, p);
      if (j == b) {
        ++i;
        continue;
      }
      const FuelEvent e = MeasureMove(s, a, b, i, j, p, s[j].time - s[i].time > p.maxRiseSeconds);
      const double dir = e.kind == FuelEventKind::Refuel ? 1 : -1;
      if (dir * e.Change() >= MinOf(p, dir)) {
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
                                  const ResolvedParameters& p) {
  std::vector<FuelEvent> joined;
  for (const FuelEvent& e : events) {
    if (!joined.empty()) {
      FuelEvent& prev = joined.back();
      const bool sameRun = Unbroken(filtered.samples, prev.last, e.first, p.gapSeconds);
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

std::vector<FuelEvent> DropExcursions(std::vector<FuelEvent> events, const VolumeSeries& filtered,
                                      const ResolvedParameters& p) {
  std::vector<FuelEvent> kept;
  const double min = std::min(p.minRefuel, p.minDrain);
  for (const FuelEvent& e : events) {
    if (!kept.empty()) {
      const FuelEvent& prev = kept.back();
      const bool soon = e.start >= prev.end && e.start - prev.end < p.joinSeconds &&
                        Unbroken(filtered.samples, prev.last, e.first, p.gapSeconds);
      if (prev.kind != e.kind && soon && std::abs(prev.Change() + e.Change()) < min) {
        kept.pop_back();  // the level is back where it was: neither move happened
        continue;
      }
    }
    kept.push_back(e);
  }
  return kept;
}

Consumption ConsumptionBetween(const VolumeSeries& filtered, const std::vector<FuelEvent>& events,
                               uint32_t gapSeconds) {
  const auto& s = filtered.samples;
  std::vector<bool> inEvent(s.size(), false);
  for (const FuelEvent& e : events)
    for (size_t k = e.first; k < e.settled && k < s.size(); ++k) inEvent[k] = true;
  Consumption c;
  for (auto [a, b] : ReadingRuns(filtered, gapSeconds)) {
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

std::optional<double> ConsumptionPerHour(const VolumeSeries& filtered, uint32_t gapSeconds) {
  constexpr uint32_t kHour = 3600;
  const auto& s = filtered.samples;
  std::vector<double> falls;
  for (auto [a, b] : ReadingRuns(filtered, gapSeconds)) {
    size_t from = a;
    for (size_t k = a + 1; k < b; ++k) {
      if (s[k].time - s[from].time < kHour) continue;
      falls.push_back(std::max(0.0, s[from].volume - s[k].volume) * kHour / (s[k].time - s[from].time));
      from = k;
    }
  }
  if (falls.size() < 24) return std::nullopt;
  const size_t at = falls.size() * 95 / 100;
  std::nth_element(falls.begin(), falls.begin() + at, falls.end());
  return falls[at];
}

namespace {

// The smallest change the log resolves: a low quantile of the changes between neighbouring
// readings, ignoring a few odd ones; 0 when the log has too few changes to tell (under 50, or
// under one in a hundred steps).
double LevelStep(const VolumeSeries& series, uint32_t gapSeconds) {
  const auto& s = series.samples;
  std::vector<double> changes;
  size_t steps = 0;
  for (auto [a, b] : ReadingRuns(series, gapSeconds))
    for (size_t k = a + 1; k < b; ++k, ++steps)
      if (const double d = std::abs(s[k].volume - s[k - 1].volume); d > 1e-9) changes.push_back(d);
  // A level that seldom moves (a few events in a flat log) shows its events, not its resolution.
  if (changes.size() < std::max<size_t>(50, steps / 100)) return 0;
  const size_t rank = std::max<size_t>(5, changes.size() / 200);
  std::nth_element(changes.begin(), changes.begin() + (rank - 1), changes.end());
  return changes[rank - 1];
}

// The series with one sample per time stamp (the median of the readings sharing it; no reading
// if none has one), ignored values made no reading, in place. group[k] is the sample entry k went
// into; left empty when every entry had its own time stamp (the usual case: no memory spent).
void OnePerTime(VolumeSeries& series, const std::vector<uint32_t>& ignore, std::vector<size_t>& group) {
  auto& s = series.samples;
  const size_t n = s.size();
  group.clear();
  std::vector<double> values;
  size_t out = 0;
  for (size_t k = 0; k < n;) {
    size_t m = k;
    values.clear();
    for (; m < n && s[m].time == s[k].time; ++m) {
      if (!s[m].gap && std::find(ignore.begin(), ignore.end(), s[m].value) == ignore.end()) values.push_back(s[m].volume);
    }
    if (m - k > 1 && group.empty()) {  // the first shared time stamp: entries so far were their own
      group.resize(n);
      for (size_t i = 0; i < k; ++i) group[i] = i;  // out == k up to here
    }
    if (!group.empty())
      for (size_t i = k; i < m; ++i) group[i] = out;
    VolumeSample one = s[m - 1];
    one.gap = values.empty();
    if (!values.empty()) {
      std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
      one.volume = values[values.size() / 2];
    }
    s[out++] = one;
    k = m;
  }
  s.resize(out);
}

// The stretch at the table's bottom that begins at reading k, after reading `before`: a dropout
// when the level comes back after a break or within dropoutSeconds. Returns the next reading off
// the bottom (or the end), having made the stretch no reading if it was one.
size_t CheckDropout(VolumeSeries& series, size_t before, size_t k, const ResolvedParameters& p, bool& dropout) {
  auto& s = series.samples;
  const auto atBottom = [&](size_t i) { return !s[i].gap && s[i].volume <= series.bottom + p.minDrain / 2; };
  bool broke = false;
  size_t next = k;
  for (; next < s.size() && (s[next].gap || atBottom(next)); ++next)
    broke = broke || s[next].gap || (next > k && s[next].time - s[next - 1].time > p.gapSeconds);
  if (next < s.size()) broke = broke || s[next].time - s[next - 1].time > p.gapSeconds;
  // The fall is sudden (a tank running dry gets there slowly) and the level comes back: within
  // dropoutSeconds to about where it was, or after a break off the bottom and not above where it
  // was (a refuel after a tank ran dry comes back higher; across a break it may have been used).
  const bool sudden = s[k].time - s[before].time <= 2 * p.stepSeconds;
  if (next >= s.size() || !sudden) return next;
  const double back = s[next].volume, was = s[before].volume;
  dropout = broke ? back >= series.bottom + p.minDrain && back <= was + p.minDrain
                  : std::abs(back - was) <= p.minDrain && s[next].time - s[k].time <= p.dropoutSeconds;
  if (dropout)
    for (size_t i = k; i < next; ++i) s[i].gap = true;
  return next;
}

// Marks the dropouts; returns the times of the readings before them.
std::vector<uint32_t> MarkDropouts(VolumeSeries& series, const ResolvedParameters& p) {
  std::vector<uint32_t> starts;
  auto& s = series.samples;
  size_t before = s.size();  // the last reading off the bottom
  for (size_t k = 0; k < s.size();) {
    if (s[k].gap) {
      ++k;
      continue;
    }
    const bool low = s[k].volume <= series.bottom + p.minDrain / 2;
    if (!low || before == s.size() || s[before].volume < series.bottom + p.minDrain) {
      if (!low) before = k;
      ++k;
      continue;
    }
    bool dropout = false;
    const size_t next = CheckDropout(series, before, k, p, dropout);
    if (dropout) starts.push_back(s[before].time);
    k = next;
  }
  return starts;
}

// The stretches between readings that hold no reading or last longer than gapSeconds.
std::vector<LogBreak> ListBreaks(const VolumeSeries& series, uint32_t gapSeconds, const std::vector<uint32_t>& dropouts) {
  std::vector<LogBreak> breaks;
  const auto& s = series.samples;
  if (s.empty()) return breaks;
  const auto add = [&](uint32_t from, uint32_t to) {
    breaks.push_back({from, to - from, std::binary_search(dropouts.begin(), dropouts.end(), from)});
  };
  bool unread = false, any = false;
  uint32_t previous = s.front().time;
  for (const VolumeSample& v : s) {
    if (v.gap) {
      unread = true;
      continue;
    }
    if (unread || (any && v.time - previous > gapSeconds)) add(previous, v.time);
    previous = v.time;
    any = true;
    unread = false;
  }
  if (unread) add(previous, s.back().time);
  return breaks;
}

void ReadOnRaw(std::vector<FuelEvent>& events, const VolumeSeries& raw) {
  for (FuelEvent& e : events) {
    e.before = raw.samples[e.first].volume;
    e.after = raw.samples[e.settled].volume;
  }
}

}  // namespace

namespace {

// The report over the volumes, taken over to work on.
FuelReport Report(VolumeSeries series, const FuelReportParameters& p) {
  FuelReport r;
  r.litres = series.litres;
  const size_t entries = series.samples.size();
  if (entries > 0) r.first = series.samples.front().time, r.last = series.samples.back().time;
  const auto& ignore = p.ignoreValues;
  for (const VolumeSample& v : series.samples)
    if (v.gap || std::find(ignore.begin(), ignore.end(), v.value) != ignore.end()) ++r.unread;
  std::vector<size_t> group;
  OnePerTime(series, ignore, group);
  const uint32_t step = LogStepSeconds(series);
  const uint32_t roughGap = static_cast<uint32_t>(std::lround((step ? step : kLogStepSeconds) * kGapSteps));
  r.used = ResolveParameters(p, {series.litres, step, series.capacity, LevelStep(series, roughGap)});
  size_t before = 0;
  for (const VolumeSample& v : series.samples) before += v.gap;
  const std::vector<uint32_t> dropouts = MarkDropouts(series, r.used);
  for (const VolumeSample& v : series.samples) r.unread += v.gap;  // the dropouts' readings
  r.unread -= before;
  r.readings = entries - std::min(entries, r.unread);
  const VolumeSeries filtered = MedianFiltered(series, r.used.window, r.used.gapSeconds);
  ResolveSlowDrainRate(r.used, ConsumptionPerHour(filtered, r.used.gapSeconds), series.litres);
  r.events = DropExcursions(JoinEvents(FindEvents(filtered, r.used), filtered, r.used), filtered, r.used);
  if (r.used.measureRaw) ReadOnRaw(r.events, series);
  r.consumption = ConsumptionBetween(filtered, r.events, r.used.gapSeconds);
  r.breaks = ListBreaks(series, r.used.gapSeconds, dropouts);
  for (const LogBreak& b : r.breaks) (b.dropout ? r.dropouts : r.gaps)++;
  if (!group.empty()) {  // indexes into the volumes as given: the last entry of each time stamp
    std::vector<size_t> last(series.samples.size(), 0);
    for (size_t k = 0; k < group.size(); ++k) last[group[k]] = k;
    for (FuelEvent& e : r.events) e.first = last[e.first], e.last = last[e.last], e.settled = last[e.settled];
  }
  if (r.readings == 0 && entries > 0) r.problem = "в журнале нет ни одного показания уровня";
  return r;
}

}  // namespace

FuelReport MakeFuelReport(const SensorLog& log, const CalibrationTable& table, const FuelReportParameters& p) {
  FuelReport r = Report(Volumes(log, table), p);
  if (r.readings > 0 || table.empty() || log.entries.empty()) return r;
  // Say why: the levels the log holds against the levels the table covers.
  uint32_t low = UINT32_MAX, high = 0;
  for (const LogEntry& e : log.entries)
    if (!SpecialValue(e.value)) low = std::min(low, e.value), high = std::max(high, e.value);
  const CalibrationTable sorted = SortedByLevel(table);
  if (low <= high)
    r.problem = "таблица не покрывает ни одного показания журнала: уровни журнала " + std::to_string(low) + "–" +
                std::to_string(high) + ", таблица " + std::to_string(std::lround(sorted.front().level)) + "–" +
                std::to_string(std::lround(sorted.back().level));
  return r;
}

FuelReport MakeFuelReport(const VolumeSeries& volumes, const FuelReportParameters& p) { return Report(volumes, p); }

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
