#pragma once
// The help pages of zentrel-cli's commands: one record per command, written beside the parser of
// its options. The parser refuses an option its command's page does not list, and the overview,
// the command pages, the manual page and the shell completion are all made from these records.
#include <string>
#include <string_view>
#include <vector>

namespace zentrel::cli {

// What an option's value is, for the page's placeholder and for completing it in a shell.
enum class ValueKind {
  None,    // a switch: takes no value
  Text,    // anything the user types
  File,    // a file name
  Folder,  // a folder name
  Port,    // a serial port
  Sensor,  // a sensor ID
  Export,  // FORMAT:FILE
  Choice,  // one of OptionDoc::choices
};

struct OptionDoc {
  std::string name;   // "--portion"
  std::string value;  // the placeholder shown after the name ("L"); empty for a switch
  std::string text;   // what it does, with its default
  ValueKind kind = ValueKind::None;
  std::vector<std::string> choices;  // ValueKind::Choice
};

enum class CommandGroup { Sensor, LogAndReport, Tank, History, Fleet, Offline };

// What the words after the command that are no options are.
enum class ArgumentKind { None, Text, Files, Folders };

struct CommandPage {
  std::string name;
  std::vector<std::string> aliases;  // other words for the same command
  CommandGroup group = CommandGroup::Sensor;
  std::string summary;      // one line for the overview
  std::string synopsis;     // the words after "zentrel-cli COMMAND"
  std::string description;  // what it does, a paragraph; lines end with '\n'
  ArgumentKind arguments = ArgumentKind::None;
  std::vector<OptionDoc> options;     // its own options
  std::vector<std::string> shared;    // the shared options it uses (see the overview)
  std::vector<std::string> examples;  // whole command lines, starting with zentrel-cli
  std::string exitStatus;             // lines "CODE  meaning\n"
};

// The shared options (connection, identity, passwords, output, others), in the overview's order;
// every command accepts them.
struct SharedOptionGroup {
  std::string title;
  std::vector<OptionDoc> options;
  std::string note;  // after the options, when there is something they share
};
const std::vector<SharedOptionGroup>& SharedOptionGroups();
const OptionDoc* FindSharedOption(std::string_view name);

// Every command's page, in the overview's order; each group's pages are written beside its parser.
const std::vector<CommandPage>& CommandPages();
// The page of a command word or alias, or nullptr.
const CommandPage* FindPage(std::string_view word);
const OptionDoc* FindOption(const CommandPage& page, std::string_view name);
// Every command word and alias, for messages.
std::string CommandWordList();

// The groups of pages, each kept beside its commands' parser.
std::vector<CommandPage> SensorPages();   // cli_sensor_pages.cpp
std::vector<CommandPage> LogPages();      // cli_fuel_pages.cpp
std::vector<CommandPage> TankPages();     // cli_tank_pages.cpp
std::vector<CommandPage> HistoryPages();  // cli_history_pages.cpp
std::vector<CommandPage> FleetPages();    // cli_fleet_pages.cpp
// The options of a table export (tank-calibrate, table, convert-table).
std::vector<OptionDoc> ExportOptionDocs();
// The options of a fuel report (fuel-report, log).
std::vector<OptionDoc> ReportOptionDocs();

// The shared-option sets the pages name.
std::vector<std::string> SessionSharedOptions();  // a command that talks to a sensor
std::vector<std::string> OfflineSharedOptions();  // a command that reads only files

// The exit status of a command that talks to a sensor: what 1 means, and lines for its own codes.
std::string SessionExitStatus(const std::string& one = "the sensor refused the command",
                              const std::string& extraLines = "");

// Texts for the user.
std::string OverviewText();
// The page under the word it was asked for (an alias shows itself in the usage line).
std::string PageText(const CommandPage& page, const std::string& word = "");

}  // namespace zentrel::cli
