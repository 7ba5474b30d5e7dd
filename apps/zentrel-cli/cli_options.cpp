#include "apps/zentrel-cli/cli_options.h"

#include <charconv>
#include <map>

namespace zentrel::cli {
namespace {

const std::map<std::string, Command, std::less<>>& Commands() {
  static const std::map<std::string, Command, std::less<>> commands = {
      {"ports", Command::Ports},
      {"read", Command::Read},
      {"readings", Command::Readings},
      {"poll", Command::Poll},
      {"table", Command::Table},
      {"send", Command::Send},
      {"set-mode", Command::SetMode},
      {"calibrate", Command::Calibrate},
      {"set-times", Command::SetTimes},
      {"set-horizon", Command::SetHorizon},
      {"check-password", Command::CheckPassword},
      {"change-password", Command::ChangePassword},
      {"log", Command::Log},
      {"fleet", Command::Fleet},
      {"fleet-merge", Command::FleetMerge},
  };
  return commands;
}

template <class T>
bool ParseNumber(const std::string& text, T& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

bool AllDigits(const std::string& text) {
  if (text.empty() || text.size() > 10) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  uint64_t value = 0;
  return ParseNumber(text, value) && value <= UINT32_MAX;
}

class Parser {
public:
  explicit Parser(const std::vector<std::string>& args) : args_(args) {}

  ParseResult Run() {
    while (i_ < args_.size() && result_.error.empty()) {
      const std::string& arg = args_[i_++];
      if (arg == "--") continue;
      if (arg.rfind("--", 0) == 0) {
        Option(arg);
      } else if (o().command == Command::None) {
        CommandWord(arg);
        if (o().command == Command::Fleet || o().command == Command::FleetMerge) {
          o().rest.assign(args_.begin() + static_cast<std::ptrdiff_t>(i_), args_.end());
          break;
        }
      } else if (o().command == Command::Send && o().sendText.empty()) {
        o().sendText = arg;
      } else {
        Fail("unexpected argument: " + arg);
      }
    }
    if (result_.error.empty()) Validate();
    return result_;
  }

private:
  Options& o() { return result_.options; }
  void Fail(std::string message) {
    if (result_.error.empty()) result_.error = std::move(message);
  }

  bool Value(const std::string& name, std::string& out) {
    if (i_ >= args_.size()) {
      Fail(name + " needs a value");
      return false;
    }
    out = args_[i_++];
    return true;
  }
  template <class T>
  void Number(const std::string& name, std::optional<T>& out, T lo, T hi) {
    std::string text;
    if (!Value(name, text)) return;
    T value{};
    if (!ParseNumber(text, value) || value < lo || value > hi) {
      Fail(name + " takes a number from " + std::to_string(lo) + " to " + std::to_string(hi));
      return;
    }
    out = value;
  }
  void Text(const std::string& name, std::optional<std::string>& out) {
    std::string text;
    if (Value(name, text)) out = text;
  }
  void Password(const std::string& name, std::optional<std::string>& out) {
    std::string text;
    if (!Value(name, text)) return;
    if (!AllDigits(text)) {
      Fail(name + " takes a number (sensor passwords are numbers)");
      return;
    }
    out = text;
  }

  // It travels inside the server's login line: a line end in it would cut that line.
  void TrackerPassword(const std::string& name, std::optional<std::string>& out) {
    std::string text;
    if (!Value(name, text)) return;
    if (text.empty() || text.find_first_of("\r\n") != std::string::npos) {
      Fail(name + " takes a text without line ends");
      return;
    }
    out = text;
  }

  void Option(const std::string& arg) {
    if (arg == "--help" || arg == "-h") o().help = true;
    else if (arg == "--version") o().version = true;
    else if (arg == "--demo") o().demo = true;
    else if (arg == "--json") o().json = true;
    else if (arg == "--quiet") o().quiet = true;
    else if (arg == "--empty") o().calibrateEmpty = true;
    else if (arg == "--full") o().calibrateFull = true;
    else if (arg == "--factory") o().factory = true;
    else if (arg == "--port") Text(arg, o().port);
    else if (arg == "--server") Text(arg, o().server);
    else if (arg == "--tracker-id") Number<uint32_t>(arg, o().trackerId, 0, UINT32_MAX);
    else if (arg == "--tracker-password") TrackerPassword(arg, o().trackerPassword);
    else if (arg == "--sensor") Text(arg, o().sensorId);
    else if (arg == "--sensor-password") Password(arg, o().sensorPassword);
    else if (arg == "--data-dir") Text(arg, o().dataDir);
    else if (arg == "--log-level") Number<int>(arg, o().logLevel, 0, 3);
    else if (arg == "--timeout") {
      std::string text;
      if (!Value(arg, text)) return;
      char* end = nullptr;
      double value = std::strtod(text.c_str(), &end);
      if (end == text.c_str() || *end || !(value > 0) || value > 86400) return Fail("--timeout takes seconds (1 to 86400)");
      o().timeoutSeconds = value;
    }
    else if (arg == "--count") { std::optional<int> n; Number<int>(arg, n, 1, 1000000); if (n) o().pollCount = *n; }
    else if (arg == "--algorithm") Number<int>(arg, o().algorithm, 0, 1);
    else if (arg == "--range") Number<int>(arg, o().range, 0, 1);
    else if (arg == "--smoothing") Number<int>(arg, o().smoothing, 0, 15);
    else if (arg == "--thermal") Number<int>(arg, o().thermal, 0, 1);
    else if (arg == "--wm") {
      std::optional<uint32_t> wm;
      Number<uint32_t>(arg, wm, 0, UINT32_MAX);
      if (wm) o().workMode = std::to_string(*wm);
    }
    else if (arg == "--low") Number<int32_t>(arg, o().calibrateLow, 0, INT32_MAX);
    else if (arg == "--high") Number<int32_t>(arg, o().calibrateHigh, 0, INT32_MAX);
    else if (arg == "--on") Number<int32_t>(arg, o().timeOn, 0, INT32_MAX);
    else if (arg == "--off") Number<int32_t>(arg, o().timeOff, 0, INT32_MAX);
    else if (arg == "--new") Password(arg, o().newPassword);
    else if (arg == "--old") Password(arg, o().oldPassword);
    else if (arg == "--hours") Number<uint32_t>(arg, o().hours, 1, 100000);
    else if (arg == "--days") Number<uint32_t>(arg, o().days, 1, 4000);
    else if (arg == "--output") Text(arg, o().output);
    else if (arg == "--raw") Text(arg, o().raw);
    else if (arg == "--csv") Text(arg, o().csv);
    else Fail("unknown option: " + arg);
  }

  void CommandWord(const std::string& word) {
    auto it = Commands().find(word);
    if (it == Commands().end()) return Fail("unknown command: " + word);
    o().command = it->second;
  }

  void Validate() {
    if (o().help || o().version) return;
    int paths = (o().port ? 1 : 0) + (o().server ? 1 : 0) + (o().demo ? 1 : 0);
    if (paths > 1) return Fail("choose one of --port, --server and --demo");
    if (o().command == Command::None) return Fail("no command given");
    if (o().command == Command::Fleet || o().command == Command::FleetMerge) return;
    switch (o().command) {
      case Command::Send:
        if (o().sendText.empty()) Fail("send needs the command text");
        break;
      case Command::SetMode: {
        bool fuel = o().algorithm || o().range || o().smoothing || o().thermal;
        if (fuel == o().workMode.has_value()) Fail("set-mode takes either --wm N or the fuel-sensor fields");
        else if (fuel && !(o().algorithm && o().range && o().smoothing && o().thermal))
          Fail("set-mode needs --algorithm, --range, --smoothing and --thermal together");
        break;
      }
      case Command::Calibrate: {
        int ways = (o().calibrateEmpty ? 1 : 0) + (o().calibrateFull ? 1 : 0) + (o().calibrateLow || o().calibrateHigh ? 1 : 0);
        if (ways != 1) Fail("calibrate takes one of --empty, --full, or --low N --high N");
        else if ((o().calibrateLow || o().calibrateHigh) && !(o().calibrateLow && o().calibrateHigh))
          Fail("calibrate needs both --low and --high");
        break;
      }
      case Command::SetTimes:
        if (!o().timeOn || !o().timeOff) Fail("set-times needs --on N and --off N");
        break;
      case Command::ChangePassword:
        if (!o().newPassword) Fail("change-password needs --new N");
        break;
      case Command::Log:
        if (o().hours.has_value() == o().days.has_value()) Fail("log needs --hours N or --days N");
        break;
      default:
        break;
    }
  }

  const std::vector<std::string>& args_;
  size_t i_ = 0;
  ParseResult result_;
};

}  // namespace

ParseResult ParseArguments(const std::vector<std::string>& args) { return Parser(args).Run(); }

const char* UsageText() {
  return R"(NAME
    zentrel-cli - read, configure and download Zentrel BLE sensors through a Kyrrel tracker

SYNOPSIS
    zentrel-cli [OPTIONS] COMMAND [ARGS]

CONNECTION (one of; default: the mode of the settings file)
    --port DEV[:BAUD]         the tracker's serial port, e.g. /dev/ttyACM0 or /dev/ttyACM0:115200;
                              default: the detected tracker port (USB 0483:5740)
    --server HOST[:PORT]      the configuration server (port 5455 when not given);
                              with --tracker-id N --tracker-password TEXT
    --demo                    the built-in simulated tracker and sensor (no hardware needed)

IDENTITY (default: the settings file)
    --sensor ID               the sensor's ID, e.g. E12345 (fuel level) or EU12345 (tilt angle)
    --sensor-password N       the sensor's password (a number; 0 = none)

OTHER OPTIONS
    --data-dir DIR            keep the settings file and the communication logs in DIR
                              (also ZENTREL_DATA_DIR)
    --log-level 0..3          communication log: 0 none, 1 sensor exchange, 2 every tracker line,
                              3 also the configuration server's relay lines
    --json                    print one JSON document on stdout
    --timeout SECONDS         give up after this long (default 180); exit code 3
    --quiet                   no progress on stderr
    --help, --version

COMMANDS
    ports                     list serial ports; mark the trackers (0483:5740)
    read                      connect, read the settings ("GA"), print every valid value
    readings                  read the readings ("GD")
    poll [--count N]          poll the level every 5 s, N reads (default 3)
    table                     read the 50-point calibration table ("GF")
    send TEXT                 send TEXT as a sensor command, print the answer
    set-mode --algorithm 0|1 --range 0|1 --smoothing 0..15 --thermal 0|1
                              write the work mode of a fuel sensor (thermal: 0 on, 1 off)
    set-mode --wm N           write the mode word of a tilt sensor as entered
    calibrate --empty | --full | --low N --high N
                              calibrate: current reading as empty / full level, or set both levels
    set-times --on N --off N  write the on (accumulation) and off times
    set-horizon               set the horizon of a tilt sensor
    check-password            check the sensor password
    change-password --new N [--old N] [--factory]
                              change the password; --factory: --old is the factory password
    log (--hours N | --days N) [--output FILE] [--raw FILE] [--csv FILE]
                              download the log; without a file the measurements file is written
                              under its proposed name in the current folder
    fleet JOBS.csv --out DIR [--parallel N] ... OPERATION [its options]
                              run OPERATION for every row of a jobs file through the
                              configuration server (see zentrel-cli fleet --help)
    fleet-merge [--out DIR] DIR...
                              join the summaries of a fleet's shards

EXIT STATUS
    0   done
    1   the sensor refused the command, or the log is not fully valid
    2   the link ended with a reason (printed on stderr)
    3   time-out
    64  usage error

EXAMPLES
    zentrel-cli --demo read
    zentrel-cli --port /dev/ttyACM0 --sensor E1234 read --json
    zentrel-cli --server cfg.example.net:5455 --tracker-id 12345 --tracker-password 1111 \
                --sensor E1234 log --days 30 --output fuel.txt --raw fuel.raw
)";
}

}  // namespace zentrel::cli
