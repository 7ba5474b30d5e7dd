// zentrel-cli against zentrel-sim in another process, over a real pseudo-terminal and over a real
// loopback TCP configuration server.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "foundation/text_codec.h"
#include "sensor_data/catalogue.h"
#include "sensor_data/log_export.h"
#include "sensor_data/sensor_parameters.h"
#include "tests/e2e/process.h"
#include "tests/support/russian_locale.h"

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

  RunResult Cli(std::vector<std::string> command, ProcessOptions options = {}) {
    std::vector<std::string> args = {ZENTREL_CLI_PATH, "--data-dir", dir_, "--sensor", "E123456", "--timeout", "120"};
    if (GetParam() == Path::Serial) {
      args.insert(args.end(), {"--port", target_});
    } else {
      args.insert(args.end(), {"--server", target_, "--tracker-id", "12345", "--tracker-password", "1111"});
    }
    args.insert(args.end(), command.begin(), command.end());
    return RunProcess(args, options);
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

// The texts the window shows: the sensor's own "3.61", the words of the work-mode fields; in JSON
// also the number itself. The simulated fuel sensor's mode word is 0x8102.
TEST_P(CliE2e, ValuesAreShownAsTheWindowShowsThem) {
  StartSim();
  RunResult text = Cli({"read"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  RunResult json = Cli({"read", "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  struct Shown {
    const char* name;
    int type;
    const char* text;
    const char* value;
  };
  for (const Shown& want : {Shown{"wm_alg", 1, "с тарировкой", "1"}, Shown{"wm_rng", 1, "4096", "1"},
                            Shown{"wm_sm", 1, "2", "2"}, Shown{"wm_tc", 1, "включена", "0"},
                            Shown{"WM", 1, "33026", "33026"}}) {
    EXPECT_NE(text.out.find("\n" + std::string(want.name) + " " + std::string(6 - std::strlen(want.name), ' ') +
                            want.text + "    # "),
              std::string::npos)
        << want.name << "\n" << text.out;
    EXPECT_NE(json.out.find("\"name\":\"" + std::string(want.name) + "\",\"type\":" + std::to_string(want.type) +
                            ",\"text\":\"" + want.text + "\",\"value\":" + want.value + ","),
              std::string::npos)
        << want.name << "\n" << json.out;
  }
  // The supply voltage travels as a real with two decimals ("%.2f" in the sensor).
  std::smatch line;
  ASSERT_TRUE(std::regex_search(text.out, line, std::regex("\nVB +([0-9]+\\.[0-9]{2}) +# "))) << text.out;
  std::smatch entry;
  ASSERT_TRUE(std::regex_search(json.out, entry,
                                std::regex("\"name\":\"VB\",\"type\":2,\"text\":\"([0-9]+\\.[0-9]{2})\",\"value\":([0-9.]+),")))
      << json.out;
  EXPECT_NEAR(std::stod(entry[2].str()), std::stod(entry[1].str()), 1e-6);
  // A text value has no number.
  EXPECT_TRUE(std::regex_search(json.out, std::regex("\"name\":\"UD\",\"type\":0,\"text\":\"[0-9A-F]+\",\"value\":null,")))
      << json.out;
}

// Every point of the table is listed; those the sensor did not send show "нд" and no number.
TEST_P(CliE2e, TableJsonListsEveryPoint) {
  StartSim();
  RunResult r = Cli({"table", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* point : {"\"name\":\"FT1\",", "\"name\":\"FL1\",", "\"name\":\"FT50\",", "\"name\":\"FL50\","}) {
    EXPECT_NE(r.out.find(point), std::string::npos) << point;
  }
  const std::regex sent("\"text\":\"[0-9]+\",\"value\":[0-9]+,");
  const std::regex missing("\"text\":\"нд\",\"value\":null,");
  auto count = [&](const std::regex& re) {
    return std::distance(std::sregex_iterator(r.out.begin(), r.out.end(), re), std::sregex_iterator());
  };
  EXPECT_EQ(count(sent) + count(missing), 100) << r.out;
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
  ProcessOptions options;
  options.pace = 50;  // nothing to wait for but the time-outs
  RunResult r = Cli({"read"}, options);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("Нет ответа трекера."), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Paths, CliE2e, ::testing::Values(Path::Serial, Path::Server),
                         [](const auto& info) { return info.param == Path::Serial ? "Pty" : "Tcp"; });

// A login the server refuses for a wrong password is not retried (it would fail the same way):
// the run ends at once, before its time-out, naming the cause, the server and the tracker.
class CliServerE2e : public CliE2e {};

TEST_P(CliServerE2e, RefusedLoginEndsTheRunAndIsNamed) {
  StartSim();
  RunResult r = Cli({"--tracker-password", "9999", "--timeout", "20", "read"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("Неверный ID или пароль трекера: сервер "), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Paths, CliServerE2e, ::testing::Values(Path::Server),
                         [](const auto&) { return std::string("Tcp"); });

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// A script has nobody to press "Найти датчик": a sensor that is not found ends the run. The
// search itself takes the state machine's time (a scan of 35 s at least, paced here), so these
// run over the serial path only.
class CliSensorSearch : public CliE2e {
protected:
  // A scan that ends by itself after 36 s: the state machine gives up at its next query. The
  // sensor, once back, shows up 5 s into a scan. Both on the CLI's paced clock.
  void StartSimWithoutSensor() {
    StartSim({"--no-sensor", "--scan-duration", Paced(36000), "--scan-delay", Paced(5000)});
  }
};

TEST_P(CliSensorSearch, SensorNotFoundEndsAtOnce) {
  StartSimWithoutSensor();
  const auto start = std::chrono::steady_clock::now();
  RunResult r = Cli({"read"});
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_NE(r.err.find("zentrel-cli: Датчик не найден\n"), std::string::npos) << r.err;
  EXPECT_EQ(Count(r.err, "Поиск датчика..."), 1u) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_LT(seconds.count(), 110) << "waited for the time-out";
}

TEST_P(CliSensorSearch, RescanFindsTheSensorThatCameBack) {
  StartSimWithoutSensor();
  bool typed = false;
  ProcessOptions watch;
  // The sensor comes back while the CLI searches again; the sim shows it early in that scan.
  watch.watchErr = [&](const std::string& err) {
    if (!typed && err.find("Датчик не найден") != std::string::npos) {
      sim_->Type("sensor-back");
      typed = true;
    }
  };
  RunResult r = Cli({"--rescan", "1", "read"}, watch);
  EXPECT_TRUE(typed) << r.err;
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Count(r.err, "Поиск датчика..."), 2u) << r.err;
  EXPECT_NE(r.out.find("UT "), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Pty, CliSensorSearch, ::testing::Values(Path::Serial),
                         [](const auto&) { return std::string("Pty"); });

// Sensor passwords kept out of the process list: from the environment, a file or standard input,
// checked by a sensor that wants the first one. Only an argument brings the notice. Each case
// starts from what the one before left in the settings file, so each shows its source was used.
class CliPasswords : public CliE2e {};

TEST_P(CliPasswords, SensorPasswordFromTheEnvironmentAFileOrStandardInput) {
  const std::string first = "271828182", second = "161803398";
  StartSim({"--sensor-password", first});
  const std::string right = dir_ + "/right.pwd", wrong = dir_ + "/wrong.pwd";
  std::ofstream(right) << first << "\n";
  std::ofstream(wrong) << "99\r\n";
  const std::string notice = "can be read by every user";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string input;
    int exitCode;
    bool notice;
  };
  const Case cases[] = {
      {"environment", {"check-password"}, {"ZENTREL_SENSOR_PASSWORD=" + first}, "", 0, false},
      {"file before the environment", {"--sensor-password-file", wrong, "check-password"},
       {"ZENTREL_SENSOR_PASSWORD=" + first}, "", 1, false},
      {"standard input", {"--sensor-password-file", "-", "check-password"}, {}, first + "\n", 0, false},
      {"argument before the environment", {"--sensor-password", first, "check-password"},
       {"ZENTREL_SENSOR_PASSWORD=99"}, "", 0, true},
      {"change: old from a file, new from standard input",
       {"change-password", "--old-file", right, "--new-file", "-"}, {}, second + "\n", 0, false},
      {"the new one holds", {"check-password"}, {"ZENTREL_SENSOR_PASSWORD=" + second}, "", 0, false},
  };
  for (const Case& c : cases) {
    ProcessOptions options;
    options.env = c.env;
    options.input = c.input;
    RunResult r = Cli(c.args, options);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.err;
    EXPECT_EQ(Count(r.err, notice), c.notice ? 1u : 0u) << c.name << "\n" << r.err;
    for (const std::string& secret : {first, second}) {
      EXPECT_EQ(r.out.find(secret), std::string::npos) << c.name;
      EXPECT_EQ(r.err.find(secret), std::string::npos) << c.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pty, CliPasswords, ::testing::Values(Path::Serial),
                         [](const auto&) { return std::string("Pty"); });

TEST(CliUsage, BadArgumentsExitWithUsage) {
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"frobnicate"}, {"help", "frobnicate"}, {"--demo", "read", "--portion", "20"},
           {"--port", "/dev/x", "--demo", "read"}, {"log"}, {"set-mode", "--wm", "1", "--range", "0"},
           {"--tracker-password", "12\r\n34", "read"},
           // Values the settings file cannot keep are refused where they are typed.
           {"--tracker-password", "12,34", "read"}, {"--tracker-password", " 1234", "read"},
           {"--tracker-password", std::string(201, '7'), "read"}}) {
    args.insert(args.begin(), ZENTREL_CLI_PATH);
    RunResult r = RunProcess(args, WithTimeout(10));
    EXPECT_EQ(r.exitCode, 64) << args[1];
    EXPECT_FALSE(r.err.empty());
  }
  RunResult help = RunProcess({ZENTREL_CLI_PATH, "--help"}, WithTimeout(10));
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("EXIT STATUS"), std::string::npos);
}

TEST(CliDemo, SettingsThatCannotBeSavedAreReported) {
  char pattern[] = "/tmp/zentrel-demo-test-XXXXXX";
  std::string dir = mkdtemp(pattern);
  const std::string notAFolder = dir + "/file";
  std::ofstream(notAFolder) << "x";
  RunResult r = RunProcess({ZENTREL_CLI_PATH, "--demo", "--data-dir", notAFolder, "read"}, WithTimeout(120));
  EXPECT_EQ(r.exitCode, 0) << r.err;  // the run itself goes on
  EXPECT_NE(r.err.find("zentrel-cli: the settings could not be saved to " + notAFolder), std::string::npos) << r.err;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// A password the CLI was handed through the environment, a file or standard input is used for
// the run and never lands in the settings file, which keeps what it held; one typed as an
// argument is kept, as the GUI keeps what is typed into its fields.
TEST(CliDemo, OnlyPasswordsTypedAsArgumentsAreStored) {
  char pattern[] = "/tmp/zentrel-demo-test-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const std::string settings = dir + "/zentrel_tool_setup.ini", secretFile = dir + "/secret.pwd";
  const std::string storedBefore = "Mode,0\r\nID,1\r\nPwd,4321\r\nSensID,E100234\r\nSensPwd,77\r\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string input;
    std::string stored;  // the settings file after the run
  };
  const Case cases[] = {
      {"tracker password from the environment", {"read"}, {"ZENTREL_TRACKER_PASSWORD=tr-env-5150"}, "", storedBefore},
      {"sensor password from the environment", {"read"}, {"ZENTREL_SENSOR_PASSWORD=515151"}, "", storedBefore},
      {"tracker password from a file", {"--tracker-password-file", secretFile, "read"}, {}, "", storedBefore},
      {"sensor password from standard input", {"--sensor-password-file", "-", "read"}, {}, "626262\n", storedBefore},
      {"new sensor password from a file", {"change-password", "--new-file", secretFile}, {}, "", storedBefore},
      {"typed as arguments", {"--tracker-password", "typed-1", "--sensor-password", "99", "read"}, {}, "",
       "Mode,0\r\nID,1\r\nPwd,typed-1\r\nSensID,E100234\r\nSensPwd,99\r\n"},
      {"new one typed, old one from the environment", {"change-password", "--new", "123"},
       {"ZENTREL_SENSOR_PASSWORD=515151"}, "", "Mode,0\r\nID,1\r\nPwd,4321\r\nSensID,E100234\r\nSensPwd,123\r\n"},
  };
  for (const Case& c : cases) {
    std::ofstream(settings, std::ios::binary | std::ios::trunc) << storedBefore;
    std::ofstream(secretFile, std::ios::trunc) << (c.args[0] == "change-password" ? "8080808" : "tr-file-9090") << "\n";
    ProcessOptions options;
    options.timeoutSeconds = 120;
    options.env = c.env;
    options.input = c.input;
    std::vector<std::string> args = {ZENTREL_CLI_PATH, "--demo", "--data-dir", dir};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = RunProcess(args, options);
    EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.err;
    EXPECT_EQ(ReadFile(settings), c.stored) << c.name;
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// zentrel-cli takes the user's locale; the demo's simulated sensor, the JSON and the options
// still use a point.
TEST(CliDemo, NumbersHaveAPointUnderTheRussianLocale) {
  ZENTREL_UNDER_RUSSIAN_LOCALE(russian);  // only to know the locale exists; the run has its own
  char pattern[] = "/tmp/zentrel-demo-test-XXXXXX";
  std::string dir = mkdtemp(pattern);
  RunResult r = RunProcess({ZENTREL_CLI_PATH, "--demo", "--data-dir", dir, "--timeout", "90.5", "read", "--json"},
                           WithTimeout(120, {"LC_ALL=ru_RU.UTF-8", "LANG=ru_RU.UTF-8"}));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(std::regex_search(r.out, std::regex("\"name\":\"VB\",\"type\":2,\"text\":\"[0-9]\\.[0-9]{2}\",\"value\":[0-9]\\.[0-9]+,")))
      << r.out;
  // The log's CSV in the form a Russian spreadsheet opens directly.
  const std::string csv = dir + "/log.csv";
  r = RunProcess({ZENTREL_CLI_PATH, "--demo", "--data-dir", dir, "log", "--hours", "2", "--csv", csv,
                  "--csv-format", "ru"},
                 WithTimeout(120, {"LC_ALL=ru_RU.UTF-8", "LANG=ru_RU.UTF-8"}));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string text = ReadFile(csv);
  EXPECT_EQ(text.rfind("Время (UTC);"_w1251, 0), 0u) << text.substr(0, 80);
  EXPECT_TRUE(std::regex_search(text, std::regex("\r\n[0-9]{2}\\.[0-9]{2}\\.[0-9]{4} [0-9:]{8};[0-9]+;[0-9]+\r\n")))
      << text.substr(0, 200);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

TEST(CliDemo, ReadWorksWithoutHardware) {
  char pattern[] = "/tmp/zentrel-demo-test-XXXXXX";
  std::string dir = mkdtemp(pattern);
  RunResult r = RunProcess({ZENTREL_CLI_PATH, "--demo", "--data-dir", dir, "read"}, WithTimeout(120));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("UT "), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace zentrel::e2e
