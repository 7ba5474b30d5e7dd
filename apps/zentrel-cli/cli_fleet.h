#pragma once
// The fleet's commands: "fleet" runs many sessions through the configuration server (the work is
// fleet/'s), "fleet-merge" joins the summaries of shards, and "fleet-job" is one job of a run in its
// own process. These parse, fill in what the fleet needs and print.
#include <string>
#include <vector>

#include "apps/zentrel-cli/cli_options.h"
#include "fleet/fleet_verdict.h"

namespace zentrel::cli {

int RunFleet(const Options& global);
int RunFleetMerge(const Options& global);
// args[0] is fleet::kFleetJobCommand. Returns the exit code the single command would have.
int RunFleetJob(const std::vector<std::string>& args);
// What each of the single command's exit codes means to a fleet's verdict.
fleet::CommandEnd CommandEndOf(int exitCode);

}  // namespace zentrel::cli
