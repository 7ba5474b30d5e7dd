#pragma once
// Command-line options of zentrel-cli: parsed into one record; the parser never exits the
// process, so it can be tested.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apps/zentrel-cli/cli_fuel_options.h"
#include "apps/zentrel-cli/cli_secrets.h"
#include "apps/zentrel-cli/cli_tank_options.h"

namespace zentrel::cli {

enum class Command {
  None,
  Ports,
  Read,
  Readings,
  Poll,
  Table,
  Send,
  SetMode,
  Calibrate,
  SetTimes,
  SetHorizon,
  CheckPassword,
  ChangePassword,
  Log,
  Backup,      // the settings history's commands (cli_history.cpp)
  History,
  Diff,
  Restore,
  MakeProfile,
  Fleet,       // the rest of the command line is the fleet run's (see fleet_options.h)
  FleetMerge,
  TankCalibrate,
  ConvertTable,  // no sensor: a saved table converted
  FuelReport,    // no tracker: a saved measurements file reported
  Help,          // a command's page, or the overview
};

struct Options {
  // Connection: at most one of port, server, demo; none means the settings file's mode.
  std::optional<std::string> port;    // DEV[:BAUD]
  std::optional<std::string> server;  // HOST:PORT
  bool demo = false;
  std::optional<uint32_t> trackerId;
  std::optional<std::string> trackerPassword;
  std::optional<std::string> sensorId;
  std::optional<std::string> sensorPassword;
  // A password was given as an argument, where every local user can read it.
  bool passwordOnCommandLine = false;
  // Passwords that came from the environment or a file (or standard input): used for this run
  // only, never written into the settings file. One typed as an argument is kept there, as the
  // GUI keeps what is typed into its fields.
  bool trackerPasswordTransient = false;
  bool sensorPasswordTransient = false;
  bool newPasswordTransient = false;
  std::optional<std::string> dataDir;
  std::optional<int> logLevel;
  std::optional<uint32_t> logLimitMb;  // size limit of a communication log
  bool json = false;
  bool quiet = false;
  double timeoutSeconds = 180;
  int rescans = 0;  // further searches when the sensor is not found
  bool help = false;
  bool version = false;
  std::string helpTopic;  // the command named after "help"

  Command command = Command::None;
  std::string commandWord;  // as typed: an alias names its own page
  std::string sendText;
  int pollCount = 3;
  // set-mode
  std::optional<int> algorithm, range, smoothing, thermal;
  std::optional<std::string> workMode;
  // calibrate
  bool calibrateEmpty = false, calibrateFull = false;
  std::optional<int32_t> calibrateLow, calibrateHigh;
  // set-times
  std::optional<int32_t> timeOn, timeOff;
  // change-password
  std::optional<std::string> newPassword;
  std::optional<std::string> oldPassword;
  bool factory = false;
  // log
  std::optional<uint32_t> hours, days;
  std::optional<std::string> output, raw, csv;
  bool russianCsv = false;  // --csv-format ru: semicolons and Russian dates for a Russian spreadsheet
  // backup, history, diff, restore, make-profile
  std::vector<std::string> files;  // the snapshot or profile files named after the command
  std::optional<std::string> out;
  std::vector<std::string> keep;
  bool dryRun = false;
  bool yes = false;  // answers the questions asked before a write
  std::optional<size_t> historyLimit;
  // tank-calibrate, table --export, convert-table
  TankOptions tank;
  // fuel-report
  FuelOptions fuel;
  bool timeoutGiven = false;
  // fleet, fleet-merge: the arguments after the command word, parsed by the fleet code
  std::vector<std::string> rest;
};

struct ParseResult {
  Options options;
  std::string error;  // empty when the arguments were usable
};

// Passwords not given as arguments are taken from the files named by the "-file" options, then
// from the environment; they pass the same checks as arguments.
ParseResult ParseArguments(const std::vector<std::string>& args,
                           const SecretSources& sources = SecretSources::Process());
// The text --help, "help [COMMAND]" or a fleet's --help asks for: the command's page or the
// overview; nullopt when none was asked for.
std::optional<std::string> HelpAsked(const Options& options);
// The overview: the commands in groups and the shared options (each command's page: cli_pages.h).
const char* UsageText();

}  // namespace zentrel::cli
