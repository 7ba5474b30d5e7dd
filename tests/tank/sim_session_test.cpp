// Whole calibration sessions against the simulated tank, in virtual time: the session sees only
// what the sensor answers to "GD", as it does through a tracker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/clock.h"
#include "foundation/file.h"
#include "foundation/message_loop.h"
#include "simulator/sim_sensor.h"
#include "tank/session_store.h"
#include "tank/tank_session.h"

namespace zentrel::tank {
namespace {

constexpr double kVolume = 600;
constexpr double kPortion = 30;  // a twentieth of the tank

class SimSessionTest : public ::testing::Test {
protected:
  void Start(SimTankOptions tank) {
    tank.enabled = true;
    tank.volume = kVolume;
    SimSensorOptions o;
    o.id = "E123456";
    o.tank = tank;
    sensor = std::make_unique<CSimSensor>(o, loop);
    sensor->Execute("GL,LL:1:0");  // the calibration mode, as the actions menu sends it
    ASSERT_TRUE(sensor->CalibrationMode());
    SessionParams p;
    p.sensorId = o.id;
    p.portion = kPortion;
    p.tankVolume = kVolume;
    session = std::make_unique<TankSession>(p);
  }

  int32_t ReadLevel() {
    const std::string answer = sensor->Execute("GD");
    const size_t at = answer.find(",UL:1:");
    EXPECT_NE(at, std::string::npos) << answer;
    return std::atoi(answer.c_str() + at + 6);
  }

  // Polls every 2 s until the session captures a point by itself, for at most `limitMs`; a person
  // captures by hand when nothing happens. Returns whether the capture was automatic.
  bool WaitForPoint(int64_t limitMs = 120000) {
    for (int64_t waited = 0; waited < limitMs; waited += 2000) {
      clock.Advance(2000);
      if (session->OnReading(clock.NowMs(), ReadLevel())) {
        largestSwingLeft = std::max(largestSwingLeft, SwingLeft());
        return true;
      }
    }
    session->CaptureNow(clock.NowMs());
    return false;
  }

  // The largest swing, in units, of the surface (no noise) about its settled level from now until
  // the slosh of the last pour has died.
  double SwingLeft() {
    const CSimTank& tank = *sensor->Tank();
    const double settled = tank.SettledProbeShare(tank.Litres());
    const int64_t until = clock.NowMs() + static_cast<int64_t>(tank.SloshSeconds() * 1000);
    double largest = 0;
    for (int64_t t = clock.NowMs(); t <= until; t += 50)
      largest = std::max(largest, std::fabs(tank.ProbeShare(t) - settled) * 4095);
    return largest;
  }

  // Litres a settled reading of this level stands for on the simulated tank (a range where the
  // probe does not see the surface).
  std::pair<double, double> TrueLitres(double level) const {
    const CSimTank& tank = *sensor->Tank();
    const SimTankOptions& o = options;
    const double active = 1 - o.blindBottom - o.blindTop;
    const double share = std::clamp(level / 4095.0, 0.0, 1.0);
    const double litres = tank.LitresAtHeight(o.blindBottom + share * active);
    if (level <= 0) return {0, litres};
    if (level >= 4095) return {litres, kVolume};
    return {litres, litres};
  }

  TManualClock clock;
  TMessageLoop loop{&clock};
  SimTankOptions options;
  std::unique_ptr<CSimSensor> sensor;
  std::unique_ptr<TankSession> session;
  double largestSwingLeft = 0;  // of the points taken by themselves
};

TEST_F(SimSessionTest, EveryPortionIsCapturedByItselfWithinHalfAPercentAndSurvivesAKill) {
  Start(options);
  const std::string folder = MakeTemporaryFolder("zentrel-tank-sim-");
  ASSERT_FALSE(folder.empty());
  const std::string path = folder + "/session.json";
  int automatic = 0;
  for (int portion = 0; portion < 19; ++portion) {
    automatic += WaitForPoint();
    ASSERT_TRUE(SaveSession(path, *session));
    if (portion == 7) {  // the program is killed after the 8th point and started again
      session.reset();
      auto stored = LoadSession(path);
      ASSERT_TRUE(stored);
      session = std::make_unique<TankSession>(stored->params, stored->points);
      ASSERT_EQ(session->Points().size(), 8u);
    }
    clock.Advance(5000);  // the technician picks up the can
    sensor->Pour(kPortion);
  }
  automatic += WaitForPoint();
  ASSERT_TRUE(SaveSession(path, *session));
  EXPECT_EQ(automatic, 20);
  EXPECT_LE(largestSwingLeft, session->Params().rule.band) << "a point was taken while the level still swung";
  ASSERT_EQ(session->Points().size(), 20u);
  for (size_t i = 0; i < session->Points().size(); ++i) {
    const CapturedPoint& p = session->Points()[i];
    EXPECT_DOUBLE_EQ(p.litres, kPortion * i);
    const auto [low, high] = TrueLitres(p.level);
    EXPECT_GE(p.litres, low - 0.005 * kVolume) << "point " << i + 1 << " level " << p.level;
    EXPECT_LE(p.litres, high + 0.005 * kVolume) << "point " << i + 1 << " level " << p.level;
  }
  EXPECT_TRUE(session->Checks().empty()) << session->Checks().front().text;
  auto reread = LoadSession(path);
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->points.size(), 20u);
}

TEST_F(SimSessionTest, ABlindZoneAndAShortPortionAreFlaggedAtTheirPoints) {
  options.blindBottom = 0.12;  // the first portion stays below the probe
  Start(options);
  std::vector<bool> automatic;
  for (int portion = 0; portion < 14; ++portion) {
    automatic.push_back(WaitForPoint(60000));
    clock.Advance(5000);
    sensor->Pour(portion == 9 ? 12 : kPortion);  // the 10th can was not full
  }
  automatic.push_back(WaitForPoint(60000));
  EXPECT_FALSE(automatic[1]);  // no rise: captured by hand
  std::vector<std::pair<CheckKind, size_t>> found;
  for (const Check& c : session->Checks()) found.emplace_back(c.kind, c.point);
  EXPECT_NE(std::find(found.begin(), found.end(), std::pair{CheckKind::SmallRise, size_t{2}}), found.end());
  EXPECT_NE(std::find(found.begin(), found.end(), std::pair{CheckKind::SmallRise, size_t{11}}), found.end());
  for (const auto& [kind, point] : found) {
    EXPECT_TRUE(point == 2 || point == 3 || point == 11) << "unexpected finding at point " << point;
  }
}

// The sensor's smoothing at its largest turns every pour into a ramp of minutes: small rises at a
// steady rate, each within the band over the quiet time. Only the level at the ramp's end is a
// point; a point on the ramp would be followed by a second one with no pour.
TEST_F(SimSessionTest, ACreepFromStrongSmoothingGivesOnePointPerPour) {
  Start(options);
  ASSERT_EQ(sensor->Execute("SW,WM:1:" + std::to_string(0x810F)), "AWO,WM:1:" + std::to_string(0x810F) + "\r");
  constexpr int kPours = 4;
  constexpr int64_t kWatchMs = 420000;  // the ramp (256 s) and the settling, with room
  ASSERT_TRUE(WaitForPoint(kWatchMs));
  int sawCreep = 0;
  for (int pour = 1; pour <= kPours; ++pour) {
    clock.Advance(5000);
    sensor->Pour(kPortion);
    // Every reading until the next pour: the points it gives.
    size_t before = session->Points().size();
    for (int64_t waited = 0; waited < kWatchMs; waited += 2000) {
      clock.Advance(2000);
      session->OnReading(clock.NowMs(), ReadLevel());
      if (session->StatusText(clock.NowMs()).rfind("Уровень ещё поднимается", 0) == 0) ++sawCreep;
    }
    EXPECT_EQ(session->Points().size(), before + 1) << "pour " << pour;
    if (session->Points().size() <= before) continue;
    // Taken at the ramp's end: the level of the tank as it now stands.
    const CSimTank& tank = *sensor->Tank();
    const double settled = 4095 * tank.SettledProbeShare(tank.Litres());
    EXPECT_NEAR(session->Points()[before].level, settled, 2 * session->Params().rule.band) << "pour " << pour;
  }
  EXPECT_GT(sawCreep, 0);
  EXPECT_TRUE(session->Checks().empty()) << session->Checks().front().text;
}

}  // namespace
}  // namespace zentrel::tank
