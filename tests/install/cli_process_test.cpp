// zentrel-cli as a user runs it, in its own process: what it says when the tracker's port cannot
// be opened, which configuration server it goes to, and what it does to an existing settings
// file. Every run gets a private data folder.
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zentrel {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

struct CliRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

struct RunRequest {
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;  // set in the child
  std::optional<uid_t> user;                             // run as this user (needs root)
  std::string input = {};                                // standard input
};

// The demo's sensor control on a clock ten times as fast: its polls and quiet times are for a real
// tracker, the built-in simulator answers at once (ZENTREL_TEST_PACE, see tests/e2e/process.h).
const std::pair<std::string, std::string> kPaced{"ZENTREL_TEST_PACE", "10"};

// The reason and fix the CLI printed after "Не удалось открыть PATH: ", as one line.
std::string ReasonAfter(const std::string& err, const std::string& port) {
  const std::string head = "Не удалось открыть " + port + ": ";
  size_t at = err.find(head);
  if (at == std::string::npos) return {};
  at += head.size();
  return err.substr(at, err.find('\n', at) - at);
}

// The README's Troubleshooting section quotes every such message word for word.
void ExpectDocumented(const std::string& err, const std::string& port) {
  const std::string reason = ReasonAfter(err, port);
  ASSERT_FALSE(reason.empty()) << err;
  EXPECT_NE(ReadFile(ZENTREL_README).find(reason), std::string::npos)
      << "README does not quote: " << reason;
}

class CliProcessTest : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/zentrel-cli-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
    dataDir = dir + "/data";
    fs::create_directory(dataDir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // Starts the CLI in the test folder, with standard input from a file and stdout and stderr
  // going to files there. The child never sees the caller's ZENTREL_SERVER or passwords, and
  // always has the private data folder.
  pid_t Start(const RunRequest& request) {
    const std::string inPath = dir + "/stdin", outPath = dir + "/stdout", errPath = dir + "/stderr";
    std::ofstream(inPath, std::ios::binary) << request.input;
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    int in = ::open(inPath.c_str(), O_RDONLY);
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    for (const char* name : {"ZENTREL_SERVER", "ZENTREL_TRACKER_PASSWORD", "ZENTREL_SENSOR_PASSWORD"}) ::unsetenv(name);
    ::setenv("ZENTREL_DATA_DIR", dataDir.c_str(), 1);
    for (const auto& [name, value] : request.env) ::setenv(name.c_str(), value.c_str(), 1);
    if (request.user) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(*request.user) != 0 || ::setuid(*request.user) != 0) ::_exit(125);
    }
    std::vector<char*> argv;
    std::string program = ZENTREL_CLI_PATH;
    argv.push_back(program.data());
    std::vector<std::string> args = request.args;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }

  CliRun Finish(pid_t pid) {
    CliRun run;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadFile(dir + "/stdout");
    run.err = ReadFile(dir + "/stderr");
    return run;
  }

  CliRun RunCli(const RunRequest& request) { return Finish(Start(request)); }

  // A read through the given port; the 60 s time-out is only there so that a CLI that went back
  // to waiting silently ends with its time-out code (3) instead of the link-ended code (2).
  CliRun ReadThroughPort(const std::string& port, std::optional<uid_t> user = {}) {
    return RunCli({{"--port", port, "--sensor", "E100234", "--timeout", "60", "read"}, {}, user});
  }

  std::string dir;
  std::string dataDir;
};

// A path that is no serial port: each gets its reason and fix, quoted in the README, and nothing
// is written into what is there.
TEST_F(CliProcessTest, PathsThatAreNoSerialPortAreNamedWithTheFix) {
  const struct {
    const char* name;
    void (*make)(const std::string& path);
    const char* reason;
    const char* fix;  // also printed, or null
  } cases[] = {
      {"no-such-folder/ttyACM0", [](const std::string&) {}, "устройство не найдено", "Проверьте кабель"},
      {"plain-file", [](const std::string& path) { std::ofstream(path) << "not a tty\n"; },
       "это не последовательный порт", "/dev/ttyACM0"},
      {"a-folder", [](const std::string& path) { fs::create_directory(path); }, "это не последовательный порт",
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string port = dir + "/" + c.name;
    c.make(port);
    const bool file = fs::is_regular_file(port);
    const std::string before = file ? ReadFile(port) : "";
    CliRun run = ReadThroughPort(port);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find("Не удалось открыть " + port + ": " + c.reason), std::string::npos) << run.err;
    if (c.fix) {
      EXPECT_NE(run.err.find(c.fix), std::string::npos) << run.err;
    }
    EXPECT_EQ(run.out, "");
    if (file) {
      EXPECT_EQ(ReadFile(port), before);  // nothing was written into it
    }
    ExpectDocumented(run.err, port);
  }
}

TEST_F(CliProcessTest, PermissionDeniedPointsToTheUdevRuleAndDialout) {
  const std::string port = dir + "/locked";
  std::ofstream(port) << "x";
  std::optional<uid_t> user;
  if (::geteuid() == 0) {
    // root opens anything; the unprivileged "nobody" does not. It needs the folders it works in.
    user = 65534;
    ASSERT_EQ(::chmod(port.c_str(), 0600), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(::chown(dataDir.c_str(), *user, *user), 0);
  } else {
    ASSERT_EQ(::chmod(port.c_str(), 0), 0);
  }
  CliRun run = ReadThroughPort(port, user);
  if (run.exitCode == 127) GTEST_SKIP() << "the unprivileged user cannot run " << ZENTREL_CLI_PATH;
  ASSERT_NE(run.exitCode, 125) << "could not drop privileges";
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_NE(run.err.find("Не удалось открыть " + port + ": нет прав на порт"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("правило udev"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("dialout"), std::string::npos) << run.err;
  ExpectDocumented(run.err, port);
}

TEST_F(CliProcessTest, PortHeldByAnotherProgramIsReportedBusy) {
  // A real terminal device: the far end of a pseudo-terminal, locked the way a program that
  // holds a serial port locks it.
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string port = ::ptsname(master);
  int holder = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

  CliRun run = ReadThroughPort(port);
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_NE(run.err.find("Не удалось открыть " + port + ": порт занят"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("ModemManager"), std::string::npos) << run.err;
  ExpectDocumented(run.err, port);
  ::close(holder);
  ::close(master);
}

// A listening socket on a free loopback port.
class Listener {
public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd_, 4) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      ADD_FAILURE() << "cannot listen on the loopback: " << std::strerror(errno);
      return;
    }
    port_ = ntohs(a.sin_port);
  }
  ~Listener() {
    if (fd_ >= 0) ::close(fd_);
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  bool HasCaller() const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
  }
  int Fd() const { return fd_; }

private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// Waits for the CLI to call `listener` and returns its first line, or "" when the CLI ended
// without calling.
std::string FirstLineFrom(const Listener& listener, pid_t cli) {
  for (;;) {
    pollfd p{listener.Fd(), POLLIN, 0};
    if (::poll(&p, 1, 100) == 1) break;
    int status = 0;
    if (::waitpid(cli, &status, WNOHANG) == cli) return {};
  }
  int conn = ::accept4(listener.Fd(), nullptr, nullptr, SOCK_CLOEXEC);
  if (conn < 0) return {};
  std::string line;
  char c = 0;
  while (::read(conn, &c, 1) == 1) {
    line += c;
    if (c == '\n') break;
  }
  ::close(conn);
  return line;
}

TEST_F(CliProcessTest, ServerModeGoesToTheServerNamedInTheEnvironment) {
  // No settings file: a fresh installation is in configuration-server mode.
  Listener server;
  pid_t cli = Start({{"--sensor", "E100234", "--tracker-id", "4711", "--tracker-password", "2468",
                      "--timeout", "60", "read"},
                     {{"ZENTREL_SERVER", server.Address()}},
                     {}});
  const std::string line = FirstLineFrom(server, cli);
  ::kill(cli, SIGTERM);
  Finish(cli);
  EXPECT_EQ(line, "$CONNECT:4711,1,1,2468\r\n");
}

TEST_F(CliProcessTest, ServerOptionWinsOverTheEnvironment) {
  Listener fromEnvironment;
  Listener fromOption;
  pid_t cli = Start({{"--server", fromOption.Address(), "--sensor", "E100234", "--tracker-id", "12",
                      "--tracker-password", "1111", "--timeout", "60", "read"},
                     {{"ZENTREL_SERVER", fromEnvironment.Address()}},
                     {}});
  const std::string line = FirstLineFrom(fromOption, cli);
  ::kill(cli, SIGTERM);
  Finish(cli);
  EXPECT_EQ(line, "$CONNECT:12,1,1,1111\r\n");
  EXPECT_FALSE(fromEnvironment.HasCaller());
}

// The state machine retries a server it cannot reach until the time-out: the CLI then says why.
TEST_F(CliProcessTest, UnreachableServerIsNamedWithItsReasonAtTheTimeOut) {
  std::string address;
  {
    Listener gone;  // a loopback port that was free a moment ago and has nobody listening now
    address = gone.Address();
  }
  CliRun run = RunCli({{"--server", address, "--sensor", "E100234", "--tracker-id", "12",
                        "--tracker-password", "1111", "--timeout", "2", "read"},
                       {},
                       {}});
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_NE(run.err.find("Сервер конфигурации недоступен: подключение: Connection refused (" + address + ")"),
            std::string::npos)
      << run.err;
}

TEST_F(CliProcessTest, SerialModeInTheSettingsIgnoresTheServerVariable) {
  // The settings say serial and no port is given: the CLI looks for a tracker port, and must not
  // fall back to the server just because ZENTREL_SERVER is set.
  {
    std::ofstream(dataDir + "/zentrel_tool_setup.ini", std::ios::binary)
        << "Mode,0\r\nID,1\r\nPwd,0000\r\nSensID,E100234\r\nSensPwd,0\r\n";
  }
  Listener server;
  CliRun run = RunCli({{"--timeout", "60", "read"}, {{"ZENTREL_SERVER", server.Address()}}, {}});
  EXPECT_FALSE(server.HasCaller());
  // Either no tracker is attached (usage error) or one is and the run went its way; in neither
  // case was the server called.
  if (run.exitCode == 64) {
    EXPECT_NE(run.err.find("no tracker port found"), std::string::npos) << run.err;
  }
}

TEST_F(CliProcessTest, WiderSettingsFileIsTightenedWhenRewritten) {
  const std::string path = dataDir + "/zentrel_tool_setup.ini";
  {
    std::ofstream(path, std::ios::binary) << "Mode,0\r\nID,3\r\nPwd,5555\r\nSensID,E100234\r\nSensPwd,0\r\n";
  }
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  CliRun run = RunCli({{"--demo", "--quiet", "read"}, {kPaced}, {}});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The values the user had are what was written back.
  EXPECT_NE(ReadFile(path).find("Pwd,5555\r\n"), std::string::npos) << ReadFile(path);
}

// The tracker password kept out of the process list reaches the server's login line as it is.
TEST_F(CliProcessTest, TrackerPasswordFromTheEnvironmentAFileOrStandardInput) {
  std::ofstream(dir + "/tracker.pwd") << "2468\n";
  const std::string notice = "can be read by every user";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string environment;  // ZENTREL_TRACKER_PASSWORD, when not empty
    std::string input;
    bool notice;
  };
  const Case cases[] = {
      {"environment", {}, "2468", "", false},
      {"file, before the environment", {"--tracker-password-file", "tracker.pwd"}, "1357", "", false},
      {"standard input", {"--tracker-password-file", "-"}, "", "2468\r\n", false},
      {"argument, before the environment", {"--tracker-password", "2468"}, "1357", "", true},
  };
  for (const Case& c : cases) {
    Listener server;
    RunRequest request{{"--server", server.Address(), "--sensor", "E100234", "--tracker-id", "4711", "--timeout", "60"},
                       {},
                       {},
                       c.input};
    request.args.insert(request.args.end(), c.args.begin(), c.args.end());
    request.args.push_back("read");
    if (!c.environment.empty()) request.env.emplace_back("ZENTREL_TRACKER_PASSWORD", c.environment);
    pid_t cli = Start(request);
    const std::string line = FirstLineFrom(server, cli);
    ::kill(cli, SIGTERM);
    CliRun run = Finish(cli);
    EXPECT_EQ(line, "$CONNECT:4711,1,1,2468\r\n") << c.name << "\n" << run.err;
    EXPECT_EQ(Occurrences(run.err, notice), c.notice ? 1u : 0u) << c.name << "\n" << run.err;
  }
}

// A password source that gives nothing usable is a usage error that names the source.
TEST_F(CliProcessTest, UnusablePasswordSourcesAreUsageErrors) {
  std::ofstream(dir + "/empty.pwd") << "";
  struct Case {
    std::vector<std::string> args;
    std::pair<std::string, std::string> env;
    std::string input;
    const char* said;
  };
  const Case cases[] = {
      {{"--sensor-password-file", "missing.pwd"}, {}, "", "cannot read missing.pwd"},
      {{"--sensor-password-file", "empty.pwd"}, {}, "", "empty.pwd is empty"},
      {{"--tracker-password-file", "-"}, {}, "", "nothing on standard input"},
      {{"--tracker-password-file", "-", "--sensor-password-file", "-"},
       {},
       "2468\n1234\n",
       "only one option can read standard input"},
      {{"--sensor-password-file", "-"}, {}, "12ab\n", "(read from standard input)"},
      {{}, {"ZENTREL_SENSOR_PASSWORD", "12ab"}, "", "(from ZENTREL_SENSOR_PASSWORD)"},
      {{}, {"ZENTREL_TRACKER_PASSWORD", "24\n68"}, "", "(from ZENTREL_TRACKER_PASSWORD)"},
      {{"change-password", "--new-file", "empty.pwd"}, {}, "", "empty.pwd is empty"},
  };
  for (const Case& c : cases) {
    RunRequest request{{"--port", "/dev/null", "--sensor", "E100234"}, {}, {}, c.input};
    request.args.insert(request.args.end(), c.args.begin(), c.args.end());
    if (c.args.empty() || c.args[0] != "change-password") request.args.push_back("read");
    if (!c.env.first.empty()) request.env.push_back(c.env);
    CliRun run = RunCli(request);
    EXPECT_EQ(run.exitCode, 64) << c.said << "\n" << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

// One example: NAME=VALUE words for the environment, then zentrel-cli and its arguments.
struct Example {
  std::string line;  // as written
  std::vector<std::pair<std::string, std::string>> env;
  std::vector<std::string> args;
};

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The zentrel-cli command lines in `text`: after `marker` (the help's EXAMPLES heading) or, with
// an empty marker, in the README's code blocks; continued lines joined, comments cut. Lines that
// run another program (a shell built-in, zentrel-sim, GNU parallel) are not ours to run.
std::vector<Example> ExampleCommands(const std::string& text, const std::string& marker) {
  std::vector<Example> examples;
  std::istringstream in(text);
  std::string line, pending;
  bool inside = false;
  while (std::getline(in, line)) {
    if (marker.empty() ? line.rfind("```", 0) == 0 : line == marker) {
      inside = marker.empty() ? !inside : true;
      continue;
    }
    if (!inside) continue;
    if (size_t hash = line.find(" #"); hash != std::string::npos) line.erase(hash);
    const bool continued = !line.empty() && line.back() == '\\';
    if (continued) line.pop_back();
    pending += line + " ";
    if (continued) continue;
    Example example{pending, {}, {}};
    std::istringstream words(pending);
    std::string word;
    bool ours = false;
    while (words >> word) {
      if (ours) {
        example.args.push_back(word);
      } else if (size_t eq = word.find('='); eq != std::string::npos && word[0] != '-') {
        example.env.emplace_back(word.substr(0, eq), word.substr(eq + 1));
      } else if (word == "zentrel-cli" || EndsWith(word, "/zentrel-cli")) {
        ours = true;
      } else {
        break;
      }
    }
    if (ours) examples.push_back(example);
    pending.clear();
  }
  return examples;
}

// Runs an example as shown, in the test folder, with what it reads there: a password in each file
// a "-file" option names and on standard input, a jobs file (header only) for a fleet, and the
// shard folders fleet-merge joins. A short time-out ends the examples that wait for a tracker or
// server that is not there.
class CliExamplesTest : public CliProcessTest {
protected:
  void WritePrivate(const std::string& name, const std::string& text) {
    std::ofstream(dir + "/" + name) << text;
    ::chmod((dir + "/" + name).c_str(), 0600);
  }

  CliRun RunExample(const Example& example) {
    const std::vector<std::string>& a = example.args;
    for (size_t i = 0; i + 1 < a.size(); ++i) {
      if (EndsWith(a[i], "-file") && a[i + 1] != "-") WritePrivate(a[i + 1], "1234\n");
      if (a[i] == "fleet") WritePrivate(a[i + 1], "tracker_id,tracker_password,sensor_id\n");
    }
    if (auto merge = std::find(a.begin(), a.end(), "fleet-merge"); merge != a.end()) {
      WritePrivate("no-jobs.csv", "tracker_id,tracker_password,sensor_id\n");
      for (auto it = merge + 1; it != a.end(); ++it) {
        if (*it == "--out") ++it;
        else if (it->rfind("-", 0) != 0) RunCli({{"fleet", "no-jobs.csv", "--out", *it, "read"}, {}, {}, ""});
      }
    }
    // The settings examples compare snapshots: the ones they name are taken from the demo sensor.
    for (const char* command : {"diff", "make-profile"}) {
      auto at = std::find(a.begin(), a.end(), command);
      for (auto it = at == a.end() ? a.end() : at + 1; it != a.end() && EndsWith(*it, ".json"); ++it)
        if (!std::ifstream(dir + "/" + *it)) RunCli({{"--demo", "backup", "--out", *it}, {kPaced}, {}, ""});
    }
    RunRequest request{a, example.env, {}, "1234\n"};
    request.env.insert(request.env.begin(), kPaced);
    const bool demo = std::find(a.begin(), a.end(), "--demo") != a.end();
    request.args.insert(request.args.begin(), {"--timeout", demo ? "60" : "1"});
    return RunCli(request);
  }
};

TEST_F(CliExamplesTest, EveryExampleRunsAsShown) {
  const std::string help = RunCli({{"--help"}, {}, {}, ""}).out;
  std::vector<Example> examples = ExampleCommands(help, "EXAMPLES");
  const size_t fromHelp = examples.size();
  for (const Example& e : ExampleCommands(ReadFile(ZENTREL_README), "")) examples.push_back(e);
  ASSERT_GE(fromHelp, 3u) << help;
  ASSERT_GT(examples.size(), fromHelp + 5);
  for (const Example& example : examples) {
    CliRun run = RunExample(example);
    EXPECT_NE(run.exitCode, 64) << example.line << "\n" << run.err;
    EXPECT_EQ(run.err.find("is not valid"), std::string::npos) << example.line << "\n" << run.err;
    if (example.line.find("--demo") != std::string::npos) {
      EXPECT_EQ(run.exitCode, 0) << example.line << "\n" << run.err;
    }
  }
}

// A refused sensor ID says what the rule is.
TEST_F(CliProcessTest, RefusedSensorIdNamesTheRule) {
  for (const char* id : {"E12345", "EU1234", "e123456", "EX123456"}) {
    CliRun run = RunCli({{"--port", "/dev/null", "--sensor", id, "read"}, {}, {}, ""});
    EXPECT_EQ(run.exitCode, 64) << id;
    EXPECT_NE(run.err.find("E, ET, EL, EU or EH followed by six or more digits"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace zentrel
