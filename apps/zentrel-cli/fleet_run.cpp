#include "apps/zentrel-cli/fleet_run.h"
#include "apps/zentrel-cli/fleet_table.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "apps/zentrel-cli/cli_session.h"
#include "apps/zentrel-cli/cli_fuel_report.h"
#include "apps/zentrel-cli/fleet_folder.h"
#include "apps/zentrel-cli/fleet_inputs.h"
#include "apps/zentrel-cli/fleet_job.h"
#include "apps/zentrel-cli/fleet_options.h"
#include "apps/zentrel-cli/fleet_process.h"
#include "apps/zentrel-cli/fleet_report_page.h"
#include "apps/zentrel-cli/fleet_result.h"
#include "foundation/data_folder.h"
#include "foundation/file.h"
#include "foundation/file_access.h"
#include "foundation/file_link.h"
#include "foundation/number_text.h"
#include "sensor_control/settings.h"

namespace zentrel::cli {
namespace fs = std::filesystem;
namespace {

std::atomic<int> g_stopSignals{0};

extern "C" void OnRunStopSignal(int) { g_stopSignals.fetch_add(1); }

constexpr int64_t kPollMs = 20;
// A job's own time-out ends it; this much later the run asks it to stop, and later still ends it.
constexpr int64_t kStopGraceMs = 30000;
constexpr int64_t kKillGraceMs = 15000;

constexpr char kResultFile[] = "result.json";
constexpr char kOutputFile[] = "output.json";
constexpr char kMessagesFile[] = "messages.txt";
constexpr char kPartSuffix[] = ".part";

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::optional<std::string> ReadText(const std::string& path) { return ReadFileBytes(path); }

bool WriteText(const std::string& path, const std::string& text, unsigned mode) {
  return WriteFileAtomically(path, text, static_cast<mode_t>(mode));
}

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

std::string Clock(int64_t ms) {
  const int64_t s = ms / 1000;
  char text[32];
  if (s >= 3600) std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                               static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  else std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
  return text;
}

// What the job left in its folder, but not the run's own bookkeeping.
std::vector<std::string> FilesOf(const std::string& dir) {
  std::vector<std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(FsPath(dir), ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string name = Utf8Path(it->path().filename());
    if (name == kResultFile || name == kOutcomeFile || name.find(".tmp.") != std::string::npos ||
        (name.size() > 5 && name.ends_with(kPartSuffix))) {
      continue;
    }
    files.push_back(Utf8GenericPath(fs::relative(it->path(), FsPath(dir), ec)));
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The first link found anywhere inside the folder (links not followed), or "" when none is.
std::string FirstLinkInside(const std::string& dir) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(FsPath(dir), ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string path = Utf8Path(it->path());
    if (IsLink(path)) return path;
  }
  return "";
}

struct Running {
  size_t job;  // index into jobs_
  ChildId child;
  int64_t startedMs;
  bool askedToStop = false;
  bool killed = false;
};

class FleetRun {
public:
  FleetRun(const Options& global, const FleetOptions& f) : global_(global), f_(f), operation_(Joined(f.operation)) {}

  int Run() {
    if (int code = Load(); code != 0) return code;
    OnStopRequest(OnRunStopSignal);
    startMs_ = NowMs();
    // The server takes one session per tracker: its rows wait for each other.
    std::vector<uint64_t> trackers;
    for (size_t job : toRun_) trackers.push_back(std::stoull(jobs_[job].trackerId));
    FleetScheduler scheduler(toRun_.size(), f_.policy, trackers);
    while (!scheduler.Finished()) {
      HandleStop(scheduler);
      StartDue(scheduler);
      Reap(scheduler);
      WatchTimeouts();
      Progress(scheduler, false);
      if (!scheduler.Finished()) std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    Progress(scheduler, true);
    return Finish();
  }

private:
  int Load() {
    auto text = ReadText(f_.jobsFile);
    if (!text) {
      std::fprintf(stderr, "zentrel-cli: cannot read the jobs file %s\n", f_.jobsFile.c_str());
      return kExitUsage;
    }
    if (auto others = OthersWhoMayRead(f_.jobsFile)) {
      std::fprintf(stderr,
                   "zentrel-cli: warning: %s holds passwords and others can read it (%s); "
                   "make it readable by you only\n",
                   f_.jobsFile.c_str(), others->c_str());
    }
    fileMode_ = OutputFileMode(f_.jobsFile);
    NarrowNewFileModes(fileMode_);
    JobsFile file = ParseJobsFile(*text);
    if (!file.error.empty()) {
      std::fprintf(stderr, "zentrel-cli: %s: %s\n", f_.jobsFile.c_str(), file.error.c_str());
      return kExitUsage;
    }
    extraColumns_ = file.extraColumns;
    for (auto& job : file.jobs) {
      if (!f_.shard.Takes(job.index)) continue;
      TakeJobTable(job);
      jobs_.push_back(std::move(job));
    }
    std::error_code ec;
    fs::create_directories(FsPath(f_.outDir), ec);
    outDir_ = Utf8Path(fs::absolute(FsPath(f_.outDir), ec).lexically_normal());
    if (!fs::is_directory(FsPath(outDir_), ec)) {
      std::fprintf(stderr, "zentrel-cli: cannot make the folder %s\n", f_.outDir.c_str());
      return kExitUsage;
    }
    // Two runs in one folder would overwrite each other's results.
    std::string lockError;
    if (lock_.Lock(outDir_, lockError) != FolderLock::Result::Locked) {
      std::fprintf(stderr, "zentrel-cli: %s: %s; wait for it to end or give another --out\n", outDir_.c_str(),
                   lockError.c_str());
      return kExitUsage;
    }
    ResolveServer();
    results_.resize(jobs_.size());
    std::vector<FleetJob> good;
    std::vector<size_t> goodIndex;
    for (size_t i = 0; i < jobs_.size(); ++i) {
      JobResult& r = results_[i];
      r.line = jobs_[i].line;
      r.key = jobs_[i].Key();
      r.trackerId = jobs_[i].trackerId;
      r.sensorId = jobs_[i].sensorId;
      r.extra = jobs_[i].extra;
      if (!jobs_[i].error.empty()) {
        r.status = JobStatus::BadRow;
        r.reason = "line " + std::to_string(r.line) + ": " + jobs_[i].error;
        std::fprintf(stderr, "zentrel-cli: %s line %d: %s; the row is left out\n", f_.jobsFile.c_str(), r.line,
                     jobs_[i].error.c_str());
        continue;
      }
      r.reason = "not started: the run was stopped first";
      good.push_back(jobs_[i]);
      goodIndex.push_back(i);
    }
    std::map<std::string, JobResult> previous;
    for (const auto& job : good) {
      if (auto text = ReadText(JobDir(job.Key()) + "/" + kResultFile)) {
        if (auto r = ResultFromJson(*text)) previous.emplace(job.Key(), *r);
      }
    }
    std::vector<std::string> operations;
    for (size_t i : goodIndex) operations.push_back(OperationOf(i));
    ResumePlan plan = PlanResume(good, previous, f_.force, operations);
    for (auto& [g, why] : plan.doneOtherwise) rerunNotes_[goodIndex[g]] = why;
    for (auto& [g, earlier] : plan.carried) {
      JobResult& r = results_[goodIndex[g]];
      r.status = earlier.status;
      r.reason = earlier.reason;
      r.attempts = earlier.attempts;
      r.durationMs = earlier.durationMs;
      r.files = earlier.files;
      r.values = earlier.values;
      r.operation = earlier.operation;
    }
    for (size_t g : plan.toRun) toRun_.push_back(goodIndex[g]);
    if (!global_.quiet && !plan.carried.empty()) {
      std::fprintf(stderr, "zentrel-cli: %zu of %zu jobs were done in an earlier run; running the other %zu\n",
                   plan.carried.size(), good.size(), toRun_.size());
    }
    if (!global_.quiet && !plan.doneOtherwise.empty()) {
      std::fprintf(stderr, "zentrel-cli: %zu jobs done in an earlier run with another operation run again\n",
                   plan.doneOtherwise.size());
    }
    for (size_t job : toRun_) {
      results_[job].operation = OperationOf(job);
      AddRerunNote(job);
    }
    return 0;
  }

  void AddRerunNote(size_t job) {
    auto note = rerunNotes_.find(job);
    if (note != rerunNotes_.end()) results_[job].reason += " (" + note->second + ")";
  }

  void ResolveServer() {
    if (global_.server) {
      server_ = *global_.server;
      if (server_.find(':') == std::string::npos) server_ += ":" + std::to_string(kConfigServerPort);
      return;
    }
    // The settings file is only read: a fleet run never writes it.
    if (global_.dataDir) SetDataDirOverride(*global_.dataDir);
    InitSettings();
    server_ = ConfigServerAddress(AppSettings());
  }

  std::string JobDir(const std::string& key) const { return outDir_ + "/" + key; }

  // The operation a job's result records and a resumed run compares: the command line with the
  // contents of every file it reads, the vehicle's own table included.
  std::string OperationOf(size_t job) {
    std::vector<std::string> inputs = f_.operationOptions.files;
    const auto& table = f_.operationOptions.fuel.table;
    auto own = jobTables_.find(jobs_[job].Key());
    if (own != jobTables_.end()) {
      if (own->second != kSensorTable) inputs.push_back(own->second);
    } else if (table && *table != kSensorTable) {
      inputs.push_back(*table);
    }
    std::string note;
    for (const std::string& file : inputs) {
      auto known = inputNotes_.find(file);
      if (known == inputNotes_.end()) known = inputNotes_.emplace(file, InputsNote({file})).first;
      note += known->second;
    }
    return operation_ + note;
  }

  // A vehicle's own table for its log's report, from the jobs file's table column.
  void TakeJobTable(FleetJob& job) {
    if (!f_.operationOptions.fuel.report) return;
    for (const auto& [name, cell] : job.extra) {
      if (name != kTableColumn) continue;
      JobTable table = JobTableArgument(cell, f_.jobsFile);
      if (!table.error.empty() && job.error.empty()) job.error = table.error;
      if (!table.argument.empty()) jobTables_[job.Key()] = table.argument;
    }
  }

  // Each job's report gets its page beside it, named for the vehicle when the jobs file names it.
  void AddPageArguments(const FleetJob& j, std::vector<std::string>& argv) const {
    const auto& fuel = f_.operationOptions.fuel;
    if (!fuel.report) return;
    if (!fuel.html) argv.insert(argv.end(), {"--html", JobPageName(*fuel.report)});
    for (const auto& [name, cell] : j.extra) {
      if (name == kVehicleColumn && !cell.empty()) argv.insert(argv.end(), {"--vehicle", cell});
    }
  }

  std::string JobPage() const {
    const auto& fuel = f_.operationOptions.fuel;
    return fuel.html ? *fuel.html : fuel.report ? JobPageName(*fuel.report) : std::string();
  }

  void HandleStop(FleetScheduler& scheduler) {
    const int signals = g_stopSignals.load();
    if (signals == 0) return;
    if (!scheduler.Stopped()) {
      scheduler.Stop();
      stopped_ = true;
      if (!global_.quiet) {
        std::fprintf(stderr, "%szentrel-cli: stopping: no new job; the %zu running end their sessions\n",
                     progressShown_ ? "\n" : "", running_.size());
      }
      for (Running& r : running_) AskChildToStop(r.child), r.askedToStop = true;
    } else if (signals >= 2) {
      // A second Ctrl+C: the user will not wait for the logouts.
      for (Running& r : running_) {
        if (!r.killed) KillChild(r.child), r.killed = true;
      }
    }
  }

  void StartDue(FleetScheduler& scheduler) {
    while (auto next = scheduler.Next(NowMs())) {
      const size_t job = toRun_[*next];
      scheduler.Started(*next, NowMs());
      ChildId child = 0;
      std::string error;
      if (Start(job, child, error)) {
        running_.push_back({*next, child, NowMs()});
      } else {
        scheduler.Ended(*next, AttemptEnd::Final, NowMs());
        results_[job].status = JobStatus::Failed;
        results_[job].reason = error;
        results_[job].attempts = scheduler.Attempts(*next);
        ++failed_;
        Report(results_[job], false);
      }
    }
  }

  bool Start(size_t job, ChildId& child, std::string& error) {
    const FleetJob& j = jobs_[job];
    const std::string dir = JobDir(j.Key());
    std::error_code ec;
    // A link planted in a shared output folder would send the job's files, and its result, elsewhere.
    if (IsLink(dir)) {
      error = "the job's folder " + dir + " is a symbolic link or junction; remove it";
      return false;
    }
    // A link planted inside it (History, Logs, a report's name) would lead the job's writes out.
    if (const std::string link = FirstLinkInside(dir); !link.empty()) {
      error = "a symbolic link or junction was planted in the job's folder: " + link + "; remove it";
      return false;
    }
    fs::create_directories(FsPath(dir), ec);
    fs::remove(FsPath(dir + "/" + kOutcomeFile), ec);
    ChildLaunch launch;
    const double timeout = f_.timeoutSeconds.value_or(global_.timeoutSeconds);
    launch.argv = {SelfExecutable(), kFleetJobCommand, std::to_string(static_cast<int64_t>(f_.onlineWaitSeconds * 1000)),
                 "--data-dir", dir, "--server", server_, "--tracker-id", j.trackerId, "--sensor", j.sensorId,
                 "--timeout", ShortestText(timeout)};
    if (global_.logLevel) launch.argv.insert(launch.argv.end(), {"--log-level", std::to_string(*global_.logLevel)});
    if (global_.logLimitMb) {
      launch.argv.insert(launch.argv.end(), {"--log-limit", std::to_string(*global_.logLimitMb)});
    }
    launch.argv.insert(launch.argv.end(), f_.operation.begin(), f_.operation.end());
    AddPageArguments(j, launch.argv);
    // The last --table counts: the vehicle's own over the run's.
    if (auto table = jobTables_.find(j.Key()); table != jobTables_.end())
      launch.argv.insert(launch.argv.end(), {"--table", table->second});
    launch.thisProgram = true;
    launch.workDir = dir;
    launch.input = j.trackerPassword + "\n" + j.sensorPassword + "\n";
    launch.stdoutPath = dir + "/" + kOutputFile + kPartSuffix;
    launch.stderrPath = dir + "/" + kMessagesFile + kPartSuffix;
    return StartChild(launch, child, error);
  }

  void Reap(FleetScheduler& scheduler) {
    for (size_t i = 0; i < running_.size();) {
      std::optional<int> code = ChildExitCode(running_[i].child);
      if (!code) {
        ++i;
        continue;
      }
      Running ended = running_[i];
      running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(i));
      Ended(scheduler, ended, *code);
    }
  }

  void Ended(FleetScheduler& scheduler, const Running& run, int exitCode) {
    const size_t job = toRun_[run.job];
    const std::string dir = JobDir(jobs_[job].Key());
    std::error_code ec;
    // Whole files only: the outputs get their names once the job has ended.
    for (const char* name : {kOutputFile, kMessagesFile}) {
      fs::rename(FsPath(dir + "/" + name + kPartSuffix), FsPath(dir + "/" + name), ec);
    }
    JobResult& r = results_[job];
    std::optional<JobResult> outcome;
    if (auto text = ReadText(dir + "/" + kOutcomeFile)) outcome = ResultFromJson(*text);
    fs::remove(FsPath(dir + "/" + kOutcomeFile), ec);
    if (outcome) {
      r.status = outcome->status;
      r.reason = outcome->reason;
      r.values = outcome->values;
    } else if (run.askedToStop && !stopped_) {
      r.status = JobStatus::TimedOut;
      r.reason = "not finished within the time-out; the job was ended";
      r.values.clear();
    } else {
      r.status = stopped_ ? JobStatus::NotRun : JobStatus::Failed;
      r.reason = "the job ended without a result (exit code " + std::to_string(exitCode) + ")";
      r.values.clear();
    }
    AddRerunNote(job);
    r.durationMs += NowMs() - run.startedMs;
    r.attempts = scheduler.Attempts(run.job);
    r.files = FilesOf(dir);
    const bool again =
        scheduler.Ended(run.job, r.status == JobStatus::LinkFailed ? AttemptEnd::LinkFailed : AttemptEnd::Final, NowMs());
    if (!again) (r.status == JobStatus::Done ? done_ : failed_) += 1;
    if (!again && !WriteText(dir + "/" + kResultFile, ResultJson(r), fileMode_)) {
      std::fprintf(stderr, "zentrel-cli: cannot write %s/%s\n", dir.c_str(), kResultFile);
    }
    Report(r, again, again ? scheduler.RetryDelayMs(r.attempts) : 0);
  }

  void WatchTimeouts() {
    const int64_t limit = static_cast<int64_t>(f_.timeoutSeconds.value_or(global_.timeoutSeconds) * 1000);
    const int64_t now = NowMs();
    for (Running& r : running_) {
      if (!r.askedToStop && now - r.startedMs > limit + kStopGraceMs) {
        AskChildToStop(r.child);
        r.askedToStop = true;
      } else if (!r.killed && now - r.startedMs > limit + kStopGraceMs + kKillGraceMs) {
        KillChild(r.child);
        r.killed = true;
      }
    }
  }

  // One line per ended attempt when stderr is not a terminal; the terminal gets the progress line.
  void Report(const JobResult& r, bool again, int64_t retryInMs = 0) {
    if (global_.quiet || StderrIsTerminal()) return;
    std::string line = "line " + std::to_string(r.line) + " (tracker " + r.trackerId + ", sensor " + r.sensorId +
                       "): " + StatusText(r.status);
    if (!r.reason.empty()) line += ": " + r.reason;
    if (again) line += "; trying again in " + Clock(retryInMs);
    std::fprintf(stderr, "%s\n", line.c_str());
  }

  void Progress(const FleetScheduler& scheduler, bool last) {
    if (global_.quiet || !StderrIsTerminal()) return;
    const int64_t now = NowMs();
    if (!last && now - lastProgressMs_ < 250) return;
    lastProgressMs_ = now;
    const size_t ended = scheduler.EndedCount();
    const size_t left = scheduler.Waiting() + scheduler.Running();
    std::string eta = "";
    if (ended > 0 && left > 0) {
      eta = ", about " + Clock((now - startMs_) * static_cast<int64_t>(left) / static_cast<int64_t>(ended)) + " left";
    }
    std::fprintf(stderr, "\r\033[Kfleet: %zu done, %zu failed, %zu running, %zu waiting; %s elapsed%s%s", done_, failed_,
                 scheduler.Running(), scheduler.Waiting(), Clock(now - startMs_).c_str(), eta.c_str(),
                 last ? "\n" : "");
    std::fflush(stderr);
    progressShown_ = !last;
  }

  int Finish() {
    AddVehicleSums(results_);
    bool written = WriteText(outDir_ + "/summary.csv", SummaryCsv(results_, extraColumns_), fileMode_);
    written = WriteText(outDir_ + "/summary.json", SummaryJson(results_, extraColumns_), fileMode_) && written;
    if (!written) std::fprintf(stderr, "zentrel-cli: cannot write the summary in %s\n", outDir_.c_str());
    const bool page = f_.operationOptions.fuel.report || f_.operationOptions.fuel.html;
    if (page) {
      std::vector<std::string> jobDirs;
      for (const JobResult& r : results_) jobDirs.push_back(r.key.empty() ? std::string() : JobDir(r.key));
      if (!WriteFleetPage(outDir_, results_, jobDirs, JobPage(), fileMode_)) {
        std::fprintf(stderr, "zentrel-cli: cannot write %s/%s\n", outDir_.c_str(), kFleetPageName);
        written = false;
      }
    }
    if (global_.json) {
      const std::string json = SummaryJson(results_, extraColumns_);
      std::fwrite(json.data(), 1, json.size(), stdout);
    } else {
      std::map<std::string, int> counts;
      for (const auto& r : results_) ++counts[StatusText(r.status)];
      std::string line = "fleet: " + std::to_string(results_.size()) + " jobs:";
      for (const auto& [status, n] : counts) line += " " + std::to_string(n) + " " + status + ",";
      line.back() = '\n';
      std::fputs(line.c_str(), stdout);
      std::printf("summary: %s/summary.csv\n", outDir_.c_str());
      if (page) std::printf("page: %s/%s\n", outDir_.c_str(), kFleetPageName);
    }
    std::fflush(stdout);
    if (stopped_) {
      std::fprintf(stderr, "zentrel-cli: stopped; run the same command again to go on with the jobs not done\n");
    }
    if (!written) return 1;
    return FleetExitCode(results_);
  }

  const Options& global_;
  const FleetOptions& f_;
  const std::string operation_;  // as result.json records it, to tell a resumed run what was done
  std::map<size_t, std::string> rerunNotes_;  // job → why a job done before runs again
  FolderLock lock_;
  unsigned fileMode_ = 0600;
  std::vector<FleetJob> jobs_;
  std::vector<std::string> extraColumns_;
  std::map<std::string, std::string> jobTables_;  // job key -> its --table, from the jobs file
  std::map<std::string, std::string> inputNotes_;  // input file -> its InputsNote, read once per run
  std::vector<JobResult> results_;
  std::vector<size_t> toRun_;  // indexes into jobs_, in the scheduler's numbering
  std::vector<Running> running_;
  std::string outDir_, server_;
  int64_t startMs_ = 0, lastProgressMs_ = 0;
  size_t done_ = 0, failed_ = 0;  // jobs of this run that ended for good
  bool stopped_ = false;
  bool progressShown_ = false;
};

// The help text or a usage error ends the command before it starts; nullopt lets it run.
std::optional<int> HelpOrUsageError(bool help, const std::string& error, const char* command) {
  if (help) {
    std::fputs(FleetUsageText(), stdout);
    return kExitDone;
  }
  if (error.empty()) return std::nullopt;
  std::fprintf(stderr, "zentrel-cli: %s\nTry 'zentrel-cli %s --help'.\n", error.c_str(), command);
  return kExitUsage;
}

// The fleet page of merged shards: each job's page is in the shard folder that ran it. The page's
// name is not in the summaries; the fleet's default ("fuel.csv" gives "fuel.html") or any .html
// file of the job's folder is found.
bool WriteMergedPage(const std::string& out, const std::vector<JobResult>& merged, const std::vector<std::string>& dirs,
                     unsigned mode) {
  std::vector<std::string> jobDirs;
  std::string pageName;
  for (const JobResult& r : merged) {
    std::string found;
    for (const std::string& dir : dirs) {
      const std::string jobDir = dir + "/" + r.key;
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(FsPath(jobDir), ec)) {
        if (entry.path().extension() == ".html") {
          found = jobDir;
          if (pageName.empty()) pageName = Utf8Path(entry.path().filename());
        }
      }
    }
    jobDirs.push_back(found);
  }
  if (WriteFleetPage(out, merged, jobDirs, pageName.empty() ? "fuel.html" : pageName, mode)) return true;
  std::fprintf(stderr, "zentrel-cli: cannot write %s/%s\n", out.c_str(), kFleetPageName);
  return false;
}

}  // namespace

int RunFleet(const Options& global) {
  FleetParse parsed = ParseFleetOptions(global);
  if (auto code = HelpOrUsageError(parsed.options.help, parsed.error, "fleet")) return *code;
  return FleetRun(global, parsed.options).Run();
}

int RunFleetMerge(const Options& global) {
  MergeParse parsed = ParseMergeOptions(global);
  if (auto code = HelpOrUsageError(parsed.options.help, parsed.error, "fleet-merge")) return *code;
  std::vector<std::vector<JobResult>> shards;
  std::vector<std::string> extraColumns;
  for (const std::string& dir : parsed.options.dirs) {
    const std::string path = dir + "/summary.csv";
    auto text = ReadText(path);
    std::string error;
    shards.emplace_back();
    if (!text || !ResultsFromSummaryCsv(*text, shards.back(), extraColumns, error)) {
      std::fprintf(stderr, "zentrel-cli: %s: %s\n", path.c_str(), text ? error.c_str() : "cannot read it");
      return kExitUsage;
    }
  }
  std::vector<JobResult> merged = MergeResults(shards);
  AddVehicleSums(merged);
  const std::string csv = SummaryCsv(merged, extraColumns), json = SummaryJson(merged, extraColumns);
  if (parsed.options.outDir) {
    std::error_code ec;
    fs::create_directories(FsPath(*parsed.options.outDir), ec);
    const std::string& out = *parsed.options.outDir;
    const unsigned mode = OutputFileMode(parsed.options.dirs.front() + "/summary.csv");
    if (!WriteText(out + "/summary.csv", csv, mode) || !WriteText(out + "/summary.json", json, mode)) {
      std::fprintf(stderr, "zentrel-cli: cannot write the summary in %s\n", out.c_str());
      return 1;
    }
    if (HasFuelReports(merged) && !WriteMergedPage(out, merged, parsed.options.dirs, mode)) return 1;
  }
  if (global.json) std::fwrite(json.data(), 1, json.size(), stdout);
  else if (!parsed.options.outDir) std::fwrite(csv.data(), 1, csv.size(), stdout);
  return FleetExitCode(merged);
}

}  // namespace zentrel::cli
