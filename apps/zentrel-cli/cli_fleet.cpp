/*
 * Runs the fleet and fleet-merge commands: each parses its own options from the global ones, stops
 * early on help or a usage error, and hands the work to the fleet module. RunFleet builds
 * FleetRunSettings from global and fleet options, with the config server worked out only when the
 * run asks for it, and prints a summary after the run. RunFleetMerge merges shard folders,
 * optionally writes the result, and prints JSON or CSV. Exit codes come from the fleet module's
 * per-job results.
 */
#include "apps/zentrel-cli/cli_fleet.h"

#include <cstdio>
#include <map>
#include <optional>

#include "apps/zentrel-cli/cli_fleet_report.h"
#include "apps/zentrel-cli/cli_session.h"
#include "apps/zentrel-cli/fleet_options.h"
#include "fleet/fleet_merge.h"
#include "fleet/fleet_process.h"
#include "fleet/fleet_report_page.h"
#include "fleet/fleet_run.h"
#include "foundation/data_folder.h"
#include "sensor_control/settings.h"

namespace zentrel::cli {
namespace {

// The help text or a usage error ends the command before it starts; nullopt lets it run.
std::optional<int> HelpOrUsageError(bool help, const std::string& error, const char* command) {
  // Help wins over any parse error.
  if (help) {
    std::fputs(FleetUsageText(), stdout);
    return kExitDone;
  }
  if (error.empty()) return std::nullopt;
  std::fprintf(stderr, "zentrel-cli: %s\nTry 'zentrel-cli %s --help'.\n", error.c_str(), command);
  return kExitUsage;
}

std::string ServerOf(const Options& global) {
  if (global.server) {
    std::string server = *global.server;
    // A server without a port gets kConfigServerPort appended, so "host" becomes "host:" followed
    // by that port.
    if (server.find(':') == std::string::npos) server += ":" + std::to_string(kConfigServerPort);
    return server;
  }
  // The settings file is only read: a fleet run never writes it.
  if (global.dataDir) SetDataDirOverride(*global.dataDir);
  InitSettings();
  return ConfigServerAddress(AppSettings());
}

fleet::FleetRunSettings RunSettings(const Options& global, const FleetOptions& f) {
  fleet::FleetRunSettings s;
  s.jobsFile = f.jobsFile;
  s.outDir = f.outDir;
  s.policy = f.policy;
  s.shard = f.shard;
  s.force = f.force;
  s.onlineWaitSeconds = f.onlineWaitSeconds;
  // The fleet's own time-out wins; otherwise the global one is used.
  s.timeoutSeconds = f.timeoutSeconds.value_or(global.timeoutSeconds);
  // Log level and size limit are passed on to every job's command line.
  if (global.logLevel) s.jobOptions.insert(s.jobOptions.end(), {"--log-level", std::to_string(*global.logLevel)});
  if (global.logLimitMb) s.jobOptions.insert(s.jobOptions.end(), {"--log-limit", std::to_string(*global.logLimitMb)});
  s.operation = f.operation;
  s.inputFiles = f.operationOptions.files;
  s.table = f.operationOptions.fuel.table;
  s.report = f.operationOptions.fuel.report;
  s.html = f.operationOptions.fuel.html;
  return s;
}

void PrintRunEnd(const fleet::FleetRunEnd& end, bool json) {
  if (json) {
    const std::string text = fleet::SummaryJson(end.results, end.extraColumns);
    std::fwrite(text.data(), 1, text.size(), stdout);
  } else {
    std::map<std::string, int> counts;
    // The map counts results per status text and keeps the statuses in sorted order.
    for (const auto& r : end.results) ++counts[fleet::StatusText(r.status)];
    std::string line = "fleet: " + std::to_string(end.results.size()) + " jobs:";
    for (const auto& [status, n] : counts) line += " " + std::to_string(n) + " " + status + ",";
    // Replaces the trailing comma with a newline. With no results it replaces the colon instead,
    // giving "fleet: 0 jobs\n".
    line.back() = '\n';
    std::fputs(line.c_str(), stdout);
    std::printf("summary: %s/summary.csv\n", end.outDir.c_str());
    if (end.page) std::printf("page: %s/%s\n", end.outDir.c_str(), fleet::kFleetPageName);
  }
  std::fflush(stdout);
  if (end.stopped) {
    std::fprintf(stderr, "zentrel-cli: stopped; run the same command again to go on with the jobs not done\n");
  }
}

}  // namespace

int RunFleet(const Options& global) {
  FleetParse parsed = ParseFleetOptions(global);
  if (auto code = HelpOrUsageError(parsed.options.help, parsed.error, "fleet")) return *code;
  fleet::FleetRunSettings settings = RunSettings(global, parsed.options);
  // The server is worked out only if the run calls this. It captures global by reference, so it is
  // valid only during this call.
  settings.server = [&global] { return ServerOf(global); };
  FleetStderrReport report(global.quiet, fleet::StderrIsTerminal());
  const fleet::FleetRunEnd end = fleet::RunFleet(settings, report);
  // A run that never started prints no summary and ends with a usage code.
  if (!end.started) return kExitUsage;
  PrintRunEnd(end, global.json);
  // If the results were not written, the exit is 1 whatever the jobs' statuses.
  return end.written ? fleet::FleetExitCode(end.results) : 1;
}

int RunFleetMerge(const Options& global) {
  MergeParse parsed = ParseMergeOptions(global);
  if (auto code = HelpOrUsageError(parsed.options.help, parsed.error, "fleet-merge")) return *code;
  const MergeOptions& m = parsed.options;
  const fleet::MergedFleet merged = fleet::MergeShardFolders(m.dirs);
  if (!merged.error.empty()) {
    std::fprintf(stderr, "zentrel-cli: %s\n", merged.error.c_str());
    return kExitUsage;
  }
  if (m.outDir) {
    // A failed write exits 1, whereas a failed merge above exits with a usage code.
    if (const std::string error = fleet::WriteMergedFleet(merged, m.dirs, *m.outDir); !error.empty()) {
      std::fprintf(stderr, "zentrel-cli: %s\n", error.c_str());
      return 1;
    }
  }
  if (global.json) {
    const std::string json = fleet::SummaryJson(merged.results, merged.extraColumns);
    std::fwrite(json.data(), 1, json.size(), stdout);
  } else if (!m.outDir) {
    const std::string csv = fleet::SummaryCsv(merged.results, merged.extraColumns);
    std::fwrite(csv.data(), 1, csv.size(), stdout);
  }
  return fleet::FleetExitCode(merged.results);
}

}  // namespace zentrel::cli
