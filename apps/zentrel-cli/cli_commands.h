#pragma once
// zentrel-cli's commands: each connects, does its work through the state machine's operations,
// prints its result on stdout and returns the exit code.
#include <string>

#include "apps/zentrel-cli/cli_options.h"

namespace zentrel::cli {

int RunCommand(const Options& options);

}  // namespace zentrel::cli
