#include "tank/settle_detector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace zentrel::tank {
namespace {

constexpr SettleRule kRule{15, 8, 3};

// Readings every 2 s starting at t = 0.
SettleDetector Fed(const std::vector<int32_t>& levels) {
  SettleDetector d(kRule);
  for (size_t i = 0; i < levels.size(); ++i) d.Add({static_cast<int64_t>(i) * 2000, levels[i]});
  return d;
}

TEST(SettleDetector, SteadyOnlyOnceTheBandHeldForTheWholeWindow) {
  EXPECT_FALSE(Fed({500, 501, 499, 500}).Steady());  // 6 s of 8
  const SettleDetector d = Fed({500, 501, 499, 500, 502});
  EXPECT_TRUE(d.Steady());
  EXPECT_DOUBLE_EQ(d.SteadyLevel(), 500.4);
}

TEST(SettleDetector, BandIsPlusMinusD) {
  EXPECT_TRUE(Fed({500, 506, 500, 506, 503}).Steady());    // spread 6 = 2D
  EXPECT_FALSE(Fed({500, 507, 500, 507, 503}).Steady());   // spread 7
}

TEST(SettleDetector, AMoveRestartsTheCountAndOldReadingsLeaveTheWindow) {
  const SettleDetector moving = Fed({300, 300, 300, 300, 300, 420, 418});
  EXPECT_FALSE(moving.Steady());
  EXPECT_DOUBLE_EQ(moving.SecondsToSteady(), 6);
  // Slosh long past: only the last 8 s count.
  EXPECT_TRUE(Fed({300, 480, 380, 430, 420, 421, 420, 419, 420}).Steady());
}

TEST(SettleDetector, ClearNeedsAWholeNewWindow) {
  SettleDetector d = Fed({500, 500, 500, 500, 500});
  ASSERT_TRUE(d.Steady());
  d.Clear();
  d.Add({10000, 500});
  EXPECT_FALSE(d.Steady());
  EXPECT_DOUBLE_EQ(d.SecondsToSteady(), 8);
}

// A pour's slosh as the simulated tank makes it: a wave of period 2.7 s that dies exponentially to
// 1 % of its height over `seconds`, read every 2 s without noise.
struct Slosh {
  double seconds;
  double height;  // units
  double At(double t) const {
    return t < seconds ? height * std::exp(-4.6 * t / seconds) * std::cos(2 * 3.14159265358979 * t / 2.7) : 0;
  }
  // Seconds after the pour from which the wave stays within ±D.
  double InsideTheBand() const { return seconds / 4.6 * std::log(height / kRule.band); }
};

// A steady 500 (the last point), a pour right after the reading at 8 s, then readings of the new
// level 700 with the slosh on it; the seconds after the pour of the first steady reading.
double SecondsToTheFirstSteady(const std::vector<int32_t>& swings, SettleDetector& d) {
  for (int64_t t = 0; t <= 8000; t += 2000) d.Add({t, 500});
  EXPECT_TRUE(d.Steady());
  for (size_t i = 0; i < swings.size(); ++i) {
    d.Add({8000 + 2000 * static_cast<int64_t>(i + 1), 700 + swings[i]});
    if (d.Steady()) return 2.0 * static_cast<double>(i + 1);
  }
  return -1;
}

TEST(SettleDetector, ASloshIsTakenSoonAfterItsSwingsFallInsideTheBandNeverBefore) {
  for (const Slosh slosh : {Slosh{10, 110}, Slosh{11, 200}, Slosh{14, 200}, Slosh{18, 140}, Slosh{20, 110},
                            Slosh{26, 60}, Slosh{30, 200}}) {
    SCOPED_TRACE("slosh " + std::to_string(slosh.seconds) + " s, " + std::to_string(slosh.height) + " units");
    std::vector<int32_t> swings;
    for (int poll = 1; poll <= 30; ++poll) swings.push_back(static_cast<int32_t>(std::lround(slosh.At(2.0 * poll))));
    SettleDetector d(kRule);
    const double steadyAt = SecondsToTheFirstSteady(swings, d);
    const double firstPollInside = 2 * std::ceil(slosh.InsideTheBand() / 2);
    EXPECT_GE(steadyAt, slosh.InsideTheBand());
    // Three readings inside the band; a long slosh may wait longer, within 1.2 of its time.
    EXPECT_LE(steadyAt, std::max(firstPollInside + 4, 1.2 * slosh.seconds));
    d.Add({8000 + static_cast<int64_t>(steadyAt * 1000) + 2000, 700});
    EXPECT_TRUE(d.Steady()) << "a settled level stays steady";
  }
}

TEST(SettleDetector, TwoReadingsThatAgreeByChanceWhileTheWaveSwingsAreNotSteady) {
  // The wave shrank fast from 60 to 20 units, then two readings caught it at the same height.
  SettleDetector d(kRule);
  EXPECT_LT(SecondsToTheFirstSteady({-60, 20, -5, 2, 2, -9, 8, -4, 5}, d), 0);
}

TEST(SettleDetector, SwingsThatDoNotShrinkWaitTheWholeWindow) {
  // Swings that do not shrink (a vehicle rocking): no decay to go by, so the level waits as long
  // as it moved, which S bounds.
  SettleDetector d(kRule);
  EXPECT_EQ(SecondsToTheFirstSteady({30, -30, 30, -30, 30, -30, 0, 1, 0, -1, 0, 0, 0}, d), 2 * 7 + 8);
}

}  // namespace
}  // namespace zentrel::tank
