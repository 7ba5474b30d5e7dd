#include "apps/zentrel-cli/fleet_options.h"

#include "apps/zentrel-cli/cli_fuel_options.h"
#include "apps/zentrel-cli/cli_pages.h"
#include "apps/zentrel-cli/cli_secrets.h"
#include "foundation/wide_text.h"

#include <filesystem>
#include <iterator>

#include "foundation/file.h"
#include "foundation/number_text.h"

namespace zentrel::cli {
namespace {

// What a fleet runs, in the words its jobs are given (a profile's two by their fleet names).
struct FleetOperation {
  const char* word;
  Command command;
};
constexpr FleetOperation kFleetOperations[] = {
    {"read", Command::Read},           {"table", Command::Table},         {"log", Command::Log},
    {"set-mode", Command::SetMode},    {"set-times", Command::SetTimes},  {"check-password", Command::CheckPassword},
    {"backup", Command::Backup},       {"check-profile", Command::Diff},  {"apply-profile", Command::Restore},
};

bool IsFleetOperation(Command command) {
  for (const FleetOperation& op : kFleetOperations) {
    if (op.command == command) return true;
  }
  return false;
}

// "read, table, ... or apply-profile" (with `lastJoin` " or ") for the messages.
std::string FleetOperationList(const char* lastJoin) {
  std::string list;
  const size_t count = std::size(kFleetOperations);
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) list += i + 1 == count ? lastJoin : ", ";
    list += kFleetOperations[i].word;
  }
  return list;
}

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
  int value = 0;
  if (!ParseInteger(text, value) || value < lo || value > hi) return false;
  out = value;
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

bool IsOption(const std::string& word) { return word.rfind("--", 0) == 0; }

// Both separators, wherever the run is: a name with a backslash leaves the job's folder on Windows.
bool PlainFileName(const std::optional<std::string>& name) {
  return !name || (name->find_first_of("/\\") == std::string::npos && *name != "." && *name != "..");
}

// One of the fleet's own options at a[i] (its value taken too); false when a[i] is none of them.
bool TakeFleetOption(const std::vector<std::string>& a, size_t& i, FleetOptions& f, std::string& error) {
  const std::string& arg = a[i];
  std::string v;
  auto value = [&] {
    if (i + 1 >= a.size()) return error = arg + " needs a value", false;
    v = a[++i];
    return true;
  };
  double s = 0;
  if (arg == "--help" || arg == "-h") {
    f.help = true;
  } else if (arg == "--out") {
    if (value()) f.outDir = v;
  } else if (arg == "--parallel") {
    if (value() && !Whole(v, 1, 1024, f.policy.parallel)) error = "--parallel takes a number from 1 to 1024";
  } else if (arg == "--attempts") {
    if (value() && !Whole(v, 1, 100, f.policy.attempts)) error = "--attempts takes a number from 1 to 100";
  } else if (arg == "--shard") {
    if (value() && !fleet::ParseShard(v, f.shard)) error = "--shard takes K/N with 1 <= K <= N, e.g. 2/8";
  } else if (arg == "--force") {
    f.force = true;
  } else if (arg == "--retry-delay") {
    if (value() && !Seconds(v, 86400, s)) error = "--retry-delay takes seconds (up to 86400)";
    f.policy.retryDelayMs = static_cast<int64_t>(s * 1000);
  } else if (arg == "--timeout") {
    if (value() && !Seconds(v, 86400, s)) error = "--timeout takes seconds (1 to 86400)";
    f.timeoutSeconds = s;
  } else if (arg == "--online-wait") {
    if (value() && !Seconds(v, 86400, f.onlineWaitSeconds)) error = "--online-wait takes seconds (up to 86400)";
  } else {
    return false;
  }
  return true;
}

// The words after "fleet": the jobs file and the operation with its options (the first word that
// is no option, after the jobs file, starts it); the fleet's own options are taken wherever they
// are. The error, or "".
std::string TakeFleetWords(const std::vector<std::string>& a, FleetOptions& f) {
  std::string error;
  bool operationStarted = false;
  for (size_t i = 0; i < a.size() && error.empty(); ++i) {
    const std::string& arg = a[i];
    const bool help = arg == "--help" || arg == "-h";
    if (!help && !operationStarted && IsOption(arg) && !FindOption(*FindPage("fleet"), arg)) {
      error = "unknown option before the operation: " + arg;  // the fleet's page lists what it takes
    } else if (TakeFleetOption(a, i, f, error)) {
      continue;
    } else if (operationStarted || (arg.rfind("--", 0) != 0 && !f.jobsFile.empty())) {
      operationStarted = true;
      f.operation.push_back(arg);
    } else if (arg.rfind("--", 0) != 0) {
      f.jobsFile = arg;
    } else {
      error = "option listed but not handled: " + arg;
    }
  }
  return error;
}

// What a fleet cannot run of a parsed operation, or "".
std::string OperationError(const Options& op) {
  if (!IsFleetOperation(op.command)) return "a fleet runs " + FleetOperationList(" or ");
  if (op.command == Command::Diff && op.files.size() != 1) return "check-profile takes one profile (or snapshot) file";
  if (op.command == Command::Restore && !op.yes && !op.dryRun) {
    return "apply-profile in a fleet needs --yes (or --dry-run): no one is there to answer";
  }
  if (!PlainFileName(op.out)) return "in a fleet a backup goes into each job's folder: give a plain file name";
  if (std::string e = GlobalError(op); !e.empty()) return e;
  if (op.json || op.server || op.dataDir || op.logLevel || op.logLimitMb) {
    return "give --server, --log-level, --log-limit, --data-dir and --json before the word fleet";
  }
  if (!PlainFileName(op.output) || !PlainFileName(op.raw) || !PlainFileName(op.csv)) {
    return "in a fleet the log's files go into each job's folder: give plain file names";
  }
  if (!PlainFileName(op.fuel.report) || !PlainFileName(op.fuel.html)) {
    return "in a fleet the fuel report goes into each job's folder: give a plain file name";
  }
  return "";
}

}  // namespace

std::vector<std::string> FleetOperationWords() {
  std::vector<std::string> words;
  for (const FleetOperation& op : kFleetOperations) words.push_back(op.word);
  return words;
}

FleetParse ParseFleetOptions(const Options& global) {
  FleetParse r;
  FleetOptions& f = r.options;
  if (std::string e = GlobalError(global); !e.empty()) return r.error = e, r;
  r.error = TakeFleetWords(global.rest, f);
  if (!r.error.empty() || f.help) return r;
  if (f.jobsFile.empty()) return r.error = "fleet needs the jobs file (JOBS.csv)", r;
  if (f.outDir.empty()) return r.error = "fleet needs --out DIR", r;
  if (f.operation.empty()) {
    return r.error = "fleet needs an operation (" + FleetOperationList(", ") + ")", r;
  }
  ParseResult op = ParseArguments(f.operation);
  if (!op.error.empty()) return r.error = op.error, r;
  if (std::string e = OperationError(op.options); !e.empty()) return r.error = e, r;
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
    } else if (IsOption(a[i]) && !FindOption(*FindPage("fleet-merge"), a[i])) {
      r.error = "unknown option: " + a[i];
    } else if (a[i] == "--out") {
      if (i + 1 >= a.size()) r.error = "--out needs a value";
      else r.options.outDir = a[++i];
    } else if (a[i].rfind("--", 0) == 0) {
      r.error = "option listed but not handled: " + a[i];
    } else {
      r.options.dirs.push_back(a[i]);
    }
  }
  if (r.error.empty() && !r.options.help && r.options.dirs.empty()) r.error = "fleet-merge needs the folders of the shards";
  return r;
}

const char* FleetUsageText() {
  static const std::string text = PageText(*FindPage("fleet"));
  return text.c_str();
}

}  // namespace zentrel::cli
