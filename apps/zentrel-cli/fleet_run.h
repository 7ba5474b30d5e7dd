#pragma once
// "zentrel-cli fleet": many sessions through the configuration server, each in its own child
// process (fleet_job.h), scheduled by FleetScheduler, with results, resume and summary as in
// fleet_result.h. "fleet-merge" joins the summaries of shards.
#include "apps/zentrel-cli/cli_options.h"

namespace zentrel::cli {

int RunFleet(const Options& global);
int RunFleetMerge(const Options& global);

}  // namespace zentrel::cli
