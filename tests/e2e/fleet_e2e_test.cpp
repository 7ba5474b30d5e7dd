// zentrel-cli fleet against a simulated fleet behind a real loopback configuration server: the
// summary names the right end for every kind of tracker, a stopped run resumes to the same
// summary, and shards merge into the whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "fleet/fleet_folder.h"
#include "fleet/fleet_jobs.h"
#include "fleet/fleet_result.h"
#include "tests/e2e/process.h"
#include "tests/foundation/temp_dir.h"

namespace zentrel::e2e {
namespace {

namespace fs = std::filesystem;
using fleet::JobResult;
using fleet::JobStatus;

using testing::ReadAll;

// Returns the first extra column of a summary row with this name, or "" when there is none, so a
// row without sim_role falls to the bad-row branch.
std::string Extra(const JobResult& r, const std::string& name) {
  for (const auto& [k, v] : r.extra) {
    if (k == name) return v;
  }
  return "";
}

// Same linear lookup over the values read from the sensor; "" when the name is absent.
std::string Value(const JobResult& r, const std::string& name) {
  for (const auto& [k, v] : r.values) {
    if (k == name) return v;
  }
  return "";
}

std::vector<JobResult> Summary(const std::string& dir) {
  std::vector<JobResult> rows;
  std::vector<std::string> extra;
  std::string error;
  // EXPECT rather than ASSERT, so a parse failure is recorded together with the folder and the
  // parser's error, and the caller still gets the rows vector.
  EXPECT_TRUE(fleet::ResultsFromSummaryCsv(ReadAll(dir + "/summary.csv"), rows, extra, error)) << dir << ": " << error;
  return rows;
}

// What must be the same whichever way the fleet was run; attempts and times may differ.
std::string Essence(const std::vector<JobResult>& rows) {
  std::string out;
  for (const auto& r : rows) {
    out += std::to_string(r.line) + " " + r.key + " " + fleet::StatusText(r.status) + " " + r.reason;
    for (const auto& [k, v] : r.values) out += " " + k + "=" + v;
    out += "\n";
  }
  return out;
}

size_t CountDone(const std::string& out) {
  size_t n = 0;
  // With the error_code form, a folder that does not exist yet gives 0 instead of throwing.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(out, ec)) {
    // A job counts as done once its folder's result.json says "status":"done".
    if (ReadAll(e.path().string() + "/result.json").find("\"status\":\"done\"") != std::string::npos) ++n;
  }
  return n;
}

// The processes whose parent is pid, from /proc.
std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    // Only numeric entries are processes; entries such as "self" are skipped.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = ReadAll(e.path().string() + "/stat");
    // The command name in stat sits in parentheses and may itself hold spaces or ')', so the last
    // ')' is searched for. For "1234 (zentrel-cli) S 1200 …", substr(close + 2) begins at "S",
    // which gives state 'S' and parent 1200.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == pid) children.push_back(std::stoi(name));
  }
  return children;
}

// Waits for the child to end; false (and the child killed) after the time given.
bool Reaped(pid_t pid, int seconds, int* status = nullptr) {
  int s = 0;
  // The loop polls every 50 ms, 20 times a second, so 60 seconds means at most 1200 polls.
  for (int i = 0; i < seconds * 20; ++i) {
    if (waitpid(pid, &s, WNOHANG) == pid) {
      if (status) *status = s;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // On timeout the child is killed and then waited for with a blocking wait, so no zombie is left
  // behind.
  kill(pid, SIGKILL);
  waitpid(pid, &s, 0);
  return false;
}

// One simulated server and one jobs file serve the whole suite; each test writes to its own --out
// folder under dir_.
class FleetE2e : public ::testing::Test {
protected:
  // 20 trackers, which together with the appended bad row makes 21 summary rows.
  static constexpr int kTrackers = 20;

  static void SetUpTestSuite() {
    char pattern[] = "/tmp/zentrel-fleet-e2e-XXXXXX";
    dir_ = mkdtemp(pattern);
    jobs_ = dir_ + "/jobs.csv";
    // 2 offline, 1 refusing sensor, 1 wrong password, the other 16 fine.
    sim_ = new Background({ZENTREL_SIM_PATH, "server", "--listen", "127.0.0.1:0", "--fleet", std::to_string(kTrackers),
                           "--tracker-id", "300000", "--tracker-password", "k{id}", "--fleet-offline", "10",
                           "--fleet-refusing", "5", "--fleet-wrong-password", "5", "--fleet-jobs", jobs_});
    server_ = sim_->ValueAfter("Configuration server: ");
    // The address is the text after "Configuration server: " up to the first space.
    server_ = server_.substr(0, server_.find(' '));
    std::ofstream(jobs_, std::ios::app) << "300001,k300001,NOT-A-SENSOR,bad row\n";
  }
  static void TearDownTestSuite() {
    // The simulator object is deleted before its folder is removed.
    delete sim_;
    sim_ = nullptr;
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  static std::vector<std::string> FleetArgs(const std::string& out, std::vector<std::string> extra,
                                            int parallel = kTrackers) {
    // The common fleet command: 2 attempts, 0.5 s between tries and a 3 s online wait. By default
    // parallel equals kTrackers, so all 20 jobs can run at once.
    std::vector<std::string> args = {ZENTREL_CLI_PATH, "--data-dir", dir_ + "/data", "--server", server_, "fleet",
                                     jobs_, "--out", out, "--parallel", std::to_string(parallel), "--attempts", "2",
                                     "--retry-delay", "0.5", "--online-wait", "3"};
    args.insert(args.end(), extra.begin(), extra.end());
    // The operation always comes last; the online rows expect a work mode of "387" to be read back
    // after this set-mode.
    args.insert(args.end(), {"set-mode", "--algorithm", "1", "--range", "0", "--smoothing", "3", "--thermal", "1"});
    return args;
  }
  static RunResult Fleet(const std::string& out, std::vector<std::string> extra) {
    // Every whole-fleet run gets 240 s.
    return RunProcess(FleetArgs(out, std::move(extra)), WithTimeout(240));
  }

  // Trackers of the simulated fleet in one role: "id,password" rows for a jobs file.
  static std::vector<std::pair<std::string, std::string>> Trackers(const std::string& role, size_t count) {
    std::vector<std::pair<std::string, std::string>> found;
    // Takes, up to count, the simulator's rows that parse without error and whose single extra
    // column is the role, as (tracker ID, password) pairs.
    for (const fleet::FleetJob& j : fleet::ParseJobsFile(ReadAll(jobs_)).jobs) {
      if (found.size() < count && j.error.empty() && j.extra.size() == 1 && j.extra[0].second == role) {
        found.emplace_back(j.trackerId, j.trackerPassword);
      }
    }
    return found;
  }
  static std::string JobsFile(const std::string& name, const std::string& rows) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << "tracker_id,tracker_password,sensor_id\n" << rows;
    // Mode 0600, so these jobs files never set off the warning about a file others can read.
    chmod(path.c_str(), 0600);
    return path;
  }
  // A fleet run in the background, as a scheduler starts one; its output goes to files. Its jobs
  // are paced as RunProcess paces a run.
  static pid_t StartFleet(const std::vector<std::string>& args, const std::string& logs) {
    // argv and envp are built before fork, so the child only redirects its output and execs;
    // _exit(127) ends a child whose exec failed without running the parent's exit handlers.
    std::vector<std::string> a = args, env = ChildEnvironment({});
    auto argv = Argv(a), envp = Argv(env);
    pid_t pid = fork();
    if (pid == 0) {
      freopen((logs + ".out").c_str(), "w", stdout);
      freopen((logs + ".err").c_str(), "w", stderr);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    return pid;
  }
  // Waits until n jobs of the run have their child started.
  static bool JobsStarted(const std::string& out, size_t n) {
    // Up to 600 polls of 50 ms, 30 s in all; a job counts as started once its folder holds
    // output.json.part.
    for (int i = 0; i < 600; ++i) {
      size_t started = 0;
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(out, ec)) started += fs::exists(e.path() / "output.json.part");
      if (started >= n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // static inline members give the suite one copy of each, set in SetUpTestSuite.
  static inline std::string dir_, jobs_, server_;
  static inline Background* sim_ = nullptr;
  // The uninterrupted run of the whole fleet, the measure for the others; once per process.
  static const RunResult& Whole() {
    // A function-local static, so the first test to call Whole runs the fleet and later tests
    // reuse its result; each comparing test calls Whole first, so test order does not matter.
    static const RunResult whole = Fleet(dir_ + "/whole", {});
    return whole;
  }
};

TEST_F(FleetE2e, SummaryNamesTheRightEndForEveryJob) {
  const RunResult& whole = Whole();
  // Status 1 because some jobs did not end done.
  ASSERT_EQ(whole.exitCode, 1) << whole.err;
  std::vector<JobResult> rows = Summary(dir_ + "/whole");
  // 20 tracker rows plus the bad row.
  ASSERT_EQ(rows.size(), size_t{kTrackers + 1});
  std::map<std::string, int> roles;
  for (const JobResult& r : rows) {
    const std::string role = Extra(r, "sim_role");
    ++roles[role];
    SCOPED_TRACE(r.key + " (" + role + "): " + r.reason);
    if (role == "online") {
      EXPECT_EQ(r.status, JobStatus::Done);
      EXPECT_EQ(r.attempts, 1);
      EXPECT_EQ(Value(r, "serial"), r.trackerId);  // the simulated sensor's serial is its ID's digits
      EXPECT_EQ(Value(r, "firmware"), "27");
      EXPECT_EQ(Value(r, "work_mode"), "387");  // what was written, read back
    } else if (role == "offline") {
      EXPECT_EQ(r.status, JobStatus::LinkFailed);
      EXPECT_EQ(r.attempts, 2) << "a failed link is tried again";
      EXPECT_NE(r.reason.find("not online"), std::string::npos);
    } else if (role == "refusing") {
      EXPECT_EQ(r.status, JobStatus::Refused);
      EXPECT_EQ(r.attempts, 1);
      EXPECT_NE(Value(r, "work_mode"), "387") << "a refused change is not shown as the sensor's value";
    } else if (role == "wrong password") {
      EXPECT_EQ(r.status, JobStatus::Refused);
      EXPECT_EQ(r.attempts, 1) << "a wrong password is not tried again";
      EXPECT_NE(r.reason.find("refused the login"), std::string::npos);
    } else {
      EXPECT_EQ(role, "bad row");
      EXPECT_EQ(r.status, JobStatus::BadRow);
      EXPECT_EQ(r.line, kTrackers + 2);
    }
  }
  // 16 + 2 + 1 + 1 accounts for all 20 trackers.
  EXPECT_EQ(roles["online"], 16);
  EXPECT_EQ(roles["offline"], 2);
  EXPECT_EQ(roles["refusing"], 1);
  EXPECT_EQ(roles["wrong password"], 1);
  // stderr must name the bad row's line and the sensor_id column.
  EXPECT_NE(whole.err.find("line " + std::to_string(kTrackers + 2) + ": sensor_id"), std::string::npos) << whole.err;
  EXPECT_NE(whole.out.find("16 done"), std::string::npos) << whole.out;
  // Each job's own folder holds its result and output.
  const JobResult& first = rows[1];
  EXPECT_NE(ReadAll(dir_ + "/whole/" + first.key + "/result.json").find("\"status\":\"done\""), std::string::npos);
  EXPECT_NE(ReadAll(dir_ + "/whole/" + first.key + "/output.json").find("\"values\":["), std::string::npos);
  EXPECT_NE(ReadAll(dir_ + "/whole/summary.json").find("\"done\":16"), std::string::npos);

  // No password anywhere, and no settings file written.
  std::string everything = whole.out + whole.err;
  // Gathers the run's output and the contents of every file in its folder, then searches them for
  // each password k300000 to k300019.
  for (const auto& e : fs::recursive_directory_iterator(dir_ + "/whole")) {
    EXPECT_NE(e.path().filename(), "zentrel_tool_setup.ini") << e.path();
    if (e.is_regular_file()) everything += ReadAll(e.path().string());
  }
  // The shared data dir must not gain a settings file either.
  EXPECT_FALSE(fs::exists(dir_ + "/data/zentrel_tool_setup.ini"));
  for (int i = 0; i < kTrackers; ++i) {
    const std::string password = "k" + std::to_string(300000 + i);
    EXPECT_EQ(everything.find(password), std::string::npos) << password;
  }
  // The simulator writes the jobs file for its owner only: nothing to warn about.
  EXPECT_EQ(whole.err.find("others can read"), std::string::npos);
}

TEST_F(FleetE2e, AJobsFileOthersCanReadIsWarnedAbout) {
  const std::string open = dir_ + "/open.csv";
  std::ofstream(open) << "tracker_id,tracker_password,sensor_id\n1,secret,bad\n";
  // 0644 gives others read access; the warning must quote that mode, and the run still ends with
  // 1, as its only row cannot be run.
  chmod(open.c_str(), 0644);
  RunResult r = RunProcess({ZENTREL_CLI_PATH, "--server", server_, "fleet", open, "--out", dir_ + "/open", "read"});
  EXPECT_NE(r.err.find("others can read it (mode 0644)"), std::string::npos) << r.err;
  EXPECT_EQ(r.exitCode, 1);
}

TEST_F(FleetE2e, ASessionLogsOutOfTheServerAtItsEnd) {
  // The relay is freed at once, so a retry or the next job for the same tracker finds it free.
  const std::string data = dir_ + "/logout";
  // A single read session for tracker 300019 at log level 3, so the session's traffic reaches the
  // log files.
  RunResult r = RunProcess({ZENTREL_CLI_PATH, "--data-dir", data, "--server", server_, "--tracker-id", "300019",
                            "--tracker-password", "k300019", "--sensor", "E300019", "--log-level", "3", "read"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string log;
  for (const auto& e : fs::recursive_directory_iterator(data + "/Logs")) {
    if (!e.is_regular_file()) continue;
    const std::string bytes = ReadAll(e.path().string());
    // Every other byte is kept, the low byte of each UTF-16LE unit: bytes 'T',0,'x',0 give "Tx".
    for (size_t i = 0; i < bytes.size(); i += 2) log += bytes[i];  // UTF-16LE, all of it 8-bit here
  }
  const size_t logout = log.find("Tx;$DISCONNECT:");
  ASSERT_NE(logout, std::string::npos) << log;
  // The reply is searched for from the logout onward, so it must come after the logout was sent.
  EXPECT_NE(log.find("Rx;$DISCONNECTED", logout), std::string::npos) << log;
}

TEST_F(FleetE2e, AStoppedRunResumesToTheSameSummary) {
  const std::string out = dir_ + "/stopped";
  const std::string errFile = dir_ + "/stopped.err";
  // With parallel 6 some jobs wait their turn; the logs go to out.out and out.err, which is
  // errFile.
  const pid_t pid = StartFleet(FleetArgs(out, {}, 6), out);
  ASSERT_GT(pid, 0);
  // Stopped as a scheduler stops it, once some jobs are done and others still run.
  for (int i = 0; i < 1200 && CountDone(out) < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  // After SIGTERM the run must exit on its own with status 1 and not die by the signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::vector<JobResult> partial = Summary(out);
  size_t done = 0, notRun = 0;
  for (const auto& r : partial) {
    done += r.status == JobStatus::Done;
    notRun += r.status == JobStatus::NotRun;
  }
  EXPECT_GE(done, 3u);
  EXPECT_GT(notRun, 0u) << ReadAll(errFile);
  // Nothing half-written: every job folder's files are whole ones.
  for (const auto& e : fs::recursive_directory_iterator(out)) EXPECT_NE(e.path().extension(), ".part") << e.path();

  // The same command with the same --out resumes, and stderr must report how many jobs were
  // already done.
  RunResult resumed = Fleet(out, {});
  EXPECT_NE(resumed.err.find(std::to_string(done) + " of 20 jobs were done in an earlier run"), std::string::npos)
      << resumed.err;
  std::vector<JobResult> rows = Summary(out);
  // Makes sure the reference run exists before its folder is read.
  Whole();
  EXPECT_EQ(Essence(rows), Essence(Summary(dir_ + "/whole")));
  for (const auto& r : partial) {
    if (r.status != JobStatus::Done) continue;
    auto again = std::find_if(rows.begin(), rows.end(), [&](const JobResult& x) { return x.key == r.key; });
    ASSERT_NE(again, rows.end());
    // An equal duration shows the earlier result was kept and the job was not run again.
    EXPECT_EQ(again->durationMs, r.durationMs) << "a done job is not run again";
  }
}

TEST_F(FleetE2e, ShardsMergeIntoTheWhole) {
  // Three machines' worth, here three processes at once.
  std::vector<std::thread> shards;
  // Sized before the threads start, so each thread writes only its own slot and the vector never
  // reallocates.
  std::vector<RunResult> results(3);
  for (int k = 1; k <= 3; ++k) {
    // k is captured by value, so each thread keeps its own shard number, 1/3 to 3/3.
    shards.emplace_back([&, k] {
      results[k - 1] = Fleet(dir_ + "/shard" + std::to_string(k), {"--shard", std::to_string(k) + "/3"});
    });
  }
  for (auto& t : shards) t.join();
  size_t total = 0;
  for (int k = 1; k <= 3; ++k) total += Summary(dir_ + "/shard" + std::to_string(k)).size();
  // Together the shards' summaries must hold the 21 rows of the whole run.
  EXPECT_EQ(total, size_t{kTrackers + 1});
  RunResult merged = RunProcess({ZENTREL_CLI_PATH, "fleet-merge", "--out", dir_ + "/merged", dir_ + "/shard1",
                                 dir_ + "/shard2", dir_ + "/shard3"});
  // The merged summary ends with 1 like the whole run, and its rows must match the whole run's.
  EXPECT_EQ(merged.exitCode, 1) << merged.err;
  Whole();
  EXPECT_EQ(Essence(Summary(dir_ + "/merged")), Essence(Summary(dir_ + "/whole")));
}

TEST_F(FleetE2e, ReplacingTheProgramMidRunChangesNothing) {
  // What a package upgrade does while a scheduled run goes on: a new file renamed over the old.
  const std::string bin = dir_ + "/bin", program = bin + "/zentrel-cli";
  fs::create_directories(bin);
  // The run starts from this copy, so the test can replace the file without touching the built
  // program.
  fs::copy_file(ZENTREL_CLI_PATH, program, fs::copy_options::overwrite_existing);
  std::vector<std::string> args = FleetArgs(dir_ + "/upgraded", {}, 3);
  args[0] = program;
  bool replaced = false;
  ProcessOptions options;
  // Called on the run's stderr; the first time a job reports "): done", a shell script that exits
  // 0 is renamed over the copy, and only once. The test then expects the summary to equal the
  // whole run's.
  options.watchErr = [&](const std::string& err) {
    if (replaced || err.find("): done") == std::string::npos) return;
    std::ofstream(bin + "/new") << "#!/bin/sh\nexit 0\n";
    chmod((bin + "/new").c_str(), 0755);
    fs::rename(bin + "/new", program);
    replaced = true;
  };
  RunResult r = RunProcess(args, options);
  ASSERT_TRUE(replaced) << r.err;
  EXPECT_EQ(r.exitCode, 1) << r.err;
  Whole();
  EXPECT_EQ(Essence(Summary(dir_ + "/upgraded")), Essence(Summary(dir_ + "/whole"))) << r.err;
}

TEST_F(FleetE2e, RowsOfOneTrackerAreServedOneSessionAtATime) {
  // Uses one tracker that the simulator has online.
  auto online = Trackers("online", 1);
  ASSERT_EQ(online.size(), 1u);
  const auto& [id, password] = online[0];
  // Two sensors on one truck (the simulated one carries only the first); the second row writes the
  // ID as a spreadsheet may. Run together, the second login would be turned away as busy.
  const std::string jobs =
      JobsFile("one-truck.csv", id + "," + password + ",E" + id + "\n0" + id + "," + password + ",ET" + id + "\n");
  // Parallel 2 and a single attempt: both rows share a tracker, the second written with a leading
  // 0, and neither may fail as busy. The second sensor is not on the tracker, so that row must end
  // NotFound.
  RunResult r = RunProcess({ZENTREL_CLI_PATH, "--data-dir", dir_ + "/data", "--server", server_, "fleet", jobs, "--out",
                            dir_ + "/one-truck", "--parallel", "2", "--attempts", "1", "--online-wait", "5", "read"},
                           WithTimeout(240));
  std::vector<JobResult> rows = Summary(dir_ + "/one-truck");
  ASSERT_EQ(rows.size(), 2u) << r.err;
  EXPECT_EQ(rows[0].status, JobStatus::Done) << rows[0].reason;
  for (const JobResult& row : rows) {
    // Both rows report the same tracker ID, so the leading 0 in the second row does not make it a
    // different tracker.
    EXPECT_EQ(row.trackerId, id);
    EXPECT_EQ(row.reason.find("busy"), std::string::npos) << row.key << ": " << row.reason;
    // Rows are compared by address to pick out every row but the first.
    if (&row != &rows[0]) {
      EXPECT_EQ(row.status, JobStatus::NotFound) << row.key << ": " << row.reason;
    }
  }
}

TEST_F(FleetE2e, ADoneJobOfAnotherOperationRunsAgain) {
  std::string rows;
  // Two online trackers, each with its own E-sensor.
  for (const auto& [id, password] : Trackers("online", 2)) rows += id + "," + password + ",E" + id + "\n";
  const std::string jobs = JobsFile("resume-op.csv", rows), out = dir_ + "/resume-op";
  const std::vector<std::string> args = {ZENTREL_CLI_PATH, "--data-dir", dir_ + "/data", "--server", server_, "fleet",
                                         jobs, "--out", out, "--online-wait", "5"};
  // Both commands share the jobs file and --out; only the operation differs, read first and
  // set-mode second.
  std::vector<std::string> read = args, setMode = args;
  read.push_back("read");
  setMode.insert(setMode.end(), {"set-mode", "--algorithm", "1", "--range", "0", "--smoothing", "3", "--thermal", "1"});
  RunResult first = RunProcess(read, WithTimeout(240));
  ASSERT_EQ(first.exitCode, 0) << first.err;
  RunResult second = RunProcess(setMode, WithTimeout(240));
  EXPECT_EQ(second.exitCode, 0) << second.err;
  // The second run must run both done jobs again, saying so in stderr and in each row's reason.
  EXPECT_NE(second.err.find("2 jobs done in an earlier run with another operation run again"), std::string::npos)
      << second.err;
  for (const JobResult& row : Summary(out)) {
    EXPECT_EQ(row.status, JobStatus::Done);
    EXPECT_NE(row.reason.find("(run again: the earlier done result was of \"read\")"), std::string::npos) << row.reason;
    // result.json records the operation as its words joined by spaces.
    EXPECT_NE(ReadAll(out + "/" + row.key + "/result.json")
                  .find("\"operation\":\"set-mode --algorithm 1 --range 0 --smoothing 3 --thermal 1\""),
              std::string::npos);
  }
  // A third run of the same set-mode finds both jobs done and runs neither.
  RunResult third = RunProcess(setMode, WithTimeout(240));
  EXPECT_NE(third.err.find("2 of 2 jobs were done in an earlier run"), std::string::npos) << third.err;
}

TEST_F(FleetE2e, AClosedTerminalStopsTheRunWithItsSummary) {
  std::string rows;
  // Offline trackers with a 100 s online wait keep both jobs running when the hangup arrives.
  for (const auto& [id, password] : Trackers("offline", 2)) rows += id + "," + password + ",E" + id + "\n";
  const std::string out = dir_ + "/hangup";
  std::vector<std::string> args = {ZENTREL_CLI_PATH, "--server", server_, "fleet", JobsFile("hangup.csv", rows),
                                   "--out", out, "--online-wait", "100", "read"};
  const pid_t pid = StartFleet(args, out);
  ASSERT_TRUE(JobsStarted(out, 2));
  kill(pid, SIGHUP);
  int status = 0;
  // The run gets 60 s to end after SIGHUP; otherwise it is killed and the test fails.
  ASSERT_TRUE(Reaped(pid, 60, &status));
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::vector<JobResult> summary = Summary(out);
  ASSERT_EQ(summary.size(), 2u);
  // Neither job finished, so both rows are NotRun.
  for (const JobResult& row : summary) EXPECT_EQ(row.status, JobStatus::NotRun) << row.reason;
  EXPECT_NE(ReadAll(out + ".err").find("stopped; run the same command again"), std::string::npos);
}

TEST_F(FleetE2e, JobsEndWhenTheRunIsKilled) {
  std::string rows;
  for (const auto& [id, password] : Trackers("offline", 2)) rows += id + "," + password + ",E" + id + "\n";
  const std::string out = dir_ + "/killed";
  std::vector<std::string> args = {ZENTREL_CLI_PATH, "--server", server_, "fleet", JobsFile("killed.csv", rows),
                                   "--out", out, "--online-wait", "100", "read"};
  // The orphaned jobs come to this process, so their end can be seen.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  const pid_t pid = StartFleet(args, out);
  ASSERT_TRUE(JobsStarted(out, 2));
  // The run's direct children at this point, expected to be the two jobs.
  const std::vector<pid_t> jobs = ChildrenOf(pid);
  EXPECT_EQ(jobs.size(), 2u);
  // SIGKILL leaves the run no chance to stop its jobs; each job must end within 20 s on its own
  // and is reaped here through the subreaper setting.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  for (pid_t job : jobs) EXPECT_TRUE(Reaped(job, 20)) << "job " << job << " outlived its run";
  // The subreaper setting is turned off again so it does not carry into later tests.
  prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST_F(FleetE2e, ASecondRunInTheSameFolderEndsAtOnce) {
  const std::string out = dir_ + "/locked";
  fs::create_directories(out);
  fleet::FolderLock first;
  std::string error;
  // The test holds the folder lock, so the CLI run that follows finds the folder taken.
  ASSERT_EQ(first.Lock(out, error), fleet::FolderLock::Result::Locked) << error;
  RunResult r = RunProcess({ZENTREL_CLI_PATH, "--server", server_, "fleet", jobs_, "--out", out, "read"},
                           WithTimeout(60));
  // The second run stops with 64 before any job, so no summary is written.
  EXPECT_EQ(r.exitCode, 64);
  EXPECT_NE(r.err.find("another fleet run is using this folder; wait for it to end or give another --out"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(out + "/summary.csv"));
}

TEST_F(FleetE2e, APasswordLikeColumnStopsTheRunBeforeAnyJob) {
  const std::string jobs = dir_ + "/pwd.csv", out = dir_ + "/pwd";
  // The sensor_pwd column must stop the run before any job; no --out folder is created, and its
  // value 4711 appears in no output.
  std::ofstream(jobs) << "tracker_id,tracker_password,sensor_id,sensor_pwd\n300001,k300001,E300001,4711\n";
  chmod(jobs.c_str(), 0600);
  RunResult r = RunProcess({ZENTREL_CLI_PATH, "--server", server_, "fleet", jobs, "--out", out, "read"},
                           WithTimeout(60));
  EXPECT_EQ(r.exitCode, 64);
  EXPECT_NE(r.err.find("the column \"sensor_pwd\" looks like a password"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ((r.out + r.err).find("4711"), std::string::npos);
}

TEST_F(FleetE2e, APlantedJobFolderLinkIsNotFollowed) {
  const std::string out = dir_ + "/planted", elsewhere = dir_ + "/elsewhere";
  fs::create_directories(out);
  fs::create_directories(elsewhere);
  // The job's folder name, tracker ID and sensor ID joined by "-", already exists as a link to
  // another folder.
  fs::create_directory_symlink(elsewhere, out + "/1-E100001");
  const std::string jobs = JobsFile("planted.csv", "1,pw,E100001\n");
  // The job must fail with a reason naming the symbolic link, and nothing may be written into the
  // link's target.
  RunResult r = RunProcess({ZENTREL_CLI_PATH, "--server", "127.0.0.1:1", "fleet", jobs, "--out", out, "read"},
                           WithTimeout(60));
  EXPECT_EQ(r.exitCode, 1) << r.err;
  std::vector<JobResult> rows = Summary(out);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].status, JobStatus::Failed);
  EXPECT_NE(rows[0].reason.find("is a symbolic link"), std::string::npos) << rows[0].reason;
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(FleetE2e, OutputFilesAreNoWiderThanTheJobsFile) {
  const std::string jobs = dir_ + "/private.csv", out = dir_ + "/private";
  std::ofstream(jobs) << "tracker_id,tracker_password,sensor_id\n1,secret,bad\n";
  chmod(jobs.c_str(), 0600);
  // A umask of 022 would allow 0644 files; the summaries must still come out 0600, the jobs file's
  // mode, and the old umask is put back afterwards.
  const mode_t before = umask(022);
  RunResult r = RunProcess({ZENTREL_CLI_PATH, "--server", server_, "fleet", jobs, "--out", out, "read"},
                           WithTimeout(60));
  umask(before);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  for (const char* name : {"/summary.csv", "/summary.json"}) {
    struct stat st {};
    ASSERT_EQ(stat((out + name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
}

TEST_F(FleetE2e, LinksPlantedInsideAJobFolderAreNotWrittenThrough) {
  auto online = Trackers("online", 1);
  ASSERT_EQ(online.size(), 1u);
  const auto& [id, password] = online[0];
  const std::string jobs = JobsFile("inside.csv", id + "," + password + ",E" + id + "\n");
  // Each pass uses a fresh --out whose job folder has History or Logs planted as a link. A backup
  // at log level 3 would write into both, so the job must fail naming the planted link and leave
  // the target empty.
  for (const char* planted : {"History", "Logs"}) {
    SCOPED_TRACE(planted);
    const std::string out = dir_ + "/inside-" + planted, elsewhere = dir_ + "/elsewhere-" + planted;
    fs::create_directories(out + "/" + id + "-E" + id);
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(elsewhere, out + "/" + id + "-E" + id + "/" + planted);
    RunResult r = RunProcess({ZENTREL_CLI_PATH, "--server", server_, "--log-level", "3", "fleet", jobs, "--out", out,
                              "--online-wait", "5", "backup"},
                             WithTimeout(120));
    EXPECT_EQ(r.exitCode, 1) << r.err;
    std::vector<JobResult> rows = Summary(out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].status, JobStatus::Failed);
    EXPECT_NE(rows[0].reason.find("planted in the job's folder"), std::string::npos) << rows[0].reason;
    EXPECT_TRUE(fs::is_empty(elsewhere));
  }
}

TEST_F(FleetE2e, EveryFileAJobWritesIsNoWiderThanTheJobsFile) {
  auto online = Trackers("online", 1);
  ASSERT_EQ(online.size(), 1u);
  const auto& [id, password] = online[0];
  const std::string jobs = JobsFile("narrow.csv", id + "," + password + ",E" + id + "\n"), out = dir_ + "/narrow";
  // Under umask 022, every regular file the job writes, except the run's .fleet.lock, must have no
  // group or other permission bits.
  const mode_t before = umask(022);
  RunResult r = RunProcess({ZENTREL_CLI_PATH, "--server", server_, "--log-level", "3", "fleet", jobs, "--out", out,
                            "--online-wait", "5", "backup"},
                           WithTimeout(120));
  umask(before);
  ASSERT_EQ(r.exitCode, 0) << r.err << ReadAll(out + "/summary.csv");
  size_t files = 0;
  bool snapshot = false, log = false;
  for (const auto& e : fs::recursive_directory_iterator(out)) {
    if (!e.is_regular_file() || e.path().filename() == ".fleet.lock") continue;
    ++files;
    const std::string path = e.path().string();
    snapshot = snapshot || path.find("/History/") != std::string::npos;
    log = log || path.find("/Logs/") != std::string::npos;
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 077, 0u) << path << std::oct << " mode " << (st.st_mode & 0777);
  }
  // At least one snapshot under History and one log under Logs must have been seen, so the mode
  // check covered both.
  EXPECT_TRUE(snapshot && log) << files << " files";
}

}  // namespace
}  // namespace zentrel::e2e
