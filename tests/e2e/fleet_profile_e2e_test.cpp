// A simulated fleet behind a loopback configuration server: every sensor backed up, a profile made
// from one backup, two sensors drifted, found by check-profile and brought back by apply-profile.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fleet/fleet_result.h"
#include "tests/e2e/process.h"
#include "tests/foundation/temp_dir.h"

namespace zentrel::e2e {
namespace {

namespace fs = std::filesystem;

using testing::ReadAll;

// Parses the summary.csv of one output folder. A parse failure is recorded as a non-fatal
// expectation failure, and whatever rows were filled are still returned.
std::vector<fleet::JobResult> Rows(const std::string& dir) {
  std::vector<fleet::JobResult> rows;
  std::vector<std::string> extra;
  std::string error;
  EXPECT_TRUE(fleet::ResultsFromSummaryCsv(ReadAll(dir + "/summary.csv"), rows, extra, error)) << error;
  return rows;
}

// Returns an empty string when the name is absent, so a row without a differs value matches
// neither "yes" nor "no".
std::string Value(const fleet::JobResult& r, const std::string& name) {
  for (const auto& [k, v] : r.values) {
    if (k == name) return v;
  }
  return "";
}

TEST(FleetProfileE2e, DriftedSensorsFoundAndBroughtBack) {
  // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array.
  char pattern[] = "/tmp/zentrel-fleet-profile-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const std::string jobs = dir + "/jobs.csv";
  // Four simulated sensors whose tracker ids start at 400000 and whose passwords follow p{id}. The
  // simulator writes their jobs file itself.
  Background sim({ZENTREL_SIM_PATH, "server", "--listen", "127.0.0.1:0", "--fleet", "4", "--tracker-id", "400000",
                  "--tracker-password", "p{id}", "--fleet-jobs", jobs});
  std::string server = sim.ValueAfter("Configuration server: ");
  // The announced line carries more text after the address, so only the part before the first
  // space is kept.
  server = server.substr(0, server.find(' '));
  ASSERT_FALSE(server.empty());
  // Every run shares one data folder and server but writes into its own subfolder of dir. The
  // operation and its options go after the common ones.
  auto fleet = [&](const std::string& jobsFile, const std::string& out, std::vector<std::string> operation) {
    std::vector<std::string> args = {ZENTREL_CLI_PATH, "--data-dir", dir + "/data", "--server", server, "fleet",
                                     jobsFile, "--out", dir + "/" + out, "--online-wait", "10"};
    args.insert(args.end(), operation.begin(), operation.end());
    return RunProcess(args, WithTimeout(240));
  };

  RunResult backup = fleet(jobs, "backup", {"backup"});
  ASSERT_EQ(backup.exitCode, 0) << backup.err;
  // Each job's snapshot in its folder, named after the sensor and the time.
  std::string first;
  // The first job's folder is named tracker-sensor. The rfind at position 0 is a prefix test, and
  // if several snapshots match, the last one iterated is kept.
  for (const auto& e : fs::directory_iterator(dir + "/backup/400000-E400000")) {
    if (e.path().filename().string().rfind("E400000-", 0) == 0) first = e.path().string();
  }
  ASSERT_FALSE(first.empty());
  RunResult make = RunProcess({ZENTREL_CLI_PATH, "make-profile", first, "--keep", "WM", "--out", dir + "/mode.json"});
  ASSERT_EQ(make.exitCode, 0) << make.err;

  // Two sensors set another way.
  std::istringstream lines(ReadAll(jobs));
  std::string header, row1, row2;
  // The comma operator runs the three reads in order: the header, then the first two jobs.
  std::getline(lines, header), std::getline(lines, row1), std::getline(lines, row2);
  std::ofstream(dir + "/two.csv") << header << "\n" << row1 << "\n" << row2 << "\n";
  fs::permissions(dir + "/two.csv", fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(fleet(dir + "/two.csv", "drift", {"set-mode", "--algorithm", "0", "--range", "0", "--smoothing", "9",
                                               "--thermal", "1"}).exitCode, 0);

  RunResult check = fleet(jobs, "check", {"check-profile", dir + "/mode.json"});
  // Exit code 1 because some jobs differ.
  EXPECT_EQ(check.exitCode, 1) << check.err;
  int differing = 0;
  for (const fleet::JobResult& r : Rows(dir + "/check")) {
    SCOPED_TRACE(r.key + ": " + r.reason);
    if (Value(r, "differs") == "yes") {
      ++differing;
      // The four settings the drift run changed.
      EXPECT_EQ(r.reason, "settings differ: wm_alg, wm_rng, wm_sm, wm_tc");
    } else {
      EXPECT_EQ(Value(r, "differs"), "no");
      EXPECT_EQ(r.status, fleet::JobStatus::Done);
    }
  }
  // Exactly the two jobs of two.csv.
  EXPECT_EQ(differing, 2);

  RunResult apply = fleet(jobs, "apply", {"apply-profile", dir + "/mode.json", "--yes"});
  EXPECT_EQ(apply.exitCode, 0) << apply.err << ReadAll(dir + "/apply/summary.csv");
  RunResult again = fleet(jobs, "again", {"check-profile", dir + "/mode.json"});
  EXPECT_EQ(again.exitCode, 0) << ReadAll(dir + "/again/summary.csv");

  // A re-run in the same folder takes the jobs over while the profile is unchanged; once it is
  // edited, every job runs again with the new contents.
  RunResult same = fleet(jobs, "again", {"check-profile", dir + "/mode.json"});
  // Same output folder, unchanged profile: all four earlier results are taken over.
  EXPECT_NE(same.err.find("4 of 4 jobs were done in an earlier run"), std::string::npos) << same.err;
  // One appended newline changes the file's bytes but not its settings, and that is enough to
  // count as an edit.
  std::ofstream(dir + "/mode.json", std::ios::app) << "\n";
  RunResult edited = fleet(jobs, "again", {"check-profile", dir + "/mode.json"});
  EXPECT_EQ(edited.exitCode, 0) << edited.err;
  EXPECT_EQ(edited.err.find("were done in an earlier run"), std::string::npos) << edited.err;
  EXPECT_NE(edited.err.find("4 jobs done in an earlier run with another operation run again"), std::string::npos)
      << edited.err;

  // A tilt sensors' profile on these fuel sensors is the wrong file, not a drift.
  std::ofstream(dir + "/tilt.json") << R"({"format":"zentrel-settings-profile","version":1,"sensor_type":4,
      "settings":[{"name":"LK","type":1,"text":"100","value":100},{"name":"HK","type":1,"text":"900","value":900}]})";
  // Only the two jobs of two.csv are run.
  RunResult wrong = fleet(dir + "/two.csv", "wrong", {"check-profile", dir + "/tilt.json"});
  EXPECT_NE(wrong.exitCode, 0);
  for (const fleet::JobResult& r : Rows(dir + "/wrong")) {
    // The rfind at position 0 makes this a prefix test on the reason.
    EXPECT_EQ(r.reason.rfind("wrong sensor type: the profile is for EU sensors", 0), 0u) << r.key << ": " << r.reason;
  }

  // The error_code overload keeps a failed cleanup from throwing.
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace zentrel::e2e
