/*
 * Turns the command-line words into Options in one left-to-right pass. Run sends words starting
 * with "--" to Option, the first bare word to CommandWord, and later bare words to the command's
 * single positional slot or its file list. A password read from a file or the environment is fed
 * back through Option with secret_ set, so it passes the same checks as one given as an argument.
 * After the pass, environment passwords fill any still missing, then Validate checks the chosen
 * connection, the command's needs, and that every option given belongs to the command. Only the
 * first failure is kept in result_.error, and it stops the pass.
 */
#include "apps/zentrel-cli/cli_options.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "apps/zentrel-cli/cli_pages.h"
#include "foundation/file.h"
#include "foundation/number_text.h"
#include "foundation/text_codec.h"
#include "sensor_control/settings.h"

namespace zentrel::cli {
namespace {

// The table is built once on first use. The words check-profile and apply-profile share Command
// values with diff and restore; commandWord keeps the typed word, which help and
// CheckOptionsOfCommand pass to FindPage.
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
      {"help", Command::Help},
  };
  return commands;
}

// Options whose value is a password: given as arguments they are visible to every local user.
constexpr const char* kSecretOptions[] = {"--tracker-password", "--sensor-password", "--new", "--old"};

// Only an exact match counts. It sets passwordOnCommandLine, whether or not the value that follows
// is then accepted.
bool IsSecretOption(const std::string& arg) {
  return std::any_of(std::begin(kSecretOptions), std::end(kSecretOptions), [&](const char* o) { return arg == o; });
}

// Every bare word after the command goes into Options::files for these commands; CheckCommand then
// checks how many there are.
bool TakesFiles(Command command) {
  return command == Command::Diff || command == Command::Restore || command == Command::MakeProfile;
}

// Accepts 1 to 10 digits whose value fits in 32 bits. "4294967296" has ten digits but fails the
// bound, while "" and "+5" fail the digit check.
bool AllDigits(const std::string& text) {
  if (text.empty() || text.size() > 10) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  uint64_t value = 0;
  return ParseInteger(text, value) && value <= UINT32_MAX;
}

// Two names of one file: the same file when both exist (links, "./x"), else the same absolute
// path. An output written over an input destroys what the user asked to read.
bool SameFile(const std::string& a, const std::string& b) {
  // equivalent reports an error when either file does not exist. The code then compares the weakly
  // canonical absolute paths, so an output not yet created still matches its input: "./in.csv" and
  // "in.csv" compare equal. If absolute or canonical fails, the two names count as different
  // files.
  std::error_code ec;
  const std::filesystem::path pa = FsPath(a), pb = FsPath(b);
  if (std::filesystem::equivalent(pa, pb, ec) && !ec) return true;
  const auto ca = std::filesystem::weakly_canonical(std::filesystem::absolute(pa, ec), ec);
  if (ec) return false;
  const auto cb = std::filesystem::weakly_canonical(std::filesystem::absolute(pb, ec), ec);
  return !ec && ca == cb;
}

// Used once per argument list: ParseArguments builds a parser, calls Run, and returns the result.
class Parser {
public:
  Parser(const std::vector<std::string>& args, const SecretSources& sources) : args_(args), sources_(sources) {}

  ParseResult Run() {
    // The loop ends at the first error that Fail records.
    while (i_ < args_.size() && result_.error.empty()) {
      const std::string& arg = args_[i_++];
      // A bare "--" is skipped, but option parsing carries on, so a later "--x" is still read as
      // an option.
      if (arg == "--") continue;
      if (arg.rfind("--", 0) == 0) {
        if (IsSecretOption(arg)) o().passwordOnCommandLine = true;
        given_.push_back(arg);
        Option(arg);
      } else if (o().command == Command::None) {
        CommandWord(arg);
        if (o().command == Command::Fleet || o().command == Command::FleetMerge) {
          // fleet and fleet-merge keep every remaining word unparsed in rest, and the loop ends.
          // Validate returns early for these two commands.
          o().rest.assign(args_.begin() + static_cast<std::ptrdiff_t>(i_), args_.end());
          break;
        }
      } else if (o().command == Command::Help && o().helpTopic.empty()) {
        o().helpTopic = arg;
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
    // The environment is read only after all arguments, and only fills a password still unset, so
    // an argument or a file option takes precedence over the variable.
    if (result_.error.empty()) SecretsFromEnvironment();
    if (result_.error.empty()) Validate();
    return result_;
  }

private:
  Options& o() { return result_.options; }
  // Later failures are dropped. A message raised while a file or environment value is being
  // handled gets its source appended, e.g. "(from VAR)".
  void Fail(std::string message) {
    if (!secretSource_.empty()) message += " (" + secretSource_ + ")";
    if (result_.error.empty()) result_.error = std::move(message);
  }

  // A pending secret_ is used once in place of the next argument; this is how SecretFrom passes a
  // file's or variable's text to an option. Running out of arguments fails with "needs a value".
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
    if (!ParseInteger(text, value) || value < lo || value > hi) {
      Fail(name + " takes a number from " + std::to_string(lo) + " to " + std::to_string(hi));
      return;
    }
    out = value;
  }
  // A comma-separated list; empty names are left out.
  void Names(const std::string& name, std::vector<std::string>& out) {
    // "a,,b," gives {a, b}, while "," gives nothing and fails. Items are appended, so a repeated
    // --keep adds to the list.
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
  // The digits are stored as text, so a leading zero as in "007" is kept.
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
    // The check runs on the CP1251 form of the text, which is the settings file's rule. The value
    // stored is the text as given.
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
    // An empty optional means the source had no value, and nothing happens. The source is cleared
    // after Option, so later messages are not tagged with it. The transient flags record that the
    // value came from a file or the environment; --old sets none.
    if (!text) return;
    secret_ = std::move(text);
    secretSource_ = std::move(source);
    Option(option);
    secretSource_.clear();
    if (option == "--tracker-password") o().trackerPasswordTransient = true;
    else if (option == "--sensor-password") o().sensorPasswordTransient = true;
    else if (option == "--new") o().newPasswordTransient = true;
  }

  // "-" means standard input, and only one option may use it. A read error from readFile is
  // reported with the file option's name in front.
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

  // Only the tracker and sensor passwords have environment variables; --new and --old do not.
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
    // Flags set a field. Options with a value take the next argument through the helpers, and a
    // repeat overwrites the earlier value, except --keep, which appends. Anything not matched here
    // is tried as a tank or fuel option.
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
      // historyLimit keeps its earlier value unless the number is accepted.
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
      // !(value > 0) also rejects a NaN. timeoutGiven stops tank-calibrate from replacing the
      // value with its default.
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
      // The work mode is kept as decimal text of the parsed number, so "--wm 007" is stored as
      // "7".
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
      // Any value other than "standard" or "ru" is refused; only "ru" sets russianCsv.
      o().russianCsv = form == "ru";
    }
    else if (arg == "--tracker-password-file") SecretFile(arg, "--tracker-password");
    else if (arg == "--sensor-password-file") SecretFile(arg, "--sensor-password");
    else if (arg == "--new-file") SecretFile(arg, "--new");
    else if (arg == "--old-file") SecretFile(arg, "--old");
    else TankOption(arg);
  }

  // Both option sets are tried in turn. For --rise and --settle, which both sets accept, the order
  // decides who takes the value: the fuel options come first for fuel-report and log, and the tank
  // options first for every other command.
  void TankOption(const std::string& arg) {
    std::string error;
    auto value = [&](std::string& out) { return Value(arg, out); };
    // --rise and --settle name the calibration's rule and the report's times alike: a report's
    // command takes them as its own.
    const bool report = o().command == Command::FuelReport || o().command == Command::Log;
    const bool taken = report ? ParseFuelOption(arg, value, o().fuel, error) || ParseTankOption(arg, value, o().tank, error)
                              : ParseTankOption(arg, value, o().tank, error) || ParseFuelOption(arg, value, o().fuel, error);
    // An option neither parser takes is unknown. An option a parser took but whose value it
    // rejected reports that parser's error instead.
    if (!taken) return Fail("unknown option: " + arg);
    if (!error.empty()) Fail(error);
  }

  void CommandWord(const std::string& word) {
    auto it = Commands().find(word);
    if (it == Commands().end()) return Fail("unknown command: " + word);
    o().command = it->second;
    o().commandWord = word;
  }

  // Each command takes the options its page lists and the shared ones; another command's option
  // would otherwise be taken and silently do nothing.
  void CheckOptionsOfCommand() {
    // A command word with no page skips the check. Otherwise the first given option that is
    // neither on the page nor shared fails, in command-line order.
    const CommandPage* page = FindPage(o().commandWord);
    if (!page) return;
    for (const std::string& option : given_) {
      if (!FindOption(*page, option) && !FindSharedOption(option))
        return Fail(option + " is not an option of " + o().commandWord);
    }
  }

  void Validate() {
    // --help and --version skip every check, so help still prints for a line that would otherwise
    // be refused.
    if (o().help || o().version) return;
    // At most one way to reach the sensor may be chosen; choosing none is not refused here.
    int paths = (o().port ? 1 : 0) + (o().server ? 1 : 0) + (o().demo ? 1 : 0);
    if (paths > 1) return Fail("choose one of --port, --server and --demo");
    if (o().command == Command::None) return Fail("no command given");
    if (o().command == Command::Help) {
      if (!o().helpTopic.empty() && !FindPage(o().helpTopic))
        Fail("unknown command: " + o().helpTopic + "; the commands are " + CommandWordList());
      return;
    }
    if (o().command == Command::Fleet || o().command == Command::FleetMerge) return;
    CheckCommand();
    // After the command's own checks, whose messages say more about an option it does not take.
    CheckOptionsOfCommand();
  }

  void CheckCommand() {
    switch (o().command) {
      case Command::Send:
        if (o().sendText.empty()) Fail("send needs the command text");
        break;
      case Command::SetMode: {
        bool fuel = o().algorithm || o().range || o().smoothing || o().thermal;
        // fuel is true when any of the four fuel fields is given. Either --wm alone or all four
        // fields are accepted. For example, "--wm 3 --range 1" fails with the "either" message,
        // and "--range 1" alone fails with the "together" message.
        if (fuel == o().workMode.has_value()) Fail("set-mode takes either --wm N or the fuel-sensor fields");
        else if (fuel && !(o().algorithm && o().range && o().smoothing && o().thermal))
          Fail("set-mode needs --algorithm, --range, --smoothing and --thermal together");
        break;
      }
      case Command::Calibrate: {
        // --low and --high together count as one way, so "--empty --low 1" counts two ways and is
        // refused.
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
        // Exactly one of --hours and --days is required.
        if (o().hours.has_value() == o().days.has_value()) Fail("log needs --hours N or --days N");
        else if (o().russianCsv && !o().csv) Fail("--csv-format needs --csv FILE");
        else if (o().fuel.AnyReportOption() && !o().fuel.report && !o().fuel.html)
          Fail("--table and the report's parameters of a log are for its report: give --report FILE.csv or --html FILE.html");
        else if (o().fuel.utcOffsetSeconds)
          Fail("--tz is for fuel-report's platform CSV: a downloaded log has its own times");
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
        // Each export file is compared with the input. Only the first clash is reported, because
        // Fail keeps the first error.
        for (const auto& [format, file] : o().tank.exports)
          if (SameFile(file, o().tank.input)) Fail("--export " + file + " would overwrite the table it converts");
        if (o().tank.certificate && SameFile(*o().tank.certificate, o().tank.input))
          Fail("--certificate " + *o().tank.certificate + " would overwrite the session");
        break;
      case Command::FuelReport:
        if (o().fuel.input.empty()) Fail("fuel-report needs a saved log (LOG)");
        else if (o().fuel.table == kSensorTable) Fail("fuel-report reads no sensor: --table takes a table file");
        else if (o().fuel.report && SameFile(*o().fuel.report, o().fuel.input))
          Fail("--report " + *o().fuel.report + " would overwrite the log it reports");
        else if (o().fuel.report && o().fuel.table && SameFile(*o().fuel.report, *o().fuel.table))
          Fail("--report " + *o().fuel.report + " would overwrite the table");
        break;
      default:
        break;
    }
  }

  // A reference to the caller's vector, which must outlive the parser.
  const std::vector<std::string>& args_;
  const SecretSources& sources_;
  std::optional<std::string> secret_;  // the value the next option takes instead of an argument
  std::string secretSource_;           // where that value came from, for messages
  std::vector<std::string> given_;     // the options on the command line, in order
  bool stdinTaken_ = false;
  // The index of the next word. Run and Value share it, so an option's value is consumed before
  // the loop sees it.
  size_t i_ = 0;
  ParseResult result_;
};

}  // namespace

// The parser is a temporary, so the args and sources it refers to only need to last for this call.
ParseResult ParseArguments(const std::vector<std::string>& args, const SecretSources& sources) {
  return Parser(args, sources).Run();
}

std::optional<std::string> HelpAsked(const Options& options) {
  // fleet's words are left unparsed in rest, so a --help or -h among them is looked for here.
  const bool fleetHelp = (options.command == Command::Fleet || options.command == Command::FleetMerge) &&
                         std::any_of(options.rest.begin(), options.rest.end(), [](const std::string& word) {
                           return word == "--help" || word == "-h";
                         });
  // The help command uses its topic, which may be empty. --help uses the typed command word. A
  // topic with no page, including an empty one, falls back to the overview.
  const std::string topic = options.command == Command::Help ? options.helpTopic
                            : options.help || fleetHelp      ? options.commandWord
                                                             : "";
  if (options.command != Command::Help && !options.help && !fleetHelp) return std::nullopt;
  const CommandPage* page = FindPage(topic);
  return page ? PageText(*page, topic) : OverviewText();
}

const char* UsageText() {
  // Built once on first call. The returned pointer stays valid for the rest of the program because
  // the string is static.
  static const std::string text = OverviewText();
  return text.c_str();
}

}  // namespace zentrel::cli
