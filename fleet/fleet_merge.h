#pragma once
// fleet-merge: the summaries of a fleet's shards, each run into its own folder, joined into one.
#include <string>
#include <vector>

#include "fleet/fleet_result.h"

namespace zentrel::fleet {

struct MergedFleet {
  std::string error;  // a shard's summary could not be read: which, and why
  std::vector<JobResult> results;  // with the vehicles' sums
  std::vector<std::string> extraColumns;
};

// The summary.csv of each folder, merged as MergeResults does.
MergedFleet MergeShardFolders(const std::vector<std::string>& dirs);

// Writes summary.csv, summary.json and, when a job has a fuel report, the fleet's page into
// outDir, as private as the first shard's summary. What could not be written, or "".
std::string WriteMergedFleet(const MergedFleet& merged, const std::vector<std::string>& dirs, const std::string& outDir);

}  // namespace zentrel::fleet
