// The fuel report against simulated 30-day logs whose story is known: every refuel and drain of at
// least the minimum volume found, none where none happened, each change close to the truth; with
// noise and slosh, for several seeds, and with gaps and special values in the log.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "tank/fuel_report.h"
#include "tests/support/story_log.h"

namespace zentrel::tank {
namespace {

constexpr uint32_t kMonth = 720;  // hourly blocks
constexpr uint32_t kMatchSlack = 1800;  // a found event may start or end this far from the truth

// A month of a delivery van: refuels at the station by day, drains at night, the smallest ones
// just above the minimum volume, one right after a fast drive and one right after a drive.
const std::string kMonthStory =
    "rate=7,autofill=140:560,"
    "refuel@3/13:10=200,drain@5/02:30=40,drain@9/23:00=14,drain@12/18:40=30,drive@12/18:10=30:36,"
    "drain@14/03:10=80,refuel@18/12:00=120,drain@22/01:00=25,drive@22/01:03=60:36,drain@27/04:00=13";

// The same month with stretches the log has no reading for: missing blocks, the special values,
// one of them in the middle of a day's drive.
const std::string kGaps = ",gap@7/10:00=180,6500@11/15:00=40,7000@20/09:00=100,gap@25/21:00=120";

// The vehicle stands on a slope for ten minutes and a drain begins minutes after it drove off.
const std::string kSlopeThenDrain = ",slope@16/01:00=8:260,drain@16/01:09=30";

struct StoryCase {
  std::string name;
  std::string plan;
  uint32_t seed;
};

std::string StoryName(const ::testing::TestParamInfo<StoryCase>& info) { return info.param.name; }
void PrintTo(const StoryCase& c, std::ostream* os) { *os << c.name; }

// The truth as the report tells it: refuels (or drains) closer than the join interval are one.
std::vector<StoryTruth> Joined(const std::vector<StoryTruth>& truth, uint32_t joinSeconds) {
  std::vector<StoryTruth> joined;
  for (const StoryTruth& t : truth) {
    if (!joined.empty() && joined.back().kind == t.kind && t.start < joined.back().end + joinSeconds) {
      joined.back().end = t.end;
      joined.back().after = t.after;
    } else {
      joined.push_back(t);
    }
  }
  return joined;
}

bool SameKind(const FuelEvent& e, const StoryTruth& t) {
  return (e.kind == FuelEventKind::Refuel) == (t.kind == StoryEventKind::Refuel);
}

std::string Describe(const FuelEvent& e) {
  return std::string(e.kind == FuelEventKind::Refuel ? "refuel " : "drain ") + IsoUtc(e.start) + ".." +
         IsoUtc(e.end) + " " + std::to_string(e.Change());
}

class FuelStoryTest : public ::testing::TestWithParam<StoryCase> {};

TEST_P(FuelStoryTest, FindsEveryEventOfTheStoryAndNoOther) {
  testing::StoryLog story;
  std::string error;
  ASSERT_TRUE(testing::MakeStoryLog(GetParam().plan, GetParam().seed, kMonth, story, error)) << error;
  ASSERT_TRUE(story.log.valid);
  FuelReportParameters p;
  const FuelReport r = MakeFuelReport(story.log, story.table, p);
  ASSERT_TRUE(r.litres);
  const double tolerance = 0.02 * story.volume;

  std::vector<bool> matched(r.events.size(), false);
  size_t inLog = 0;
  for (const StoryTruth& t : Joined(story.truth, r.used.joinSeconds)) {
    const double min = t.kind == StoryEventKind::Refuel ? r.used.minRefuel : r.used.minDrain;
    if (t.start < r.first || t.end > r.last || std::abs(t.Change()) < min) continue;
    ++inLog;
    bool found = false;
    for (size_t k = 0; k < r.events.size() && !found; ++k) {
      const FuelEvent& e = r.events[k];
      if (matched[k] || !SameKind(e, t) || e.start + kMatchSlack < t.start || e.start > t.end + kMatchSlack) continue;
      matched[k] = found = true;
      EXPECT_NEAR(e.Change(), t.Change(), tolerance) << Describe(e);
    }
    EXPECT_TRUE(found) << (t.kind == StoryEventKind::Refuel ? "refuel " : "drain ") << IsoUtc(t.start) << " of "
                       << t.Change() << " L not found";
  }
  for (size_t k = 0; k < r.events.size(); ++k)
    EXPECT_TRUE(matched[k]) << "nothing happened at " << Describe(r.events[k]);
  // The story's own events (besides the refuels the driver makes when low) are all in the log.
  EXPECT_GE(inLog, 9u);
}

std::vector<StoryCase> StoryCases() {
  std::vector<StoryCase> cases;
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    cases.push_back({"month_seed_" + std::to_string(seed), kMonthStory, seed});
    cases.push_back({"month_with_gaps_seed_" + std::to_string(seed), kMonthStory + kGaps, seed});
  }
  cases.push_back({"drain_after_slope", kMonthStory + kSlopeThenDrain, 7});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Stories, FuelStoryTest, ::testing::ValuesIn(StoryCases()), StoryName);

// A gap in the log makes no event, and an event right beside one is marked uncertain.
TEST(FuelStoryGapTest, EventBesideAGapIsUncertain) {
  testing::StoryLog story;
  std::string error;
  ASSERT_TRUE(testing::MakeStoryLog("refuel@10/12:00=150,7000@10/12:20=60", 1, kMonth, story, error)) << error;
  const FuelReport r = MakeFuelReport(story.log, story.table, FuelReportParameters{});
  ASSERT_EQ(r.events.size(), 1u);
  EXPECT_TRUE(r.events[0].uncertain);
  EXPECT_GT(r.gaps + r.readings, 0u);
}

}  // namespace
}  // namespace zentrel::tank
