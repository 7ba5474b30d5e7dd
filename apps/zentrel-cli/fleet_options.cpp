#include "apps/zentrel-cli/fleet_options.h"

#include "apps/zentrel-cli/cli_fuel_options.h"
#include "apps/zentrel-cli/cli_secrets.h"
#include "foundation/wide_text.h"

#include <cstdlib>
#include <filesystem>
#include <set>

#include "foundation/file.h"
#include "foundation/number_text.h"

namespace zentrel::cli {
namespace {

const std::set<Command> kFleetOperations = {Command::Read,     Command::Table,    Command::Log,
                                            Command::SetMode,  Command::SetTimes, Command::CheckPassword,
                                            Command::Backup,   Command::Diff,     Command::Restore};

// Each job runs in its own folder: a profile named relative to where the fleet started must be
// found from there.
void ProfilePathsAbsolute(FleetOptions& f) {
  for (std::string& word : f.operation) {
    for (std::string& file : f.operationOptions.files) {
      if (word != file) continue;
      std::error_code ec;
      std::filesystem::path absolute = std::filesystem::absolute(FsPath(word), ec);
      if (!ec) word = file = Utf8Path(absolute);
    }
  }
}

// The same for the table file of a fuel report (the sensor's own needs no path).
void TablePathAbsolute(FleetOptions& f) {
  std::optional<std::string>& table = f.operationOptions.fuel.table;
  if (!table || *table == kSensorTable) return;
  for (size_t i = 0; i + 1 < f.operation.size(); ++i) {
    if (f.operation[i] != "--table") continue;
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(FsPath(f.operation[i + 1]), ec);
    if (!ec) f.operation[i + 1] = *table = Utf8Path(absolute);
  }
}

bool Seconds(const std::string& text, double max, double& out) {
  double value = 0;
  if (!ParseNumber(text, value) || !(value > 0) || value > max) return false;
  out = value;
  return true;
}

bool Whole(const std::string& text, int lo, int hi, int& out) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end || value < lo || value > hi) return false;
  out = static_cast<int>(value);
  return true;
}

// What the jobs file gives, or what a fleet cannot use, must not come from the command line.
std::string GlobalError(const Options& g) {
  if (g.port || g.demo) return "a fleet runs through the configuration server; --port and --demo do not apply";
  // A password left in the environment would otherwise be refused without saying where it is.
  for (const char* variable : {kTrackerPasswordVariable, kSensorPasswordVariable}) {
    if (HasEnvironment(variable) && (g.trackerPassword || g.sensorPassword)) {
      return std::string(variable) +
             " is set in the environment; a fleet takes its passwords from the jobs file: unset it for the run";
    }
  }
  if (g.trackerId || g.trackerPassword || g.sensorId || g.sensorPassword) {
    return "the trackers, sensors and passwords of a fleet come from the jobs file";
  }
  return "";
}

// Both separators, wherever the run is: a name with a backslash leaves the job's folder on Windows.
bool PlainFileName(const std::optional<std::string>& name) {
  return !name || (name->find_first_of("/\\") == std::string::npos && *name != "." && *name != "..");
}

}  // namespace

FleetParse ParseFleetOptions(const Options& global) {
  FleetParse r;
  FleetOptions& f = r.options;
  if (std::string e = GlobalError(global); !e.empty()) return r.error = e, r;
  const std::vector<std::string>& a = global.rest;
  std::vector<std::string> words;
  auto value = [&](size_t& i, std::string& out) {
    if (i + 1 >= a.size()) return r.error = a[i] + " needs a value", false;
    out = a[++i];
    return true;
  };
  bool operationStarted = false;
  for (size_t i = 0; i < a.size() && r.error.empty(); ++i) {
    const std::string& arg = a[i];
    std::string v;
    if (arg == "--help" || arg == "-h") {
      f.help = true;
    } else if (arg == "--out") {
      if (value(i, v)) f.outDir = v;
    } else if (arg == "--parallel") {
      if (value(i, v) && !Whole(v, 1, 1024, f.policy.parallel)) r.error = "--parallel takes a number from 1 to 1024";
    } else if (arg == "--attempts") {
      if (value(i, v) && !Whole(v, 1, 100, f.policy.attempts)) r.error = "--attempts takes a number from 1 to 100";
    } else if (arg == "--shard") {
      if (value(i, v) && !ParseShard(v, f.shard)) r.error = "--shard takes K/N with 1 <= K <= N, e.g. 2/8";
    } else if (arg == "--force") {
      f.force = true;
    } else if (arg == "--retry-delay") {
      double s = 0;
      if (value(i, v) && !Seconds(v, 86400, s)) r.error = "--retry-delay takes seconds (up to 86400)";
      f.policy.retryDelayMs = static_cast<int64_t>(s * 1000);
    } else if (arg == "--timeout") {
      double s = 0;
      if (value(i, v) && !Seconds(v, 86400, s)) r.error = "--timeout takes seconds (1 to 86400)";
      f.timeoutSeconds = s;
    } else if (arg == "--online-wait") {
      if (value(i, v) && !Seconds(v, 86400, f.onlineWaitSeconds)) r.error = "--online-wait takes seconds (up to 86400)";
    } else if (operationStarted || (arg.rfind("--", 0) != 0 && !f.jobsFile.empty())) {
      operationStarted = true;
      f.operation.push_back(arg);
    } else if (arg.rfind("--", 0) != 0) {
      f.jobsFile = arg;
    } else {
      r.error = "unknown option before the operation: " + arg;
    }
  }
  if (!r.error.empty() || f.help) return r;
  if (f.jobsFile.empty()) return r.error = "fleet needs the jobs file (JOBS.csv)", r;
  if (f.outDir.empty()) return r.error = "fleet needs --out DIR", r;
  if (f.operation.empty()) {
    return r.error = "fleet needs an operation (read, table, log, set-mode, set-times, check-password, backup, "
                     "check-profile, apply-profile)", r;
  }
  ParseResult op = ParseArguments(f.operation);
  if (!op.error.empty()) return r.error = op.error, r;
  if (!kFleetOperations.count(op.options.command)) {
    return r.error = "a fleet runs read, table, log, set-mode, set-times, check-password, backup, check-profile or "
                     "apply-profile", r;
  }
  if (op.options.command == Command::Diff && op.options.files.size() != 1) {
    return r.error = "check-profile takes one profile (or snapshot) file", r;
  }
  if (op.options.command == Command::Restore && !op.options.yes && !op.options.dryRun) {
    return r.error = "apply-profile in a fleet needs --yes (or --dry-run): no one is there to answer", r;
  }
  if (!PlainFileName(op.options.out)) return r.error = "in a fleet a backup goes into each job's folder: give a plain file name", r;
  if (std::string e = GlobalError(op.options); !e.empty()) return r.error = e, r;
  if (op.options.json || op.options.server || op.options.dataDir || op.options.logLevel || op.options.logLimitMb) {
    return r.error = "give --server, --log-level, --log-limit, --data-dir and --json before the word fleet", r;
  }
  if (!PlainFileName(op.options.output) || !PlainFileName(op.options.raw) || !PlainFileName(op.options.csv)) {
    return r.error = "in a fleet the log's files go into each job's folder: give plain file names", r;
  }
  if (!PlainFileName(op.options.fuel.report) || !PlainFileName(op.options.fuel.html)) {
    return r.error = "in a fleet the fuel report goes into each job's folder: give a plain file name", r;
  }
  f.operationOptions = op.options;
  ProfilePathsAbsolute(f);
  TablePathAbsolute(f);
  return r;
}

MergeParse ParseMergeOptions(const Options& global) {
  MergeParse r;
  const std::vector<std::string>& a = global.rest;
  for (size_t i = 0; i < a.size() && r.error.empty(); ++i) {
    if (a[i] == "--help" || a[i] == "-h") {
      r.options.help = true;
    } else if (a[i] == "--out") {
      if (i + 1 >= a.size()) r.error = "--out needs a value";
      else r.options.outDir = a[++i];
    } else if (a[i].rfind("--", 0) == 0) {
      r.error = "unknown option: " + a[i];
    } else {
      r.options.dirs.push_back(a[i]);
    }
  }
  if (r.error.empty() && !r.options.help && r.options.dirs.empty()) r.error = "fleet-merge needs the folders of the shards";
  return r;
}

const char* FleetUsageText() {
  return R"(SYNOPSIS
    zentrel-cli [--server HOST[:PORT]] [--timeout S] [--log-level N] [--log-limit MB]
                [--json] [--quiet]
                fleet JOBS.csv --out DIR [--parallel N] [--attempts K] [--shard K/N] [--force]
                [--retry-delay S] [--online-wait S] OPERATION [its options]
    zentrel-cli [--json] fleet-merge [--out DIR] DIR...

    Runs OPERATION (read, table, log --hours N | --days N, set-mode ..., set-times ...,
    check-password, backup, check-profile PROFILE.json, apply-profile PROFILE.json --yes) for
    every row of JOBS.csv through the configuration server. backup leaves the sensor's settings
    snapshot in its job's folder; check-profile fills the summary's "differs" column and gives
    the differing settings as the reason; apply-profile writes them and checks again. JOBS.csv has a
    header with tracker_id, tracker_password, sensor_id and optionally sensor_password; other
    columns are carried into the summary; a column named like a password (pass, pwd, secret,
    парол) is refused. Commas or semicolons separate the fields. Keep it readable by you only
    (chmod 600): it holds passwords. Rows of one tracker run one after the other: its server
    takes one session at a time.

    Each job writes into DIR/<tracker>-<sensor>/: result.json, output.json (the operation's
    output), messages.txt, the log's files, the communication log with --log-level.
    DIR/summary.csv and DIR/summary.json have one row per job. One run at a time uses a DIR.
    Running again with the same DIR skips the jobs already done with the same operation and
    arguments (--force runs them again).

    log ... --report FILE.csv [--table FILE|sensor] [--min-volume L] [--window N] [--rise MIN]
    [--join MIN] [--settle MIN] writes each job's fuel report into its folder (the parameters as
    fuel-report takes them) and adds refuels, drains and consumed to the summary. A column "table" in JOBS.csv
    gives a vehicle its own table: a file beside JOBS.csv (or in a folder under it), or sensor;
    an empty cell leaves --table.
    With --report each job also writes its report as a page (FILE.csv -> FILE.html, or
    --html NAME), and DIR/report.html has one row per vehicle: a column "vehicle" in JOBS.csv
    groups rows (two tanks of one truck), else one tracker is one vehicle; their refuels,
    drains and consumption summed (also as vehicle_refuels, vehicle_drains, vehicle_consumed
    in the summary), failed jobs with the reason, links to each job's page, the fleet's totals.
    fleet-merge --out DIR writes DIR/report.html for merged shards too.

    --parallel N        sessions at once (default 16)
    --attempts K        tries for a job whose link failed (default 3)
    --retry-delay S     back-off before the second try, doubled for each further one (default 30)
    --online-wait S     a tracker not online within S seconds counts as a failed link (default 60)
    --timeout S         time limit of each job (default 180)
    --shard K/N         only rows K, K+N, K+2N, ... (K from 1), for spreading a fleet over machines
    fleet-merge         joins the summaries of the shards' folders into one (into --out DIR, else
                        on stdout)

    Exit status: 0 every job done, 1 some were not, 64 usage error.
)";
}

}  // namespace zentrel::cli
