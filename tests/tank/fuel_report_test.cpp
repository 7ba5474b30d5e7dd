#include "tank/fuel_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace zentrel::tank {
namespace {

constexpr uint32_t kUtc = 473385600;  // 2025-01-01 00:00:00 UTC

// A log of `values` (oldest first) every 2 minutes, the newest at the reference time; indexes in
// `missing` are left out as missing blocks leave them out.
SensorLog LogOf(const std::vector<uint32_t>& values, const std::set<size_t>& missing = {}) {
  SensorLog log;
  log.utcTime = kUtc;
  log.sensorTime = 1000000;
  log.valid = true;
  for (size_t i = values.size(); i-- > 0;) {
    if (missing.count(i)) continue;
    log.entries.push_back({static_cast<uint32_t>(log.sensorTime - (values.size() - 1 - i) * kLogStepSeconds), values[i]});
  }
  return log;
}

std::vector<uint32_t> Flat(uint32_t level, size_t count) { return std::vector<uint32_t>(count, level); }

// `count` entries falling by `step` from `from` (a drive).
std::vector<uint32_t> Ramp(uint32_t from, uint32_t step, size_t count) {
  std::vector<uint32_t> v;
  for (size_t i = 0; i < count; ++i) v.push_back(from - static_cast<uint32_t>(i) * step);
  return v;
}

std::vector<uint32_t> Join(std::initializer_list<std::vector<uint32_t>> parts) {
  std::vector<uint32_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// 10 units per litre: 1000 units are 100 L.
const CalibrationTable kLinear{{0, 0}, {4000, 400}};

struct ExpectedEvent {
  FuelEventKind kind;
  double change;
  bool uncertain;
};

struct ReportCase {
  std::string name;
  std::vector<uint32_t> values;
  std::set<size_t> missing;
  CalibrationTable table;
  std::vector<ExpectedEvent> events;
};

std::vector<ReportCase> ReportCases() {
  return {
      {"refuel", Join({Flat(1000, 20), {1400, 1900}, Flat(2000, 20)}), {}, kLinear, {{FuelEventKind::Refuel, 100, false}}},
      {"drain", Join({Flat(1500, 20), {1350, 1200, 1050}, Flat(1000, 20)}), {}, kLinear,
       {{FuelEventKind::Drain, -50, false}}},
      // Three entries of slosh: the median of 7 takes them out.
      {"slosh_spike_ignored", Join({Flat(1000, 20), {2500, 600, 2400}, Flat(1000, 20)}), {}, kLinear, {}},
      // Five entries high: the filter keeps them, but the level settles where it was.
      {"long_slosh_settles_back", Join({Flat(1000, 20), Flat(1800, 5), Flat(1000, 20)}), {}, kLinear, {}},
      {"special_values_gap_not_an_event", Join({Flat(1000, 20), Flat(6500, 5), Flat(7000, 5), Flat(2000, 20)}), {},
       kLinear, {}},
      // Special values lie outside the table too; without one only their own rule makes them gaps.
      {"special_values_gap_without_table", Join({Flat(1000, 20), Flat(6500, 5), Flat(7000, 5), Flat(1000, 20)}), {},
       {}, {}},
      // Three entries (6 minutes) missing: short enough for a rise, but nothing is known of it.
      {"missing_blocks_gap_not_an_event", Join({Flat(1000, 20), Flat(1500, 3), Flat(2000, 20)}), {20, 21, 22}, kLinear,
       {}},
      {"levels_outside_the_table_are_gaps", Join({Flat(1000, 20), Flat(3900, 5), Flat(2000, 20)}), {},
       CalibrationTable{{500, 50}, {3000, 300}}, {}},
      {"event_next_to_gap_uncertain", Join({Flat(1000, 20), Flat(7000, 3), Flat(1000, 4), Flat(2000, 20)}), {}, kLinear,
       {{FuelEventKind::Refuel, 100, true}}},
      {"events_closer_than_join_are_one", Join({Flat(1000, 20), Flat(1500, 6), Flat(2000, 20)}), {}, kLinear,
       {{FuelEventKind::Refuel, 100, false}}},
      {"events_further_apart_stay_two", Join({Flat(1000, 20), Flat(1500, 15), Flat(2000, 20)}), {}, kLinear,
       {{FuelEventKind::Refuel, 50, false}, {FuelEventKind::Refuel, 50, false}}},
      {"below_minimum_no_event", Join({Flat(1000, 20), Flat(1090, 20)}), {}, kLinear, {}},
      // Standing on a slope for 8 minutes, then a drain begins 2 minutes after the level came back.
      {"drain_right_after_rejected_slosh", Join({Flat(1000, 20), Flat(1800, 4), {1000, 850}, Flat(700, 20)}), {},
       kLinear, {{FuelEventKind::Drain, -30, false}}},
      // A drive at 45 L/h begins as the hose is pulled out: its fall is consumption, not the drain.
      {"fast_drive_after_drain_not_part_of_it",
       Join({Flat(1500, 20), {1350, 1200, 1050, 1000}, Ramp(985, 15, 30), Flat(550, 20)}), {}, kLinear,
       {{FuelEventKind::Drain, -50, false}}},
      // A working vehicle's slosh as a simulated drive gave it: five low readings of seven hold the
      // filtered level down for ten minutes, then it is back where it was. A dip, not a drain and
      // a refuel of the same size.
      {"dip_that_comes_back_is_no_drain_and_refuel",
       Join({Flat(1623, 20), {1619, 1398, 1611, 1442, 1455, 1410, 1403}, Flat(1625, 20)}), {}, kLinear, {}},
      {"peak_that_comes_back_is_no_refuel_and_drain",
       Join({Flat(1623, 20), {1619, 1850, 1640, 1800, 1790, 1830, 1840}, Flat(1625, 20)}), {}, kLinear, {}},
      {"no_table_stays_in_units", Join({Flat(1000, 20), {1400, 1900}, Flat(2000, 20)}), {}, {},
       {{FuelEventKind::Refuel, 1000, false}}},
  };
}

void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

class FuelReportCases : public testing::TestWithParam<ReportCase> {};

TEST_P(FuelReportCases, FindsTheEventsOfTheStory) {
  const ReportCase& c = GetParam();
  const FuelReport r = MakeFuelReport(LogOf(c.values, c.missing), c.table, {});
  EXPECT_EQ(r.litres, !c.table.empty());
  ASSERT_EQ(r.events.size(), c.events.size());
  for (size_t i = 0; i < c.events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r.events[i].kind, c.events[i].kind);
    EXPECT_NEAR(r.events[i].Change(), c.events[i].change, 0.01);
    EXPECT_EQ(r.events[i].uncertain, c.events[i].uncertain);
    EXPECT_LT(r.events[i].start, r.events[i].end);
  }
}

INSTANTIATE_TEST_SUITE_P(Stories, FuelReportCases, testing::ValuesIn(ReportCases()),
                         [](const testing::TestParamInfo<ReportCase>& info) { return info.param.name; });

TEST(FuelReport, RefuelHasItsTimesAndVolumes) {
  // 20 steady entries, the pump runs over two, the level overshoots and settles 5 L lower.
  const SensorLog log = LogOf(Join({Flat(1000, 20), {1500}, Flat(2100, 4), Flat(2050, 20)}));
  const FuelReport r = MakeFuelReport(log, kLinear, {});
  ASSERT_EQ(r.events.size(), 1u);
  const FuelEvent& e = r.events[0];
  const uint32_t t0 = kUtc - (log.entries.size() - 1) * kLogStepSeconds;
  EXPECT_EQ(e.start, t0 + 19 * kLogStepSeconds);  // the last steady reading
  EXPECT_EQ(e.end, t0 + 21 * kLogStepSeconds);
  EXPECT_DOUBLE_EQ(e.before, 100);
  EXPECT_DOUBLE_EQ(e.after, 205);  // read after settling, not at the peak
  EXPECT_EQ(r.first, t0);
  EXPECT_EQ(r.last, kUtc);
}

TEST(MedianFilter, RemovesShortSpikesKeepsStepsAndStopsAtGaps) {
  VolumeSeries s;
  const std::vector<double> v{10, 10, 10, 90, 10, 10, 10, 50, 50, 50, 50};
  for (size_t i = 0; i < v.size(); ++i) s.samples.push_back({static_cast<uint32_t>(i * 120), v[i], false});
  const VolumeSeries f = MedianFiltered(s, 3);
  const std::vector<double> expected{10, 10, 10, 10, 10, 10, 10, 50, 50, 50, 50};
  for (size_t i = 0; i < v.size(); ++i) EXPECT_DOUBLE_EQ(f.samples[i].volume, expected[i]) << i;

  // Across a gap the window stops, leaning back into its own run: a spike just before a gap (or
  // just after one) goes as any other, and nothing from the far side of the gap comes in.
  s.samples[4].gap = true;
  s.samples[3].volume = 90;
  s.samples[5].volume = 70;
  const VolumeSeries g = MedianFiltered(s, 3);
  EXPECT_DOUBLE_EQ(g.samples[3].volume, 10);
  EXPECT_TRUE(g.samples[4].gap);
  EXPECT_DOUBLE_EQ(g.samples[5].volume, 50);  // the median of 70, 10, 50
}

TEST(FuelReport, ConsumptionIsTheFallOutsideEventsPerDay) {
  // Falling 1 unit (0.1 L) per entry, a stop with a refuel, falling again: 810 entries, 27 hours.
  std::vector<uint32_t> values;
  for (uint32_t i = 0; i < 400; ++i) values.push_back(3000 - i);
  values.insert(values.end(), 10, 2601);
  values.insert(values.end(), 10, 3500);
  for (uint32_t i = 1; i <= 390; ++i) values.push_back(3500 - i);
  const FuelReport r = MakeFuelReport(LogOf(values), kLinear, {});
  ASSERT_EQ(r.events.size(), 1u);
  EXPECT_NEAR(r.events[0].Change(), 89.9, 1e-6);
  // The first and last three readings take the median of the seven nearest them: 0.3 L of the
  // fall at each end of the log is not seen.
  EXPECT_NEAR(r.consumption.total, 39.9 + 39.0 - 0.6, 1e-6);
  ASSERT_EQ(r.consumption.days.size(), 2u);  // 21:00 of one day to midnight of the next but one
  double sum = 0;
  for (const DailyConsumption& d : r.consumption.days) {
    EXPECT_EQ(d.day % 86400, 0u);
    EXPECT_GT(d.consumed, 0);
    sum += d.consumed;
  }
  EXPECT_NEAR(sum, r.consumption.total, 1e-6);
}

TEST(FuelReport, ParametersOutsideTheirRangeAreRefused) {
  EXPECT_EQ(CheckParameters({}), "");
  for (int w : {-1, 2, 33}) {
    FuelReportParameters p;
    p.window = w;
    EXPECT_NE(CheckParameters(p), "") << w;
  }
  FuelReportParameters p;
  p.minVolume = -1;
  EXPECT_NE(CheckParameters(p), "");
}

// The one window rule the command line and the window ask too: typed values are doubles.
TEST(FuelReport, WindowSizeIsAWholeOddNumberWithinTheLimits) {
  for (double w : {1.0, 3.0, 31.0}) EXPECT_TRUE(IsWindowSize(w)) << w;
  for (double w : {0.0, -1.0, 2.0, 33.0, 4.5, 5.000001, 1e12, std::nan("")}) EXPECT_FALSE(IsWindowSize(w)) << w;
}

// A table whose levels the log never reaches gives no report but says why.
TEST(FuelReport, ATableCoveringNoReadingIsAProblem) {
  const FuelReport r = MakeFuelReport(LogOf(Join({Flat(100, 20), Flat(300, 20)})), CalibrationTable{{1000, 0}, {4000, 300}}, {});
  EXPECT_EQ(r.readings, 0u);
  EXPECT_EQ(r.unread, 40u);
  EXPECT_NE(r.problem.find("уровни журнала 100–300, таблица 1000–4000"), std::string::npos) << r.problem;
  EXPECT_TRUE(MakeFuelReport(LogOf(Flat(1000, 20)), kLinear, {}).problem.empty());
}

// Entries sharing a time stamp (two report streams) are one reading each: a refuel whose readings
// alternate with stale ones stays one, and the report takes linear time over them.
TEST(FuelReport, EntriesSharingATimeStampAreOneReading) {
  SensorLog log = LogOf(Join({Flat(1000, 20), {1500, 2000}, Flat(2000, 20)}));
  const size_t fresh = log.entries.size();
  for (size_t k = 0; k < fresh; ++k) log.entries.push_back({log.entries[k].time, 1000});  // the stale stream
  const FuelReport r = MakeFuelReport(log, kLinear, {});
  ASSERT_EQ(r.events.size(), 1u);
  EXPECT_EQ(r.events[0].kind, FuelEventKind::Refuel);
  EXPECT_EQ(r.readings, 2 * fresh);

  // 200,000 entries at one time stamp: one reading, nothing found, no gap.
  SensorLog same = LogOf({1000});
  same.entries.assign(200000, same.entries.front());
  const FuelReport one = MakeFuelReport(same, kLinear, {});
  EXPECT_EQ(one.readings, 200000u);
  EXPECT_TRUE(one.events.empty());
  EXPECT_EQ(one.gaps, 0u);
}

// A 5-minute log: its own step, no gaps, and the filter and rise rules follow it.
TEST(FuelReport, AFiveMinuteLogIsReportedAtItsOwnPace) {
  SensorLog log = LogOf(Join({Flat(1000, 30), {1800}, Flat(2000, 30)}));
  for (LogEntry& e : log.entries) e.time = log.sensorTime - (log.sensorTime - e.time) / 120 * 300;
  const FuelReport r = MakeFuelReport(log, kLinear, {});
  EXPECT_EQ(r.used.stepSeconds, 300u);
  EXPECT_EQ(r.gaps, 0u);
  ASSERT_EQ(r.events.size(), 1u);
  EXPECT_NEAR(r.events[0].Change(), 100, 0.01);
}

// Gaps are counted and listed; the minimum volume says why it is what it is.
TEST(FuelReport, GapsListedAndDefaultsExplained) {
  const FuelReport r = MakeFuelReport(LogOf(Join({Flat(1000, 20), Flat(7000, 5), Flat(1000, 20)}), {30, 31, 32, 33}),
                                      CalibrationTable{{0, 0}, {4000, 2512}}, {});
  ASSERT_EQ(r.breaks.size(), 2u);
  EXPECT_EQ(r.gaps, 2u);
  EXPECT_EQ(r.breaks[0].length, 6 * kLogStepSeconds);
  bool said = false;
  for (const std::string& reason : r.used.reasons) said = said || reason == "мин. объём 51 л: 2 % от 2512 л";
  EXPECT_TRUE(said);
  FuelReportParameters p;
  p.minVolume = 30;
  EXPECT_EQ(MakeFuelReport(LogOf(Flat(1000, 20)), kLinear, p).used.minDrain, 30);
}

// A coarse probe: the level flickers between steps of 20 L and drifts down step by step. The
// minimum follows the step, so no step down is a drain, while a real refuel still is one.
TEST(FuelReport, TheMinimumFollowsTheLevelStepTheLogResolves) {
  std::vector<uint32_t> values;
  for (uint32_t i = 0; i < 600; ++i) values.push_back(3000 - 200 * (i / 60) + ((i % 3 == 0) ? 200 : 0));
  values.insert(values.end(), 60, 3800);
  const FuelReport r = MakeFuelReport(LogOf(values), kLinear, {});
  EXPECT_EQ(r.used.minDrain, 60);
  bool said = false;
  for (const std::string& reason : r.used.reasons) said = said || reason == "мин. объём 60 л: 3 шага уровня по 20 л";
  EXPECT_TRUE(said);
  ASSERT_EQ(r.events.size(), 1u);
  EXPECT_EQ(r.events[0].kind, FuelEventKind::Refuel);
}

TEST(FuelReport, IsoUtc) {
  EXPECT_EQ(IsoUtc(0), "2010-01-01T00:00:00Z");
  EXPECT_EQ(IsoUtc(kUtc + 3661), "2025-01-01T01:01:01Z");
}

}  // namespace
}  // namespace zentrel::tank
