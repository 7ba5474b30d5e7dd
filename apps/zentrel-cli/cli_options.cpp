#include "apps/zentrel-cli/cli_options.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "foundation/number_text.h"
#include "foundation/text_codec.h"
#include "sensor_control/settings.h"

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
      {"backup", Command::Backup},
      {"history", Command::History},
      {"diff", Command::Diff},
      {"restore", Command::Restore},
      {"make-profile", Command::MakeProfile},
      {"check-profile", Command::Diff},     // the words a fleet run uses for a profile
      {"apply-profile", Command::Restore},
      {"fleet", Command::Fleet},
      {"fleet-merge", Command::FleetMerge},
      {"tank-calibrate", Command::TankCalibrate},
      {"convert-table", Command::ConvertTable},
      {"fuel-report", Command::FuelReport},
  };
  return commands;
}

// Options whose value is a password: given as arguments they are visible to every local user.
constexpr const char* kSecretOptions[] = {"--tracker-password", "--sensor-password", "--new", "--old"};

bool IsSecretOption(const std::string& arg) {
  return std::any_of(std::begin(kSecretOptions), std::end(kSecretOptions), [&](const char* o) { return arg == o; });
}

template <class T>
bool ParseNumber(const std::string& text, T& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

bool TakesFiles(Command command) {
  return command == Command::Diff || command == Command::Restore || command == Command::MakeProfile;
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
  Parser(const std::vector<std::string>& args, const SecretSources& sources) : args_(args), sources_(sources) {}

  ParseResult Run() {
    while (i_ < args_.size() && result_.error.empty()) {
      const std::string& arg = args_[i_++];
      if (arg == "--") continue;
      if (arg.rfind("--", 0) == 0) {
        if (IsSecretOption(arg)) o().passwordOnCommandLine = true;
        Option(arg);
      } else if (o().command == Command::None) {
        CommandWord(arg);
        if (o().command == Command::Fleet || o().command == Command::FleetMerge) {
          o().rest.assign(args_.begin() + static_cast<std::ptrdiff_t>(i_), args_.end());
          break;
        }
      } else if (o().command == Command::Send && o().sendText.empty()) {
        o().sendText = arg;
      } else if (o().command == Command::ConvertTable && o().tank.input.empty()) {
        o().tank.input = arg;
      } else if (o().command == Command::FuelReport && o().fuel.input.empty()) {
        o().fuel.input = arg;
      } else if (TakesFiles(o().command)) {
        o().files.push_back(arg);
      } else {
        Fail("unexpected argument: " + arg);
      }
    }
    if (result_.error.empty()) SecretsFromEnvironment();
    if (result_.error.empty()) Validate();
    return result_;
  }

private:
  Options& o() { return result_.options; }
  void Fail(std::string message) {
    if (!secretSource_.empty()) message += " (" + secretSource_ + ")";
    if (result_.error.empty()) result_.error = std::move(message);
  }

  bool Value(const std::string& name, std::string& out) {
    if (secret_) {
      out = std::move(*secret_);
      secret_.reset();
      return true;
    }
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
  // A comma-separated list; empty names are left out.
  void Names(const std::string& name, std::vector<std::string>& out) {
    std::string text;
    if (!Value(name, text)) return;
    size_t start = 0;
    while (start <= text.size()) {
      size_t comma = text.find(',', start);
      std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      if (!item.empty()) out.push_back(item);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    if (out.empty()) Fail(name + " takes names separated by commas");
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

  // It is kept in the settings file, which refuses the whole save for one value it cannot store
  // (and a line end would also cut the server's login line): refuse it here, with the file's rule.
  void TrackerPassword(const std::string& name, std::optional<std::string>& out) {
    std::string text;
    if (!Value(name, text)) return;
    if (text.empty() || !StorableSettingText(Utf8ToCp1251(text))) {
      Fail(name + " takes a text of 1 to " + std::to_string(kMaxSettingTextLength) +
           " characters without commas or control characters and with no blank at either end");
      return;
    }
    out = text;
  }

  // A password from a file or the environment is handed to its option as the value, so it is
  // checked exactly like one given as an argument.
  void SecretFrom(const std::string& option, std::optional<std::string> text, std::string source) {
    if (!text) return;
    secret_ = std::move(text);
    secretSource_ = std::move(source);
    Option(option);
    secretSource_.clear();
    if (option == "--tracker-password") o().trackerPasswordTransient = true;
    else if (option == "--sensor-password") o().sensorPasswordTransient = true;
    else if (option == "--new") o().newPasswordTransient = true;
  }

  void SecretFile(const std::string& name, const std::string& option) {
    std::string path;
    if (!Value(name, path)) return;
    if (path == "-" && stdinTaken_) return Fail("only one option can read standard input");
    stdinTaken_ = stdinTaken_ || path == "-";
    std::string error;
    std::optional<std::string> text = sources_.readFile(path, error);
    if (!text) return Fail(name + ": " + error);
    SecretFrom(option, std::move(text), path == "-" ? "read from standard input" : "read from " + path);
  }

  void SecretsFromEnvironment() {
    if (!o().trackerPassword) {
      SecretFrom("--tracker-password", sources_.environment(kTrackerPasswordVariable),
                 std::string("from ") + kTrackerPasswordVariable);
    }
    if (!o().sensorPassword) {
      SecretFrom("--sensor-password", sources_.environment(kSensorPasswordVariable),
                 std::string("from ") + kSensorPasswordVariable);
    }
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
    else if (arg == "--dry-run") o().dryRun = true;
    else if (arg == "--yes") o().yes = true;
    else if (arg == "--out") Text(arg, o().out);
    else if (arg == "--keep") Names(arg, o().keep);
    else if (arg == "--history-limit") {
      std::optional<uint32_t> n;
      Number<uint32_t>(arg, n, 0, 100000);
      if (n) o().historyLimit = *n;
    }
    else if (arg == "--port") Text(arg, o().port);
    else if (arg == "--server") Text(arg, o().server);
    else if (arg == "--tracker-id") Number<uint32_t>(arg, o().trackerId, 0, UINT32_MAX);
    else if (arg == "--tracker-password") TrackerPassword(arg, o().trackerPassword);
    else if (arg == "--sensor") Text(arg, o().sensorId);
    else if (arg == "--sensor-password") Password(arg, o().sensorPassword);
    else if (arg == "--data-dir") Text(arg, o().dataDir);
    else if (arg == "--log-level") Number<int>(arg, o().logLevel, 0, 3);
    else if (arg == "--log-limit") Number<uint32_t>(arg, o().logLimitMb, 1, 65536);
    else if (arg == "--timeout") {
      std::string text;
      if (!Value(arg, text)) return;
      double value = 0;
      if (!ParseNumber(text, value) || !(value > 0) || value > 86400) return Fail("--timeout takes seconds (1 to 86400)");
      o().timeoutSeconds = value;
      o().timeoutGiven = true;
    }
    else if (arg == "--count") { std::optional<int> n; Number<int>(arg, n, 1, 1000000); if (n) o().pollCount = *n; }
    else if (arg == "--rescan") { std::optional<int> n; Number<int>(arg, n, 0, 1000); if (n) o().rescans = *n; }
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
    else if (arg == "--csv-format") {
      std::string form;
      if (!Value(arg, form)) return;
      if (form != "standard" && form != "ru") return Fail("--csv-format takes standard or ru");
      o().russianCsv = form == "ru";
    }
    else if (arg == "--tracker-password-file") SecretFile(arg, "--tracker-password");
    else if (arg == "--sensor-password-file") SecretFile(arg, "--sensor-password");
    else if (arg == "--new-file") SecretFile(arg, "--new");
    else if (arg == "--old-file") SecretFile(arg, "--old");
    else TankOption(arg);
  }

  void TankOption(const std::string& arg) {
    std::string error;
    auto value = [&](std::string& out) { return Value(arg, out); };
    if (!ParseTankOption(arg, value, o().tank, error) && !ParseFuelOption(arg, value, o().fuel, error))
      return Fail("unknown option: " + arg);
    if (!error.empty()) Fail(error);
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
        else if (o().russianCsv && !o().csv) Fail("--csv-format needs --csv FILE");
        else if ((o().fuel.table || o().fuel.minVolume || o().fuel.window) && !o().fuel.report && !o().fuel.html)
          Fail("--table, --min-volume and --window of a log are for its report: give --report FILE.csv or --html FILE.html");
        break;
      case Command::Diff:
        if (o().files.empty() || o().files.size() > 2) Fail("diff takes one file (against the sensor) or two");
        break;
      case Command::Restore:
        if (o().files.size() != 1) Fail("restore takes one snapshot or profile file");
        break;
      case Command::MakeProfile:
        if (o().files.size() != 1 || o().keep.empty() || !o().out) Fail("make-profile takes SNAPSHOT.json --keep NAME,... --out PROFILE.json");
        break;
      case Command::TankCalibrate:
        if (!o().tank.portion && !o().tank.resume) Fail("tank-calibrate needs --portion L (or --resume FILE)");
        // A session lasts as long as the pouring does; --timeout still bounds it when given.
        if (!o().timeoutGiven) o().timeoutSeconds = 86400;
        break;
      case Command::ConvertTable:
        if (o().tank.input.empty() || (o().tank.exports.empty() && !o().tank.certificate))
          Fail("convert-table needs IN.csv and --export FORMAT:FILE (or SESSION.json --certificate FILE.html)");
        break;
      case Command::FuelReport:
        if (o().fuel.input.empty()) Fail("fuel-report needs MEASUREMENTS.txt");
        else if (o().fuel.table == kSensorTable) Fail("fuel-report reads no sensor: --table takes a CSV file");
        break;
      default:
        break;
    }
  }

  const std::vector<std::string>& args_;
  const SecretSources& sources_;
  std::optional<std::string> secret_;  // the value the next option takes instead of an argument
  std::string secretSource_;           // where that value came from, for messages
  bool stdinTaken_ = false;
  size_t i_ = 0;
  ParseResult result_;
};

}  // namespace

ParseResult ParseArguments(const std::vector<std::string>& args, const SecretSources& sources) {
  return Parser(args, sources).Run();
}

const char* UsageText() {
  static const std::string text = std::string(R"(Usage: zentrel-cli [OPTIONS] COMMAND [ARGS]
Read, configure and download Zentrel BLE sensors through a Kyrrel tracker.

CONNECTION (one of; default: the mode of the settings file)
    --port DEV[:BAUD]         the tracker's serial port, e.g. /dev/ttyACM0 or /dev/ttyACM0:115200;
                              default: the detected tracker port (USB 0483:5740)
    --server HOST[:PORT]      the configuration server (port 5455 when not given);
                              with --tracker-id N and the tracker password (PASSWORDS below)
    --demo                    the built-in simulated tracker and sensor (no hardware needed)

IDENTITY (default: the settings file)
    --sensor ID               the sensor's ID: E, ET, EL, EU or EH followed by six or more digits,
                              e.g. E123456 (fuel level) or EU123456 (tilt angle)

PASSWORDS (default: the settings file)
    A password given as an argument can be read by every user of this computer (ps). The
    environment or a file keep it out of sight; FILE "-" reads the first line of standard input.
    --tracker-password-file FILE  the tracker's password for the configuration server;
                              also ZENTREL_TRACKER_PASSWORD, or --tracker-password TEXT
    --sensor-password-file FILE   the sensor's password (a number; 0 = none);
                              also ZENTREL_SENSOR_PASSWORD, or --sensor-password N
    A file or argument goes before the environment, and both before the settings file.
    Only a password given as an argument is written into the settings file.
)"
#ifdef _WIN32
                                                      R"(    A stored password is sealed to your Windows account.
)"
#else
                                                      R"(    A stored password is kept in the desktop's keyring when one answers (the settings file
    then only names it); ZENTREL_SECRET_SERVICE=off keeps it in the file, which only you may read.
)"
#endif
                                                      R"(
OTHER OPTIONS
    --data-dir DIR            keep the settings file and the communication logs in DIR
                              (also ZENTREL_DATA_DIR)
    --log-level 0..3          communication log: 0 none, 1 sensor exchange, 2 every tracker line,
                              3 also the configuration server's relay lines
    --log-limit MB            largest size of one communication log (default 64); a log that
                              reaches it says so and stops, the session goes on
    --json                    print one JSON document on stdout
    --timeout SECONDS         give up after this long (default 180); exit code 3
    --rescan N                when the sensor is not found, search N more times (default 0:
                              end at once, exit code 2)
    --quiet                   no progress on stderr
    --history-limit N         snapshots kept per sensor in the settings history (default 100;
                              0: keep none); also ZENTREL_HISTORY_LIMIT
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
    change-password (--new-file FILE | --new N) [--old-file FILE | --old N] [--factory]
                              change the password (old: default the sensor password);
                              --factory: the old one is the factory password
    log (--hours N | --days N) [--output FILE] [--raw FILE] [--csv FILE [--csv-format ru]]
        [--report FILE.csv [--table FILE.csv|sensor] [--min-volume L] [--window N]]
                              download the log; without a file the measurements file is written
                              under its proposed name in the current folder. The CSV has the
                              header time_utc,sensor_time,value and ISO 8601 UTC times; with
                              --csv-format ru it is what a spreadsheet with Russian settings
                              opens directly: semicolons, times as dd.mm.yyyy hh:mm:ss under
                              the title Время (UTC); Windows-1251
    backup [--out FILE]       save the sensor's settings (and a fuel sensor's table) as a snapshot;
                              default file: ID-YYYYMMDD-HHMMSS.json in the current folder
    history                   list the stored snapshots of the sensor (--sensor ID, default the
                              settings file's) and the settings each changed; no connection
    diff A.json B.json        the settings that differ between two snapshots (A may be a
                              profile: only its settings), writable ones first; no connection
    diff FILE.json            the same between a snapshot or profile and the connected sensor
    restore FILE.json [--dry-run] [--yes]
                              write the writable settings that differ (work mode, calibration
                              levels, a tilt sensor's times), each after the question the window
                              asks (--yes answers it), then read back and compare again
    make-profile SNAPSHOT.json --keep NAME,... --out PROFILE.json
                              a profile of the chosen settings (WM: a fuel sensor's four
                              work-mode settings)
    fleet JOBS.csv --out DIR [--parallel N] ... OPERATION [its options]
                              run OPERATION for every row of a jobs file through the
                              configuration server (see zentrel-cli fleet --help)
    fleet-merge [--out DIR] DIR...
                              join the summaries of a fleet's shards

OUTPUT
    Values are shown as the main window shows them: NAME TEXT # description, one a line.
    With --json, read, readings, set-mode, calibrate, set-times, set-horizon, check-password,
    change-password, send and table print one object:
      "tracker"   model, board, software (version), kind, dialect ("GATC" or "C"), station
      "answer"    code (the sensor's answer code, e.g. "AGA"; null when unknown), refused
                  (true when the sensor refused), refusal_flag (1 refused, 0 accepted, -1 no
                  known code), text (the answer as received)
      "values"    one entry per value the sensor sent (table: all 100 points), each with
        index         the parameter's number in the sensor's parameter list
        name          its short name ("UT", "VB", "wm_alg", ...)
        type          1 integer, 2 real, 0 text, 3 password
        text          the value as the window shows it ("3.61", "с тарировкой", "4096";
                      "****" for a password, "нд" for a table point the sensor did not send)
        value         the number, for types 1 and 2 (wm_alg "с тарировкой": 1); null for
                      text, passwords and values not sent
        description   what the parameter is (Russian)

    poll prints one object a read: poll (its number), level (text), value, changed.
    log prints tracker, validity (0 not read, 1 not valid, 2 refused, 3 partly valid, 4 valid),
    blocks, entries and files (the files written, by kind: measurements, raw, csv, report);
    with --report also fuel: refuels, drains (how many) and consumed.
    ports prints "ports": path, tracker (true for 0483:5740), vendor_id, product_id,
    manufacturer, product, serial.

EXIT STATUS
    0   done
    1   the sensor refused the command, or the log is not fully valid; diff and restore: settings
        differ (or still differ), a write was refused or not confirmed
    2   the link ended with a reason (printed on stderr), e.g. "Датчик не найден": no sensor
        with this ID answered the search
    3   time-out
    64  usage error

EXAMPLES
    zentrel-cli --demo read
    zentrel-cli --port /dev/ttyACM0 --sensor E123456 read --json
    zentrel-cli --port /dev/ttyACM0 --sensor EU123456 --rescan 2 set-times --on 10 --off 60
    ZENTREL_SENSOR_PASSWORD=4711 zentrel-cli --port /dev/ttyACM0 --sensor E123456 table
    zentrel-cli --port /dev/ttyACM0 --sensor E123456 --sensor-password-file sensor.pwd \
                change-password --new-file -
    zentrel-cli --server cfg.example.net:5455 --tracker-id 12345 --tracker-password-file tracker.pwd \
                --sensor E123456 log --days 30 --output fuel.txt --raw fuel.raw
    zentrel-cli --port /dev/ttyACM0 --sensor E123456 tank-calibrate --portion 20 --tank 400 \
                --export csv:tank.csv --export wialon:tank.wlp
)") + TankUsageText() + FuelUsageText();
  return text.c_str();
}

}  // namespace zentrel::cli
