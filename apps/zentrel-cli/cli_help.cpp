// The overview (zentrel-cli --help), the shared options and one command's page as text.
#include <algorithm>
#include <sstream>

#include "apps/zentrel-cli/cli_help_text.h"
#include "apps/zentrel-cli/cli_pages.h"

namespace zentrel::cli {
namespace {

// Builds one OptionDoc in field order name, value placeholder, text, kind, choices. An empty value
// marks an option that takes no argument, so OptionText prints the name alone.
OptionDoc Doc(std::string name, std::string value, std::string text, ValueKind kind = ValueKind::None,
              std::vector<std::string> choices = {}) {
  return {std::move(name), std::move(value), std::move(text), kind, std::move(choices)};
}

// Where a password comes from, and where one typed as an argument is kept.
const char* const kPasswordNote =
    "A file or argument goes before the environment, and both before the settings file. Only a password "
    "given "
    "as an argument is written into the settings file; "
#ifdef _WIN32
    "a stored password is sealed to your Windows account.";
#else
    "a stored one is kept in the desktop's keyring when one answers (ZENTREL_SECRET_SERVICE=off keeps it in "
    "the "
    "file, which only you may read).";
#endif

// Each group is a title, its options and a note wrapped below them ("" prints no note). The order
// here is the order of the SHARED OPTIONS section and the order FindSharedOption searches. Kind
// and choices say what a value is; --log-level is the only option limited to fixed choices.
std::vector<SharedOptionGroup> MakeSharedOptionGroups() {
  return {
      {"CONNECTION (one of; default: the mode of the settings file)",
       {Doc("--port", "DEV[:BAUD]",
            "the tracker's serial port, e.g. /dev/ttyACM0 or /dev/ttyACM0:115200; default: the detected "
            "tracker "
            "port (USB 0483:5740)",
            ValueKind::Port),
        Doc("--server", "HOST[:PORT]",
            "the configuration server (port 5455 when not given), with --tracker-id", ValueKind::Text),
        Doc("--tracker-id", "N", "the tracker's ID at the configuration server", ValueKind::Text),
        Doc("--demo", "", "the built-in simulated tracker and sensor (no hardware needed)")},
       ""},
      {"IDENTITY (default: the settings file)",
       {Doc("--sensor", "ID",
            "the sensor's ID: E, ET, EL, EU or EH followed by six or more digits, e.g. E123456 (fuel level) "
            "or "
            "EU123456 (tilt angle)",
            ValueKind::Sensor)},
       ""},
      {"PASSWORDS (default: the settings file)",
       {Doc("--tracker-password-file", "FILE",
            "the tracker's password for the configuration server (\"-\": the first line of standard input); "
            "also "
            "ZENTREL_TRACKER_PASSWORD",
            ValueKind::File),
        Doc("--tracker-password", "TEXT",
            "the same as an argument, which every user of this computer can read (ps)", ValueKind::Text),
        Doc("--sensor-password-file", "FILE",
            "the sensor's password, a number (0 = none); also ZENTREL_SENSOR_PASSWORD", ValueKind::File),
        Doc("--sensor-password", "N", "the same as an argument (visible in ps)", ValueKind::Text)},
       kPasswordNote},
      {"OTHER",
       {Doc("--data-dir", "DIR",
            "keep the settings file and the communication logs in DIR (also ZENTREL_DATA_DIR)",
            ValueKind::Folder),
        Doc("--log-level", "0..3",
            "communication log: 0 none, 1 sensor exchange, 2 every tracker line, 3 also the configuration "
            "server's relay lines",
            ValueKind::Choice, {"0", "1", "2", "3"}),
        Doc("--log-limit", "MB",
            "largest size of one communication log (default 64); one that reaches it says so and stops, the "
            "session goes on",
            ValueKind::Text),
        Doc("--json", "", "print one JSON document on stdout"), Doc("--quiet", "", "no progress on stderr"),
        Doc("--timeout", "SECONDS", "give up after this long (default 180); exit code 3", ValueKind::Text),
        Doc("--rescan", "N", "when the sensor is not found, search N more times (default 0)",
            ValueKind::Text),
        Doc("--history-limit", "N",
            "snapshots kept per sensor in the settings history (default 100; 0: keep none); also "
            "ZENTREL_HISTORY_LIMIT",
            ValueKind::Text),
        Doc("--help", "", "this overview; after a command, its page"),
        Doc("--version", "", "the program's version")},
       ""},
  };
}

// Pages are joined in the order of the five page lists. Within a group, CommandList shows them in
// that order, and FindPage returns the first page in it that matches a word.
std::vector<CommandPage> MakeCommandPages() {
  std::vector<CommandPage> pages;
  for (auto part : {SensorPages, LogPages, TankPages, HistoryPages, FleetPages}) {
    std::vector<CommandPage> group = part();
    pages.insert(pages.end(), group.begin(), group.end());
  }
  return pages;
}

// The final "" covers a value outside the enumeration; every named group has a title.
const char* GroupTitle(CommandGroup group) {
  switch (group) {
    case CommandGroup::Sensor:
      return "SENSOR";
    case CommandGroup::LogAndReport:
      return "LOG AND REPORT";
    case CommandGroup::Tank:
      return "TANK";
    case CommandGroup::History:
      return "HISTORY AND PROFILES";
    case CommandGroup::Fleet:
      return "FLEET";
    case CommandGroup::Offline:
      return "OFFLINE TOOLS (no tracker needed)";
  }
  return "";
}

// The order of sections in the command list. A group left out here would have its pages missing
// from the overview, though FindPage would still find them.
constexpr CommandGroup kGroupOrder[] = {CommandGroup::Sensor, CommandGroup::LogAndReport,
                                        CommandGroup::Tank,   CommandGroup::History,
                                        CommandGroup::Fleet,  CommandGroup::Offline};

// Each group scans all pages, so a page is listed under its own group only. A group with no pages
// still prints its title line.
std::string CommandList() {
  std::string text;
  for (CommandGroup group : kGroupOrder) {
    text += std::string(GroupTitle(group)) + "\n";
    for (const CommandPage& page : CommandPages()) {
      if (page.group == group) text += ColumnText(page.name, page.summary);
    }
  }
  return text;
}

// Options print in their group's order. A non-empty note follows as a paragraph wrapped at indent
// 4.
std::string SharedOptionsText() {
  std::string text;
  for (const SharedOptionGroup& group : SharedOptionGroups()) {
    text += group.title + "\n";
    for (const OptionDoc& option : group.options) text += OptionText(option);
    if (!group.note.empty()) text += Wrap(group.note, 4);
  }
  return text;
}

// "CODE  meaning" lines with the meaning wrapped in its column.
std::string ExitStatusText(const std::string& lines) {
  std::string text;
  std::istringstream in(lines);
  std::string line;
  while (std::getline(in, line)) {
    const size_t space = line.find(' ');
    // Worked example: "64  usage error" gives code "64", padding 2 and meaning "usage error",
    // printed as four spaces, "64", two spaces, then the meaning, so meanings start at column 8. A
    // code of four or more characters gets one space. Wrap's first 8 columns are cut off because
    // the code column already fills them, while wrapped lines keep their indent of 8.
    const std::string code = line.substr(0, space);
    const std::string meaning =
        space == std::string::npos ? "" : line.substr(line.find_first_not_of(' ', space));
    text +=
        "    " + code + std::string(code.size() < 4 ? 4 - code.size() : 1, ' ') + Wrap(meaning, 8).substr(8);
  }
  return text;
}

}  // namespace

// Built on the first call and kept for the program's life, so the returned reference and the
// pointers FindSharedOption hands out stay valid.
const std::vector<SharedOptionGroup>& SharedOptionGroups() {
  static const std::vector<SharedOptionGroup> groups = MakeSharedOptionGroups();
  return groups;
}

// Exact match on the option's name only, not its value placeholder; nullptr when no shared option
// has this name.
const OptionDoc* FindSharedOption(std::string_view name) {
  for (const SharedOptionGroup& group : SharedOptionGroups()) {
    for (const OptionDoc& option : group.options) {
      if (option.name == name) return &option;
    }
  }
  return nullptr;
}

// The same once-built static as SharedOptionGroups, so pointers from FindPage and FindOption stay
// valid.
const std::vector<CommandPage>& CommandPages() {
  static const std::vector<CommandPage> pages = MakeCommandPages();
  return pages;
}

// A word matches a page's name or any of its aliases. When two pages share a word, the earlier one
// in CommandPages wins; an unknown word gives nullptr.
const CommandPage* FindPage(std::string_view word) {
  for (const CommandPage& page : CommandPages()) {
    if (page.name == word || std::find(page.aliases.begin(), page.aliases.end(), word) != page.aliases.end())
      return &page;
  }
  return nullptr;
}

// Searches only this page's own options; shared options are found with FindSharedOption.
const OptionDoc* FindOption(const CommandPage& page, std::string_view name) {
  for (const OptionDoc& option : page.options) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

// Each page's name followed by its aliases, all comma-separated in page order. The first entry
// gets no separator because text is still empty then.
std::string CommandWordList() {
  std::string text;
  for (const CommandPage& page : CommandPages()) {
    text += (text.empty() ? "" : ", ") + page.name;
    for (const std::string& alias : page.aliases) text += ", " + alias;
  }
  return text;
}

// Every shared option of MakeSharedOptionGroups except --help and --version, in the same order.
// The two lists are kept by hand, so they agree only as long as both are edited together.
std::vector<std::string> SessionSharedOptions() {
  return {"--port",
          "--server",
          "--tracker-id",
          "--demo",
          "--sensor",
          "--tracker-password-file",
          "--tracker-password",
          "--sensor-password-file",
          "--sensor-password",
          "--data-dir",
          "--log-level",
          "--log-limit",
          "--json",
          "--quiet",
          "--timeout",
          "--rescan",
          "--history-limit"};
}

// Only the output options; an offline command takes no connection, identity or password option.
std::vector<std::string> OfflineSharedOptions() { return {"--json", "--quiet"}; }

// Lines in the "CODE  meaning" form that ExitStatusText lays out. `one` is the meaning of code 1,
// and `extraLines`, each ending in '\n', go between code 3 and code 64 (e.g. "5   partly
// written\n").
std::string SessionExitStatus(const std::string& one, const std::string& extraLines) {
  return "0   done\n1   " + one +
         "\n"
         "2   the link ended with a reason (on stderr), e.g. \"Датчик не найден\": no sensor with this ID "
         "answered\n"
         "3   time-out\n" +
         extraLines + "64  usage error\n";
}

// The command list and shared options are generated from the page and group tables, so a new page
// or option appears here without editing this text. The exit status summary and the examples are
// fixed.
std::string OverviewText() {
  return "Usage: zentrel-cli [SHARED OPTIONS] COMMAND [ARGUMENTS] [OPTIONS]\n"
         "       zentrel-cli help COMMAND   its page (also: zentrel-cli COMMAND --help)\n"
         "Read, configure and download Zentrel BLE sensors through a Kyrrel tracker.\n\n" +
         CommandList() + "\nSHARED OPTIONS (any command; each page names those it uses)\n" +
         SharedOptionsText() + "\nEXIT STATUS\n" +
         Wrap(
             "0 done; 1 refused, not fully valid or differs; 2 the link ended (e.g. \"Датчик не найден\"); "
             "3 time-out; 4 interrupted; 5 partly written; 64 usage error. Each page gives its own.",
             4) +
         "\nEXAMPLES\n"
         "    zentrel-cli --demo read\n"
         "    zentrel-cli --port /dev/ttyACM0 --sensor E123456 read --json\n"
         "    zentrel-cli help fuel-report\n";
}

// `word` is what the user typed, so a page reached by an alias shows that alias in its usage line;
// an empty word shows the page's name.
std::string PageText(const CommandPage& page, const std::string& word) {
  const std::string& shown = word.empty() ? page.name : word;
  // Hanging keeps the first usage line at the margin and indents its continuations by 8.
  std::string text = Hanging("Usage: zentrel-cli [SHARED OPTIONS] " + shown + " " + page.synopsis, 8);
  text += Wrap(page.summary, 0) + "\n" + Wrap(page.description, 4);
  if (!page.options.empty()) {
    text += "\nOPTIONS\n";
    for (const OptionDoc& option : page.options) text += OptionText(option);
  }
  text += "\nSHARED OPTIONS (see zentrel-cli --help)\n";
  // Shared options are listed by name only, or "none" when the page uses none.
  text += Wrap(page.shared.empty() ? std::string("none") : Joined(page.shared, " "), 4);
  if (!page.aliases.empty())
    text += "\nALSO CALLED\n" + Wrap(Joined(page.aliases, ", ") + " (same as " + page.name + ")", 4);
  // Each example is broken with " \" where it would pass 80 columns.
  text += "\nEXIT STATUS\n" + ExitStatusText(page.exitStatus) + "\nEXAMPLES\n";
  for (const std::string& example : page.examples) text += CommandLineText(example, 4);
  return text;
}

}  // namespace zentrel::cli
