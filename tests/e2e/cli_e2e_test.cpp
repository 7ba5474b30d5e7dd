// zentrel-cli against zentrel-sim in another process, over a real pseudo-terminal and over a real
// loopback TCP configuration server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sensor_data/catalogue.h"
#include "sensor_data/log_export.h"
#include "sensor_data/sensor_parameters.h"
#include "tests/e2e/process.h"

namespace zentrel::e2e {
namespace {

enum class Path { Serial, Server };

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class CliE2e : public ::testing::TestWithParam<Path> {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/zentrel-e2e-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  void TearDown() override {
    sim_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  void StartSim(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {ZENTREL_SIM_PATH};
    if (GetParam() == Path::Serial) {
      args.push_back("serial");
    } else {
      args.insert(args.end(), {"server", "--listen", "127.0.0.1:0"});
    }
    args.insert(args.end(), {"--sensor", "E123456", "--tracker-id", "12345", "--tracker-password", "1111",
                             "--log-blocks", "48"});
    args.insert(args.end(), extra.begin(), extra.end());
    sim_ = std::make_unique<Background>(args);
    target_ = sim_->ValueAfter(GetParam() == Path::Serial ? "Serial port: " : "Configuration server: ");
    ASSERT_FALSE(target_.empty());
    if (GetParam() == Path::Server) target_ = target_.substr(0, target_.find(' '));
  }

  RunResult Cli(std::vector<std::string> command) {
    std::vector<std::string> args = {ZENTREL_CLI_PATH, "--data-dir", dir_, "--sensor", "E123456", "--timeout", "120"};
    if (GetParam() == Path::Serial) {
      args.insert(args.end(), {"--port", target_});
    } else {
      args.insert(args.end(), {"--server", target_, "--tracker-id", "12345", "--tracker-password", "1111"});
    }
    args.insert(args.end(), command.begin(), command.end());
    return RunProcess(args);
  }

  std::string dir_, target_;
  std::unique_ptr<Background> sim_;
};

TEST_P(CliE2e, ReadPrintsTheSettings) {
  StartSim();
  RunResult r = Cli({"read", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\"values\":["), std::string::npos);
  EXPECT_NE(r.out.find("\"name\":\"UT\""), std::string::npos);
  EXPECT_NE(r.out.find("\"code\":\"AGA\""), std::string::npos);
  EXPECT_NE(r.err.find("Ожидание действий пользователя"), std::string::npos);
  EXPECT_EQ(r.out.find("1111"), std::string::npos);  // the tracker password is never printed
}

TEST_P(CliE2e, TableHasFiftyPoints) {
  StartSim();
  RunResult r = Cli({"table"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("   50  "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    1  "), std::string::npos);
}

TEST_P(CliE2e, SetModeIsReadBack) {
  StartSim();
  RunResult r = Cli({"set-mode", "--algorithm", "1", "--range", "0", "--smoothing", "3", "--thermal", "1", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // 0x183: with calibration, range 1024, smoothing 3, thermal compensation off.
  EXPECT_NE(r.out.find("\"name\":\"WM\",\"type\":1,\"text\":\"387\""), std::string::npos) << r.out;
  RunResult again = Cli({"read", "--json"});
  EXPECT_NE(again.out.find("\"name\":\"WM\",\"type\":1,\"text\":\"387\""), std::string::npos);
}

TEST_P(CliE2e, ChangePasswordThenTheNewOneIsNeeded) {
  StartSim({"--sensor-password", "1234"});
  RunResult wrong = Cli({"--sensor-password", "99", "check-password"});
  EXPECT_EQ(wrong.exitCode, 1) << wrong.err;
  RunResult change = Cli({"--sensor-password", "1234", "change-password", "--new", "4321"});
  ASSERT_EQ(change.exitCode, 0) << change.err;
  EXPECT_EQ(change.out.find("4321"), std::string::npos);  // passwords are never printed
  RunResult check = Cli({"check-password"});  // the settings now hold the new password
  EXPECT_EQ(check.exitCode, 0) << check.err;
  RunResult old = Cli({"--sensor-password", "1234", "check-password"});
  EXPECT_EQ(old.exitCode, 1);
}

TEST_P(CliE2e, LogDownloadWritesBothFiles) {
  StartSim();
  const std::string entries = dir_ + "/log.txt", raw = dir_ + "/log_raw.txt", csv = dir_ + "/log.csv";
  RunResult r = Cli({"log", "--hours", "24", "--output", entries, "--raw", raw, "--csv", csv, "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("\"validity\":4"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"blocks\":24"), std::string::npos) << r.out;
  // The measurements file holds exactly what the raw block evaluates to.
  InitCatalogue();
  SensorParameters p;
  std::string rawBytes = ReadFile(raw);
  ASSERT_FALSE(rawBytes.empty());
  p.logValidity = kLogUnusable;  // a transfer finished; the evaluation decides the rest
  p.EvaluateLog(rawBytes);
  ASSERT_EQ(p.logValidity, kLogValid);
  std::string expected, line;
  for (size_t i = 0; FormatLogEntry(p.log, i, line) > 0; ++i) expected += line;
  EXPECT_EQ(ReadFile(entries), expected);
  std::string csvText = ReadFile(csv);
  EXPECT_EQ(csvText.rfind("time_utc,sensor_time,value\r\n", 0), 0u);
  EXPECT_EQ(static_cast<size_t>(std::count(csvText.begin(), csvText.end(), '\n')), p.log.entries.size() + 1);
}

TEST_P(CliE2e, SilentTrackerEndsWithTheReason) {
  StartSim({"--silent"});
  RunResult r = Cli({"read"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("Нет ответа трекера."), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Paths, CliE2e, ::testing::Values(Path::Serial, Path::Server),
                         [](const auto& info) { return info.param == Path::Serial ? "Pty" : "Tcp"; });

// A server that closes the connection at the login (here: for a wrong password) is retried
// until the time-out, and the exit message names the likely cause.
class CliServerE2e : public CliE2e {};

TEST_P(CliServerE2e, RefusedLoginIsNamedAtTheTimeOut) {
  StartSim();
  RunResult r = Cli({"--tracker-password", "9999", "--timeout", "4", "read"});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_NE(r.err.find("login: closed by the server; wrong tracker ID or password?"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Paths, CliServerE2e, ::testing::Values(Path::Server),
                         [](const auto&) { return std::string("Tcp"); });

TEST(CliUsage, BadArgumentsExitWithUsage) {
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"frobnicate"}, {"--port", "/dev/x", "--demo", "read"}, {"log"}, {"set-mode", "--wm", "1", "--range", "0"},
           {"--tracker-password", "12\r\n34", "read"},
           // Values the settings file cannot keep are refused where they are typed.
           {"--tracker-password", "12,34", "read"}, {"--tracker-password", " 1234", "read"},
           {"--tracker-password", std::string(201, '7'), "read"}}) {
    args.insert(args.begin(), ZENTREL_CLI_PATH);
    RunResult r = RunProcess(args, 10);
    EXPECT_EQ(r.exitCode, 64) << args[1];
    EXPECT_FALSE(r.err.empty());
  }
  RunResult help = RunProcess({ZENTREL_CLI_PATH, "--help"}, 10);
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("EXIT STATUS"), std::string::npos);
}

TEST(CliDemo, SettingsThatCannotBeSavedAreReported) {
  char pattern[] = "/tmp/zentrel-demo-test-XXXXXX";
  std::string dir = mkdtemp(pattern);
  const std::string notAFolder = dir + "/file";
  std::ofstream(notAFolder) << "x";
  RunResult r = RunProcess({ZENTREL_CLI_PATH, "--demo", "--data-dir", notAFolder, "read"}, 120);
  EXPECT_EQ(r.exitCode, 0) << r.err;  // the run itself goes on
  EXPECT_NE(r.err.find("zentrel-cli: the settings could not be saved to " + notAFolder), std::string::npos) << r.err;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

TEST(CliDemo, ReadWorksWithoutHardware) {
  char pattern[] = "/tmp/zentrel-demo-test-XXXXXX";
  std::string dir = mkdtemp(pattern);
  RunResult r = RunProcess({ZENTREL_CLI_PATH, "--demo", "--data-dir", dir, "read"}, 120);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("UT "), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace zentrel::e2e
