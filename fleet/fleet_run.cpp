/*
 * Runs one shard of a fleet jobs file. Each job runs as a child process of this same program in
 * its own folder under the output directory, and the scheduler spaces them out, holding back rows
 * that share a tracker. Run first calls Load to read the jobs, lock the folder, build one result
 * per row and carry over earlier Done results. It then polls: handle stop signals, start due jobs,
 * reap ended children, enforce time-outs, report progress. Finish writes the summaries and the
 * page. results_ is indexed like jobs_, while the scheduler and running_ count positions in
 * toRun_, which maps to jobs_.
 */
#include "fleet/fleet_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "fleet/fleet_folder.h"
#include "fleet/fleet_inputs.h"
#include "fleet/fleet_job.h"
#include "fleet/fleet_process.h"
#include "fleet/fleet_report_page.h"
#include "fleet/fleet_table.h"
#include "foundation/file.h"
#include "foundation/file_access.h"
#include "foundation/file_link.h"
#include "foundation/number_text.h"
#include "tank/sensor_table.h"

namespace zentrel::fleet {
namespace fs = std::filesystem;
namespace {

// Written by the signal handler and read by the polling loop, hence atomic. The first signal stops
// the run gently, and a second one kills the jobs.
std::atomic<int> g_stopSignals{0};

// Only increments the atomic counter; all other work is done by HandleStop in the loop.
extern "C" void OnRunStopSignal(int) { g_stopSignals.fetch_add(1); }

// The loop sleeps this long between rounds, which bounds how late an ended child or a signal is
// noticed.
constexpr int64_t kPollMs = 20;
// A job's own time-out ends it; this much later the run asks it to stop, and later still ends it.
constexpr int64_t kStopGraceMs = 30000;
// With a 60 s time-out, a job is asked to stop once more than 90 s have passed since its start,
// and killed after more than 105 s.
constexpr int64_t kKillGraceMs = 15000;

constexpr char kResultFile[] = "result.json";
constexpr char kOutputFile[] = "output.json";
constexpr char kMessagesFile[] = "messages.txt";
// A job's stdout and stderr are written under names with this suffix until it ends; Ended then
// renames them.
constexpr char kPartSuffix[] = ".part";

// A steady clock, so only differences between two readings mean anything.
int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool WriteText(const std::string& path, const std::string& text, unsigned mode) {
  return WriteFileAtomically(path, text, static_cast<mode_t>(mode));
}

// For example, {"report","fuel.csv"} becomes "report fuel.csv".
std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& w : words) text += (text.empty() ? "" : " ") + w;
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

// job holds the scheduler's number, which toRun_ maps to a jobs_ index (see Ended). startedMs is
// the start of this attempt, and the two flags make sure each signal is sent only once.
struct Running {
  size_t job;  // index into jobs_
  ChildId child;
  int64_t startedMs;
  bool askedToStop = false;
  bool killed = false;
};

class FleetRun {
public:
  // s_ and report_ are references, so the settings and report must outlive the run.
  FleetRun(const FleetRunSettings& settings, IFleetRunReport& report)
      : s_(settings), report_(report), operation_(Joined(settings.operation)) {}

  // A failed Load returns a default FleetRunEnd before any job starts or any signal handler is
  // installed.
  FleetRunEnd Run() {
    if (!Load()) return {};
    OnStopRequest(OnRunStopSignal);
    startMs_ = NowMs();
    // The server takes one session per tracker: its rows wait for each other.
    std::vector<uint64_t> trackers;
    // Each tracker id to be run must be numeric text, because std::stoull throws on anything else.
    for (size_t job : toRun_) trackers.push_back(std::stoull(jobs_[job].trackerId));
    FleetScheduler scheduler(toRun_.size(), s_.policy, trackers);
    while (!scheduler.Finished()) {
      HandleStop(scheduler);
      StartDue(scheduler);
      Reap(scheduler);
      WatchTimeouts();
      Progress(scheduler, false);
      if (!scheduler.Finished()) std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    // One last report with last set, after every job has ended.
    Progress(scheduler, true);
    return Finish();
  }

private:
  // The order matters. TakeOverEarlierRun needs the locked outDir_ and the results StartResults
  // builds. Each job still to run then gets its operation recorded, and its rerun note is added to
  // the placeholder reason, so even a job never started shows why it was due again.
  bool Load() {
    if (!ReadJobs() || !TakeOutFolder()) return false;
    server_ = s_.server();
    std::vector<FleetJob> good;
    std::vector<size_t> goodIndex;
    StartResults(good, goodIndex);
    TakeOverEarlierRun(good, goodIndex);
    for (size_t job : toRun_) {
      results_[job].operation = OperationOf(job);
      AddRerunNote(job);
    }
    return true;
  }

  // The jobs file: read, warned about when others may read it, parsed and cut to this shard.
  bool ReadJobs() {
    auto text = ReadFileBytes(s_.jobsFile);
    if (!text) {
      report_.Problem("cannot read the jobs file " + s_.jobsFile);
      return false;
    }
    if (auto others = OthersWhoMayRead(s_.jobsFile)) {
      report_.Problem("warning: " + s_.jobsFile + " holds passwords and others can read it (" + *others +
                      "); make it readable by you only");
    }
    // The mode for every file this run writes is derived from the jobs file, and it is set before
    // anything is written.
    fileMode_ = OutputFileMode(s_.jobsFile);
    NarrowNewFileModes(fileMode_);
    JobsFile file = ParseJobsFile(*text);
    if (!file.error.empty()) {
      report_.Problem(s_.jobsFile + ": " + file.error);
      return false;
    }
    extraColumns_ = file.extraColumns;
    for (auto& job : file.jobs) {
      // The table cell is read before the row is kept, so a bad table marks the row as bad before
      // StartResults sees it.
      if (!s_.shard.Takes(job.index)) continue;
      TakeJobTable(job);
      jobs_.push_back(std::move(job));
    }
    return true;
  }

  bool TakeOutFolder() {
    std::error_code ec;
    // Any error here is ignored; the is_directory check below decides.
    fs::create_directories(FsPath(s_.outDir), ec);
    // An absolute, normalised path, so job folders and the page's relative links all start from
    // the same form.
    outDir_ = Utf8Path(fs::absolute(FsPath(s_.outDir), ec).lexically_normal());
    if (!fs::is_directory(FsPath(outDir_), ec)) {
      report_.Problem("cannot make the folder " + s_.outDir);
      return false;
    }
    // Two runs in one folder would overwrite each other's results.
    std::string lockError;
    if (lock_.Lock(outDir_, lockError) != FolderLock::Result::Locked) {
      report_.Problem(outDir_ + ": " + lockError + "; wait for it to end or give another --out");
      return false;
    }
    return true;
  }

  // A result per row; a bad row's is final, the others' say what is left if the run stops first.
  void StartResults(std::vector<FleetJob>& good, std::vector<size_t>& goodIndex) {
    results_.resize(jobs_.size());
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
        report_.Problem(s_.jobsFile + " line " + std::to_string(r.line) + ": " + jobs_[i].error +
                        "; the row is left out");
        continue;
      }
      r.reason = "not started: the run was stopped first";
      good.push_back(jobs_[i]);
      goodIndex.push_back(i);
    }
  }

  // Jobs done in an earlier run in this folder with the same operation keep their results.
  void TakeOverEarlierRun(const std::vector<FleetJob>& good, const std::vector<size_t>& goodIndex) {
    std::map<std::string, JobResult> previous;
    for (const auto& job : good) {
      // A missing or unreadable result.json just means the job runs again.
      if (auto text = ReadFileBytes(JobDir(job.Key()) + "/" + kResultFile)) {
        if (auto r = ResultFromJson(*text)) previous.emplace(job.Key(), *r);
      }
    }
    std::vector<std::string> operations;
    for (size_t i : goodIndex) operations.push_back(OperationOf(i));
    ResumePlan plan = PlanResume(good, previous, s_.force, operations);
    for (auto& [g, why] : plan.doneOtherwise) rerunNotes_[goodIndex[g]] = why;
    for (auto& [g, earlier] : plan.carried) CarryOver(earlier, results_[goodIndex[g]]);
    // toRun_ keeps the jobs file's order, and its positions are the scheduler's numbers.
    for (size_t g : plan.toRun) toRun_.push_back(goodIndex[g]);
    if (!plan.carried.empty()) {
      report_.Note(std::to_string(plan.carried.size()) + " of " + std::to_string(good.size()) +
                   " jobs were done in an earlier run; running the other " + std::to_string(toRun_.size()));
    }
    if (!plan.doneOtherwise.empty()) {
      report_.Note(std::to_string(plan.doneOtherwise.size()) +
                   " jobs done in an earlier run with another operation run again");
    }
  }

  // Line, key, ids and extra columns stay as the current jobs file gives them; everything else
  // comes from the earlier result.
  static void CarryOver(const JobResult& earlier, JobResult& r) {
    r.status = earlier.status;
    r.reason = earlier.reason;
    r.attempts = earlier.attempts;
    r.durationMs = earlier.durationMs;
    r.files = earlier.files;
    r.values = earlier.values;
    r.operation = earlier.operation;
  }

  void AddRerunNote(size_t job) {
    auto note = rerunNotes_.find(job);
    // For example, the reason gains " (run again: the earlier done result was of "report a.csv")".
    if (note != rerunNotes_.end()) results_[job].reason += " (" + note->second + ")";
  }

  std::string JobDir(const std::string& key) const { return outDir_ + "/" + key; }

  // The operation a job's result records and a resumed run compares: the command line with the
  // contents of every file it reads, the vehicle's own table included.
  std::string OperationOf(size_t job) {
    std::vector<std::string> inputs = s_.inputFiles;
    const auto& table = s_.table;
    auto own = jobTables_.find(jobs_[job].Key());
    if (own != jobTables_.end()) {
      if (own->second != tank::kSensorTableWord) inputs.push_back(own->second);
    } else if (table && *table != tank::kSensorTableWord) {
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
    if (!s_.report) return;
    for (const auto& [name, cell] : job.extra) {
      if (name != kTableColumn) continue;
      JobTable table = JobTableArgument(cell, s_.jobsFile);
      if (!table.error.empty() && job.error.empty()) job.error = table.error;
      if (!table.argument.empty()) jobTables_[job.Key()] = table.argument;
    }
  }

  // Each job's report gets its page beside it, named for the vehicle when the jobs file names it.
  void AddPageArguments(const FleetJob& j, std::vector<std::string>& argv) const {
    if (!s_.report) return;
    // The page name is derived from the report name only when the run has no --html of its own:
    // "fuel.csv" gives "fuel.html".
    if (!s_.html) argv.insert(argv.end(), {"--html", JobPageName(*s_.report)});
    for (const auto& [name, cell] : j.extra) {
      if (name == kVehicleColumn && !cell.empty()) argv.insert(argv.end(), {"--vehicle", cell});
    }
  }

  // Must match the name the jobs were told to use, or WriteFleetPage will not find their pages. It
  // is empty when no page was asked for.
  std::string JobPage() const {
    return s_.html ? *s_.html : s_.report ? JobPageName(*s_.report) : std::string();
  }

  // The counter only grows. The first round that sees it stops the scheduler and asks each running
  // child to stop once; while the count stays at 1, later rounds do nothing more, and from 2 on
  // every child not yet killed is killed.
  void HandleStop(FleetScheduler& scheduler) {
    const int signals = g_stopSignals.load();
    if (signals == 0) return;
    if (!scheduler.Stopped()) {
      scheduler.Stop();
      stopped_ = true;
      report_.Stopping(running_.size());
      for (Running& r : running_) AskChildToStop(r.child), r.askedToStop = true;
    } else if (signals >= 2) {
      // A second Ctrl+C: the user will not wait for the logouts.
      for (Running& r : running_) {
        if (!r.killed) KillChild(r.child), r.killed = true;
      }
    }
  }

  void StartDue(FleetScheduler& scheduler) {
    // Starts every job that is due now. A job that cannot start ends as Final at once, counts as
    // failed and is reported as not to be retried.
    while (auto next = scheduler.Next(NowMs())) {
      const size_t job = toRun_[*next];
      scheduler.Started(*next, NowMs());
      ChildId child = 0;
      std::string error;
      if (Start(job, child, error)) {
        // Stores the scheduler's number, not the jobs_ index.
        running_.push_back({*next, child, NowMs()});
      } else {
        scheduler.Ended(*next, AttemptEnd::Final, NowMs());
        results_[job].status = JobStatus::Failed;
        results_[job].reason = error;
        results_[job].attempts = scheduler.Attempts(*next);
        ++failed_;
        report_.AttemptEnded(results_[job], false, 0);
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
    // Any stale outcome file is removed so that an earlier attempt's outcome cannot be read as
    // this one's.
    fs::create_directories(FsPath(dir), ec);
    fs::remove(FsPath(dir + "/" + kOutcomeFile), ec);
    ChildLaunch launch;
    launch.argv = {SelfExecutable(), kFleetJobCommand, std::to_string(static_cast<int64_t>(s_.onlineWaitSeconds * 1000)),
                 "--data-dir", dir, "--server", server_, "--tracker-id", j.trackerId, "--sensor", j.sensorId,
                 "--timeout", ShortestText(s_.timeoutSeconds)};
    launch.argv.insert(launch.argv.end(), s_.jobOptions.begin(), s_.jobOptions.end());
    launch.argv.insert(launch.argv.end(), s_.operation.begin(), s_.operation.end());
    AddPageArguments(j, launch.argv);
    // The last --table counts: the vehicle's own over the run's.
    if (auto table = jobTables_.find(j.Key()); table != jobTables_.end())
      launch.argv.insert(launch.argv.end(), {"--table", table->second});
    launch.thisProgram = true;
    launch.workDir = dir;
    // Both passwords reach the child through its standard input, one per line, so they are never
    // among its arguments.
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
      // The entry is copied before erasing it; i stays the same because the next entry moves into
      // that slot.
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
    if (auto text = ReadFileBytes(dir + "/" + kOutcomeFile)) outcome = ResultFromJson(*text);
    fs::remove(FsPath(dir + "/" + kOutcomeFile), ec);
    // A written outcome always wins. Without one, a child stopped by the time-out becomes
    // TimedOut, a child ended during a user stop becomes NotRun, and anything else becomes Failed
    // with its exit code.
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
    // Adds this attempt to the total, so the duration covers every attempt.
    r.durationMs += NowMs() - run.startedMs;
    r.attempts = scheduler.Attempts(run.job);
    r.files = FilesOf(dir);
    // Only LinkFailed lets the scheduler try the job again. While another attempt is due, the
    // counts stay as they are and result.json is not written.
    const bool again =
        scheduler.Ended(run.job, r.status == JobStatus::LinkFailed ? AttemptEnd::LinkFailed : AttemptEnd::Final, NowMs());
    if (!again) (r.status == JobStatus::Done ? done_ : failed_) += 1;
    if (!again && !WriteText(dir + "/" + kResultFile, ResultJson(r), fileMode_)) {
      report_.Problem("cannot write " + dir + "/" + kResultFile);
    }
    report_.AttemptEnded(r, again, again ? scheduler.RetryDelayMs(r.attempts) : 0);
  }

  void WatchTimeouts() {
    // Time is measured from the start of each attempt. A job already asked to stop by a user stop
    // still gets killed once the kill deadline passes.
    const int64_t limit = static_cast<int64_t>(s_.timeoutSeconds * 1000);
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

  void Progress(const FleetScheduler& scheduler, bool last) {
    FleetProgress p;
    p.done = done_;
    p.failed = failed_;
    p.running = scheduler.Running();
    p.waiting = scheduler.Waiting();
    p.ended = scheduler.EndedCount();
    p.elapsedMs = NowMs() - startMs_;
    report_.Progress(p, last);
  }

  FleetRunEnd Finish() {
    // Runs before the summaries so that their vehicle_* columns are filled.
    AddVehicleSums(results_);
    FleetRunEnd end;
    end.started = true;
    end.written = WriteText(outDir_ + "/summary.csv", SummaryCsv(results_, extraColumns_), fileMode_);
    // The second write comes first in the && so it always happens, even when the first one failed.
    end.written = WriteText(outDir_ + "/summary.json", SummaryJson(results_, extraColumns_), fileMode_) && end.written;
    if (!end.written) report_.Problem("cannot write the summary in " + outDir_);
    end.page = s_.report || s_.html;
    if (end.page) {
      std::vector<std::string> jobDirs;
      // An empty key gives an empty folder, and so no link.
      for (const JobResult& r : results_) jobDirs.push_back(r.key.empty() ? std::string() : JobDir(r.key));
      if (!WriteFleetPage(outDir_, results_, jobDirs, JobPage(), fileMode_)) {
        report_.Problem("cannot write " + outDir_ + "/" + kFleetPageName);
        end.written = false;
      }
    }
    end.stopped = stopped_;
    end.outDir = outDir_;
    // The results are moved out, so the run object is not used again after Finish.
    end.results = std::move(results_);
    end.extraColumns = std::move(extraColumns_);
    return end;
  }

  const FleetRunSettings& s_;
  IFleetRunReport& report_;
  const std::string operation_;  // as result.json records it, to tell a resumed run what was done
  std::map<size_t, std::string> rerunNotes_;  // job → why a job done before runs again
  FolderLock lock_;
  // Holds 0600 until ReadJobs sets the mode from the jobs file.
  unsigned fileMode_ = 0600;
  std::vector<FleetJob> jobs_;
  std::vector<std::string> extraColumns_;
  std::map<std::string, std::string> jobTables_;  // job key -> its --table, from the jobs file
  std::map<std::string, std::string> inputNotes_;  // input file -> its InputsNote, read once per run
  std::vector<JobResult> results_;
  std::vector<size_t> toRun_;  // indexes into jobs_, in the scheduler's numbering
  std::vector<Running> running_;
  std::string outDir_, server_;
  int64_t startMs_ = 0;
  size_t done_ = 0, failed_ = 0;  // jobs of this run that ended for good
  bool stopped_ = false;
};

}  // namespace

// The FleetRun, and with it lock_, lives only for the length of this call.
FleetRunEnd RunFleet(const FleetRunSettings& settings, IFleetRunReport& report) {
  return FleetRun(settings, report).Run();
}

}  // namespace zentrel::fleet
