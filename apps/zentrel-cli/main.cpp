// zentrel-cli: the headless front end. Drives the same sensor state machine as the GUI on the
// same message loop, for scripts, fleets and support sessions over SSH.
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "apps/zentrel-cli/cli_commands.h"
#include "apps/zentrel-cli/cli_options.h"
#include "apps/zentrel-cli/cli_session.h"
#include "apps/zentrel-cli/fleet_job.h"
#include "foundation/wide_text.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  zentrel::UseUtf8Console();
  const std::vector<std::string> all = zentrel::ProgramArguments(argc, argv);  // UTF-8 everywhere
  std::vector<std::string> args(all.begin() + 1, all.end());
  if (!args.empty() && args[0] == zentrel::cli::kFleetJobCommand) return zentrel::cli::RunFleetJob(args);
  zentrel::cli::ParseResult parsed = zentrel::cli::ParseArguments(args);
  if (parsed.options.help) {
    std::fputs(zentrel::cli::UsageText(), stdout);
    return 0;
  }
  if (parsed.options.version) {
    std::printf("zentrel-cli %s\n", ZENTREL_VERSION);
    return 0;
  }
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "zentrel-cli: %s\nTry 'zentrel-cli --help'.\n", parsed.error.c_str());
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
