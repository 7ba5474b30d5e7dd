// zentrel-cli: the headless front end. Drives the same sensor state machine as the GUI on the
// same message loop, for scripts, fleets and support sessions over SSH.
#include <clocale>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "apps/zentrel-cli/cli_commands.h"
#include "apps/zentrel-cli/cli_completion.h"
#include "apps/zentrel-cli/cli_fleet.h"
#include "apps/zentrel-cli/cli_man_page.h"
#include "apps/zentrel-cli/cli_options.h"
#include "apps/zentrel-cli/cli_session.h"
#include "fleet/fleet_job.h"
#include "foundation/wide_text.h"

namespace {

// The options the build and the shell completion use, not for people: the manual page, the
// completion script, the sensor IDs of the settings history.
std::optional<int> RunMaintenanceOption(const std::vector<std::string>& args) {
  if (args.empty()) return std::nullopt;
  if (args[0] == "--complete-sensors") return zentrel::cli::PrintHistorySensors(args);
  if (args.size() != 1) return std::nullopt;
  if (args[0] == "--man")
    std::fputs(zentrel::cli::ManPage(ZENTREL_VERSION).c_str(), stdout);
  else if (args[0] == "--completion-script")
    std::fputs(zentrel::cli::BashCompletionScript().c_str(), stdout);
  else
    return std::nullopt;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  zentrel::UseUtf8Console();
  const std::vector<std::string> all = zentrel::ProgramArguments(argc, argv);  // UTF-8 everywhere
  std::vector<std::string> args(all.begin() + 1, all.end());
  if (!args.empty() && args[0] == zentrel::fleet::kFleetJobCommand) return zentrel::cli::RunFleetJob(args);
  if (auto code = RunMaintenanceOption(args)) return *code;
  zentrel::cli::ParseResult parsed = zentrel::cli::ParseArguments(args);
  if (auto help = zentrel::cli::HelpAsked(parsed.options); help && parsed.error.empty()) {
    std::fputs(help->c_str(), stdout);
    return 0;
  }
  if (parsed.options.version) {
    std::printf("zentrel-cli %s\n", ZENTREL_VERSION);
    return 0;
  }
  if (!parsed.error.empty()) {
    // A command's own page answers a mistake in its options.
    const std::string word =
        parsed.options.command == zentrel::cli::Command::Help ? "" : parsed.options.commandWord;
    std::fprintf(stderr, "zentrel-cli: %s\nTry 'zentrel-cli %s--help'.\n", parsed.error.c_str(),
                 word.empty() ? "" : (word + " ").c_str());
    return zentrel::cli::kExitUsage;
  }
  if (parsed.options.passwordOnCommandLine) {
    std::fputs("zentrel-cli: a password given as an argument can be read by every user of this computer "
               "(ps); give it through ZENTREL_TRACKER_PASSWORD, ZENTREL_SENSOR_PASSWORD or a -file "
               "option instead (see --help)\n",
               stderr);
  }
  return zentrel::cli::RunCommand(parsed.options);
}
