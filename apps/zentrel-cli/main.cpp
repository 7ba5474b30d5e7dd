// zentrel-cli: the headless front end. Drives the same sensor state machine as the GUI on the
// same message loop, for scripts, fleets and support sessions over SSH.
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "apps/zentrel-cli/cli_commands.h"
#include "apps/zentrel-cli/cli_options.h"
#include "apps/zentrel-cli/cli_session.h"
#include "foundation/wide_text.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  zentrel::UseUtf8Console();
  const std::vector<std::string> all = zentrel::ProgramArguments(argc, argv);  // UTF-8 everywhere
  std::vector<std::string> args(all.begin() + 1, all.end());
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
  return zentrel::cli::RunCommand(parsed.options);
}
