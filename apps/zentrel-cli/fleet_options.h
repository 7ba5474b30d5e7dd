#pragma once
// The options of "zentrel-cli [--server HOST[:PORT]] fleet JOBS.csv --out DIR … OPERATION …" and
// of "fleet-merge". The operation and its options are the single command's own and are checked
// by its parser; identity comes from the jobs file, so the identity options are refused here.
#include <optional>
#include <string>
#include <vector>

#include "apps/zentrel-cli/cli_options.h"
#include "fleet/fleet_jobs.h"
#include "fleet/fleet_scheduler.h"

namespace zentrel::cli {

struct FleetOptions {
  std::string jobsFile;
  std::string outDir;
  fleet::FleetPolicy policy;
  fleet::Shard shard;
  bool force = false;
  double onlineWaitSeconds = 60;
  std::optional<double> timeoutSeconds;  // when given after the word fleet
  std::vector<std::string> operation;  // the operation word and its options, as given
  Options operationOptions;            // the same, parsed
  bool help = false;
};

struct FleetParse {
  FleetOptions options;
  std::string error;
};

// global: the options before "fleet"; global.rest the words after it.
FleetParse ParseFleetOptions(const Options& global);

struct MergeOptions {
  std::vector<std::string> dirs;
  std::optional<std::string> outDir;
  bool help = false;
};
struct MergeParse {
  MergeOptions options;
  std::string error;
};
MergeParse ParseMergeOptions(const Options& global);

// The fleet's page as text.
const char* FleetUsageText();
// The operations a fleet runs, as typed after its options.
std::vector<std::string> FleetOperationWords();

}  // namespace zentrel::cli
