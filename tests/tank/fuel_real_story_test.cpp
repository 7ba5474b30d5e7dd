// The fuel report with its default parameters on logs shaped like real ones: a large tank read in
// coarse level steps, dropouts to zero, logs at 5 and 15 minutes, slow siphons, stale readings
// alternating with fresh ones during a refuel, the slosh of a working vehicle. Each against the
// story's truth: every refuel found within 3 % of the tank, no certain drain the story does not
// hold, consumption within 5 % of what the drives took.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tank/fuel_report.h"
#include "tests/support/story_log.h"

namespace zentrel::tank {
namespace {

constexpr uint32_t kDays = 30;
constexpr uint32_t kMatchSlack = 1800;

bool SameKind(const FuelEvent& e, const StoryTruth& t) {
  return (e.kind == FuelEventKind::Refuel) == (t.kind == StoryEventKind::Refuel);
}

std::string Describe(const FuelEvent& e) {
  return std::string(e.kind == FuelEventKind::Refuel ? "refuel " : "drain ") + IsoUtc(e.start) + ".." +
         IsoUtc(e.end) + " " + std::to_string(e.Change()) + (e.uncertain ? " uncertain" : "");
}

bool Near(const FuelEvent& e, const StoryTruth& t, uint32_t slack) {
  return SameKind(e, t) && e.start + slack >= t.start && e.start <= t.end + slack;
}

struct RealCase {
  std::string name;
  std::string plan;
  double volume;
  size_t drains;  // certain drains the story holds
};

void PrintTo(const RealCase& c, std::ostream* os) { *os << c.name; }

// The refuels and drains a driver and a thief make over a month, the smallest drain 30 L.
const std::string kWork =
    "rate=6,autofill=100:550,refuel@3/13:10=200,drain@5/02:30=40,refuel@9/12:00=250,drain@14/03:10=60,refuel@18/12:00=220,"
    "refuel@24/13:00=260,drain@27/02:00=30";

std::vector<RealCase> RealCases() {
  return {
      {"two_minutes", kWork, 600, 3},
      {"five_minutes", "step=300," + kWork, 600, 3},
      {"fifteen_minutes", "step=900," + kWork, 600, 3},
      // 2500 L read in steps of about 20 L; the drives take 25 L/h.
      {"coarse_large_tank",
       "rate=25,quantum=33,autofill=400:2300,refuel@3/13:10=900,refuel@8/12:00=800,refuel@13/12:30=900,refuel@18/12:00=700,"
       "refuel@23/13:00=900,refuel@28/12:00=800",
       2500, 0},
      // Siphons through a thin hose over 10, 20 and 60 minutes at night; the 18 L in 20.
      {"slow_siphons",
       "rate=6,autofill=100:550,drain@5/01:00=20:10,drain@10/23:00=25:20,drain@15/01:00=60:60,drain@20/02:00=18:20,"
       "refuel@12/13:00=150,refuel@22/13:00=200",
       600, 4},
      // The probe reads 0 for 80 minutes, then the log has a 27-hour hole; another dropout comes
      // back by itself within half an hour.
      {"dropouts", "rate=6,autofill=100:550,refuel@3/13:10=200,dropout@7/03:00=80,gap@7/04:20=1620,dropout@15/02:00=30", 600, 0},
      // Two report streams, one 10 minutes late, alternate through a 15-minute refuel.
      {"stale_during_refuel", "rate=6,autofill=100:550,refuel@6/13:00=300:15,stale@6/12:40=60:10,refuel@20/12:00=200", 600, 0},
      // An excavator working by day: the surface throws two and a half times as much.
      {"working_slosh", "rate=12,slosh=25,autofill=100:550,refuel@4/13:10=250,refuel@11/13:00=250,refuel@18/13:00=250,drain@24/02:00=50",
       600, 1},
  };
}

class FuelRealStoryTest : public ::testing::TestWithParam<RealCase> {};

TEST_P(FuelRealStoryTest, DefaultsFindTheStory) {
  const RealCase& c = GetParam();
  testing::StoryLog story;
  std::string error;
  ASSERT_TRUE(testing::MakeStepStoryLog(c.plan, 3, kDays, c.volume, story, error)) << error;
  const FuelReport r = MakeFuelReport(story.log, story.table, FuelReportParameters{});
  ASSERT_TRUE(r.problem.empty()) << r.problem;
  std::string used;
  for (const std::string& reason : r.used.reasons) used += reason + "\n";
  SCOPED_TRACE(used);
  const uint32_t slack = kMatchSlack + 2 * r.used.stepSeconds;
  for (const StoryTruth& t : story.truth) {
    if (t.kind != StoryEventKind::Refuel || t.start < r.first) continue;
    bool found = false;
    for (const FuelEvent& e : r.events) {
      if (!Near(e, t, slack)) continue;
      found = true;
      EXPECT_NEAR(e.Change(), t.Change(), 0.03 * c.volume) << Describe(e);
    }
    EXPECT_TRUE(found) << "refuel " << IsoUtc(t.start) << " of " << t.Change() << " L not found";
  }
  size_t drains = 0;
  for (const FuelEvent& e : r.events) {
    if (e.kind != FuelEventKind::Drain || e.uncertain) continue;
    bool told = false;
    for (const StoryTruth& t : story.truth) told = told || Near(e, t, slack);
    EXPECT_TRUE(told) << "no drain in the story at " << Describe(e);
    drains += told;
  }
  EXPECT_EQ(drains, c.drains);
  // Consumption over the readings only: a dropout's hole hides what was used across it.
  if (r.gaps + r.dropouts == 0) {
    EXPECT_NEAR(r.consumption.total, story.consumed, 0.05 * story.consumed);
  }
}

INSTANTIATE_TEST_SUITE_P(Stories, FuelRealStoryTest, ::testing::ValuesIn(RealCases()),
                         [](const ::testing::TestParamInfo<RealCase>& info) { return info.param.name; });

// The same story logged every 2, 5 and 15 minutes gives the same refuels and drains.
TEST(FuelRealStory, EveryStepGivesTheSameEvents) {
  std::vector<std::vector<FuelEvent>> found;
  for (const std::string step : {"120", "300", "900"}) {
    testing::StoryLog story;
    std::string error;
    ASSERT_TRUE(testing::MakeStepStoryLog("step=" + step + "," + kWork, 3, kDays, 600, story, error)) << error;
    found.push_back(MakeFuelReport(story.log, story.table, FuelReportParameters{}).events);
  }
  for (size_t k = 1; k < found.size(); ++k) {
    ASSERT_EQ(found[k].size(), found[0].size()) << k;
    for (size_t i = 0; i < found[0].size(); ++i) {
      EXPECT_EQ(found[k][i].kind, found[0][i].kind);
      EXPECT_NEAR(double(found[k][i].start), double(found[0][i].start), 1800.0) << Describe(found[k][i]);
      EXPECT_NEAR(found[k][i].Change(), found[0][i].Change(), 0.03 * 600) << Describe(found[k][i]);
    }
  }
}

// A dropout is listed as one, with its start, and is no drain; the 27-hour hole is a gap too.
TEST(FuelRealStory, DropoutsAreListedNotDrains) {
  testing::StoryLog story;
  std::string error;
  ASSERT_TRUE(testing::MakeStepStoryLog("rate=6,autofill=100:550,dropout@7/03:00=80,gap@7/04:20=1620,dropout@15/02:00=30", 3, kDays,
                                        600, story, error));
  const FuelReport r = MakeFuelReport(story.log, story.table, FuelReportParameters{});
  EXPECT_EQ(r.dropouts, 2u);
  for (const FuelEvent& e : r.events) EXPECT_EQ(e.kind, FuelEventKind::Refuel) << Describe(e);  // the driver's own
  bool longHole = false;
  for (const LogBreak& b : r.breaks) longHole = longHole || b.length > 27 * 3600;
  EXPECT_TRUE(longHole);
}

// A real drain to the bottom that does not come back stays a drain.
TEST(FuelRealStory, ADrainToTheBottomThatStaysIsADrain) {
  testing::StoryLog story;
  std::string error;
  ASSERT_TRUE(testing::MakeStepStoryLog("rate=0,drain@7/03:00=400", 3, kDays, 600, story, error));
  const FuelReport r = MakeFuelReport(story.log, story.table, FuelReportParameters{});
  EXPECT_EQ(r.dropouts, 0u);
  ASSERT_EQ(r.events.size(), 1u);
  EXPECT_EQ(r.events[0].kind, FuelEventKind::Drain);
}

}  // namespace
}  // namespace zentrel::tank
