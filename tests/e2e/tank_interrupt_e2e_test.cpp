// Ctrl+C in the middle of tank-calibrate: the session ends as with "q", the sensor is taken out of
// its calibration mode and the flag TT read back, so the next settings read finds it at 0.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/e2e/process.h"

namespace zentrel::e2e {
namespace {

class TankInterruptE2e : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/zentrel-e2e-XXXXXX";
    dir_ = mkdtemp(pattern);
    sim_ = std::make_unique<Background>(std::vector<std::string>{
        ZENTREL_SIM_PATH, "serial", "--sensor", "E123456", "--tank-volume", "600"});
    port_ = sim_->ValueAfter("Serial port: ");
    ASSERT_FALSE(port_.empty());
  }
  void TearDown() override {
    sim_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  RunResult Cli(std::vector<std::string> command, ProcessOptions options = WithTimeout(120)) {
    std::vector<std::string> args = {ZENTREL_CLI_PATH, "--data-dir", dir_, "--sensor", "E123456",
                                     "--timeout", "100", "--port", port_};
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

TEST_F(TankInterruptE2e, CtrlCSwitchesTheCalibrationModeOffAndTheFlagReadsZero) {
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
  const RunResult r = Cli({"tank-calibrate", "--portion", "30", "--auto", "--idle", "600", "--out", dir_ + "s.json"}, options);
  ASSERT_TRUE(interrupted) << r.err;
  EXPECT_EQ(r.exitCode, 4) << r.err;
  EXPECT_NE(r.err.find("Выключение режима тарировки"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Режим тарировки выключен (TT = 0)"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("session: " + dir_ + "s.json"), std::string::npos) << r.out;
  EXPECT_EQ(FlagRead(), "0");
}

TEST_F(TankInterruptE2e, WithoutTheSwitchBackTheFlagWouldStillRead1) {
  // The check above is only worth something if the mode outlives the CLI by itself.
  const RunResult r = Cli({"send", "GL,LL:1:0"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(FlagRead(), "1");
}

}  // namespace
}  // namespace zentrel::e2e
