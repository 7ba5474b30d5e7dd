// tank-calibrate against the simulated tank in its own process: an --auto run takes a point for
// every portion poured and stores them; Ctrl+C in the middle ends the session as "q" does. Either
// way the sensor is taken out of its calibration mode and the flag TT read back, so the next
// settings read finds it at 0.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tank/session_store.h"
#include "tests/e2e/process.h"

namespace zentrel::e2e {
namespace {

class TankCalibrateE2e : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/zentrel-e2e-XXXXXX";
    dir_ = mkdtemp(pattern);
    // The console reads its standard input: the test pours through it.
    sim_ = std::make_unique<Background>(
        std::vector<std::string>{ZENTREL_SIM_PATH, "serial", "--sensor", "E123456", "--tank-volume", "600"});
    port_ = sim_->ValueAfter("Serial port: ");
    ASSERT_FALSE(port_.empty());
  }
  void TearDown() override {
    sim_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  RunResult Cli(std::vector<std::string> command, ProcessOptions options = WithTimeout(120)) {
    std::vector<std::string> args = {ZENTREL_CLI_PATH, "--data-dir", dir_,     "--sensor", "E123456",
                                     "--timeout",      "100",        "--port", port_};
    args.insert(args.end(), command.begin(), command.end());
    return RunProcess(args, options);
  }
  // The flag as a settings read prints it in JSON.
  std::string FlagRead() {
    const RunResult r = Cli({"read", "--json"});
    const std::string key = "\"name\":\"TT\",\"type\":1,\"text\":\"";
    const size_t at = r.out.find(key);
    if (r.exitCode != 0 || at == std::string::npos) return "no read: " + r.err;
    return r.out.substr(at + key.size(), r.out.find('"', at + key.size()) - at - key.size());
  }

  std::string dir_, port_;
  std::unique_ptr<Background> sim_;
};

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The simulated technician pours a portion each time a point is written, until three are.
TEST_F(TankCalibrateE2e, AnAutomaticRunTakesAPointPerPortionStoresThemAndLeavesTheMode) {
  size_t poured = 0;
  ProcessOptions options = WithTimeout(180);
  options.watchErr = [&](const std::string& err) {
    for (const size_t written = Count(err, " записана: "); poured < written && poured < 2; ++poured)
      sim_->Type("pour 30");
  };
  const std::string session = dir_ + "/auto.json";
  const RunResult r =
      Cli({"tank-calibrate", "--portion", "30", "--auto", "--points", "3", "--idle", "600", "--poll", "1",
           "--out", session, "--export", "csv:" + dir_ + "/auto.csv", "--json"},
          options);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(poured, 2u);
  EXPECT_NE(r.err.find("Режим тарировки выключен (TT = 0)"), std::string::npos) << r.err;
  const auto stored = tank::LoadSession(session);
  ASSERT_TRUE(stored) << session;
  ASSERT_EQ(stored->points.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(stored->points[i].manual) << i;
    EXPECT_DOUBLE_EQ(stored->points[i].litres, 30.0 * static_cast<double>(i)) << i;
    if (i > 0) {
      // A portion is far more than the rise a point needs (15 units).
      EXPECT_GT(stored->points[i].level, stored->points[i - 1].level + 15) << i;
    }
  }
  EXPECT_NE(r.out.find("\"session\":\"" + session + "\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"files\":[\"" + dir_ + "/auto.csv\"]"), std::string::npos) << r.out;
  EXPECT_EQ(FlagRead(), "0");
}

// The radio link to the sensor drops after the first point: the run pauses, says so, and when the
// link is back puts the sensor in its calibration mode again and goes on.
TEST_F(TankCalibrateE2e, ALostLinkPausesTheRunAndItGoesOnWhenTheLinkIsBack) {
  bool dropped = false, poured = false;
  ProcessOptions options = WithTimeout(180);
  options.watchErr = [&](const std::string& err) {
    if (!dropped && Count(err, "Точка 1 записана") == 1) {
      dropped = true;
      sim_->Type("drop-ble");
    }
    if (dropped && !poured && Count(err, "Включение режима тарировки") == 2) {
      poured = true;
      sim_->Type("pour 30");
    }
  };
  const std::string session = dir_ + "/lost.json";
  const RunResult r = Cli({"tank-calibrate", "--portion", "30", "--auto", "--points", "2", "--idle", "600",
                           "--poll", "1", "--out", session},
                          options);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(poured) << r.err;
  EXPECT_NE(r.err.find("Нет связи с датчиком — точки сохранены"), std::string::npos) << r.err;
  const auto stored = tank::LoadSession(session);
  ASSERT_TRUE(stored) << session;
  ASSERT_EQ(stored->points.size(), 2u);
  EXPECT_DOUBLE_EQ(stored->points[1].litres, 30);
  EXPECT_EQ(FlagRead(), "0");
}

TEST_F(TankCalibrateE2e, CtrlCSwitchesTheCalibrationModeOffAndTheFlagReadsZero) {
  pid_t cli = 0;
  bool interrupted = false;
  ProcessOptions options = WithTimeout(120);
  options.started = [&](pid_t pid) { cli = pid; };
  // Once the session has taken its first point the sensor is in its calibration mode.
  options.watchErr = [&](const std::string& err) {
    if (!interrupted && err.find("Точка 1 записана") != std::string::npos) {
      interrupted = true;
      kill(cli, SIGINT);
    }
  };
  const RunResult r = Cli(
      {"tank-calibrate", "--portion", "30", "--auto", "--idle", "600", "--out", dir_ + "/s.json"}, options);
  ASSERT_TRUE(interrupted) << r.err;
  EXPECT_EQ(r.exitCode, 4) << r.err;
  EXPECT_NE(r.err.find("Выключение режима тарировки"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Режим тарировки выключен (TT = 0)"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("session: " + dir_ + "/s.json"), std::string::npos) << r.out;
  EXPECT_EQ(FlagRead(), "0");
}

TEST_F(TankCalibrateE2e, WithoutTheSwitchBackTheFlagWouldStillRead1) {
  // The check above is only worth something if the mode outlives the CLI by itself.
  const RunResult r = Cli({"send", "GL,LL:1:0"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(FlagRead(), "1");
}

}  // namespace
}  // namespace zentrel::e2e
