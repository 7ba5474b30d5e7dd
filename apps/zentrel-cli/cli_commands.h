#pragma once
// zentrel-cli's commands: each connects, does its work through the state machine's operations,
// prints its result on stdout and returns the exit code.
#include <string>

#include "apps/zentrel-cli/cli_options.h"

namespace zentrel::cli {

int RunCommand(const Options& options);

class CliSession;
// The command's work on a session that is ready (connected), without ending the link.
int RunOnSession(const Options& options, CliSession& session);

}  // namespace zentrel::cli
