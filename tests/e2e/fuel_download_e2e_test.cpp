// A log downloaded and reported in one go, from a simulated sensor whose log tells a known story:
// over the tracker's port, with the sensor's own table, against the simulator's truth; and in a
// fleet, where the report's sums reach the summary.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fleet/fleet_result.h"
#include "tests/e2e/process.h"
#include "tests/foundation/temp_dir.h"

namespace zentrel::e2e {
namespace {

namespace fs = std::filesystem;

const char kStory[] = "rate=3,refuel@2/13:10=200,drain@4/02:30=40,drain@6/03:10=80,7000@5/09:00=60";

using testing::ReadAll;

struct Row {
  std::string kind;
  double change = 0;
};

// kind and change of each refuel or drain row of a CSV whose change is the `column`-th field.
std::vector<Row> Events(const std::string& csv, size_t column) {
  std::vector<Row> rows;
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);  // header
  while (std::getline(lines, line)) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string x; std::getline(fields, x, ',');) f.push_back(x);
    if (f.size() > column && (f[0] == "refuel" || f[0] == "drain")) rows.push_back({f[0], std::stod(f[column])});
  }
  return rows;
}

class FuelDownloadE2e : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/zentrel-fueldl-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string dir_;
};

TEST_F(FuelDownloadE2e, ReportOfTheDownloadMatchesTheStory) {
  Background sim({ZENTREL_SIM_PATH, "serial", "--sensor", "E123456", "--log-blocks", "240", "--seed", "3",
                  "--log-events", kStory, "--log-truth", dir_ + "/truth.csv"});
  const std::string port = sim.ValueAfter("Serial port: ");
  const RunResult r = RunProcess({ZENTREL_CLI_PATH, "--data-dir", dir_ + "/data", "--port", port, "--sensor", "E123456",
                                  "log", "--days", "10", "--output", dir_ + "/m.txt", "--table", "sensor", "--report",
                                  dir_ + "/r.csv"},
                                 WithTimeout(120));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("report: " + dir_ + "/r.csv"), std::string::npos) << r.out;
  const std::vector<Row> truth = Events(ReadAll(dir_ + "/truth.csv"), 5);
  const std::vector<Row> found = Events(ReadAll(dir_ + "/r.csv"), 5);
  ASSERT_EQ(truth.size(), 3u);  // the story's own: no refuel is needed in ten days
  ASSERT_EQ(found.size(), truth.size()) << ReadAll(dir_ + "/r.csv");
  for (size_t i = 0; i < truth.size(); ++i) {
    EXPECT_EQ(found[i].kind, truth[i].kind) << i;
    EXPECT_NEAR(found[i].change, truth[i].change, 0.02 * 600) << i;  // 2 % of the tank
  }
  // The same measurements reported offline through the same table give the same file.
  const RunResult table = RunProcess({ZENTREL_CLI_PATH, "--data-dir", dir_ + "/data", "--port", port, "--sensor",
                                      "E123456", "table", "--export", "csv:" + dir_ + "/tank.csv"});
  ASSERT_EQ(table.exitCode, 0) << table.err;
  const RunResult offline = RunProcess({ZENTREL_CLI_PATH, "fuel-report", dir_ + "/m.txt", "--table", dir_ + "/tank.csv",
                                        "--report", dir_ + "/offline.csv"});
  ASSERT_EQ(offline.exitCode, 0) << offline.err;
  EXPECT_EQ(ReadAll(dir_ + "/offline.csv"), ReadAll(dir_ + "/r.csv"));
}

TEST_F(FuelDownloadE2e, FleetSummaryHasEachJobsSums) {
  Background sim({ZENTREL_SIM_PATH, "server", "--listen", "127.0.0.1:0", "--fleet", "2", "--tracker-id", "400001",
                  "--tracker-password", "f{id}", "--log-blocks", "96", "--log-events", kStory});
  std::string server = sim.ValueAfter("Configuration server: ");
  server = server.substr(0, server.find(' '));
  const std::string jobs = dir_ + "/jobs.csv";
  std::ofstream(jobs) << "tracker_id,tracker_password,sensor_id,table\n"
                      << "400001,f400001,E400001,\n"
                      << "400002,f400002,E400002,../elsewhere.csv\n";
  chmod(jobs.c_str(), 0600);
  const RunResult r = RunProcess({ZENTREL_CLI_PATH, "--data-dir", dir_ + "/data", "--server", server, "fleet", jobs,
                                  "--out", dir_ + "/out", "--online-wait", "5", "log", "--days", "4", "--table", "sensor",
                                  "--report", "fuel.csv"},
                                 WithTimeout(180));
  EXPECT_EQ(r.exitCode, 1) << r.err;  // one bad row
  std::vector<fleet::JobResult> rows;
  std::vector<std::string> extra;
  std::string error;
  ASSERT_TRUE(fleet::ResultsFromSummaryCsv(ReadAll(dir_ + "/out/summary.csv"), rows, extra, error)) << error;
  ASSERT_EQ(rows.size(), 2u);
  auto value = [](const fleet::JobResult& job, const std::string& name) {
    for (const auto& [k, v] : job.values)
      if (k == name) return v;
    return std::string();
  };
  EXPECT_EQ(rows[0].status, fleet::JobStatus::Done) << rows[0].reason;
  EXPECT_EQ(value(rows[0], "refuels"), "1");
  EXPECT_EQ(value(rows[0], "drains"), "1");
  EXPECT_GT(std::stod(value(rows[0], "consumed")), 0);
  EXPECT_TRUE(fs::exists(dir_ + "/out/" + rows[0].key + "/fuel.csv"));
  // Each job's page beside its CSV, and the fleet's page linking it with the vehicle's sums.
  EXPECT_NE(ReadAll(dir_ + "/out/" + rows[0].key + "/fuel.html").find("class=\"mark refuel\""), std::string::npos);
  const std::string page = ReadAll(dir_ + "/out/report.html");
  EXPECT_NE(page.find("<a href=\"" + rows[0].key + "/fuel.html\">E400001</a>"), std::string::npos);
  EXPECT_NE(page.find("трекер 400001"), std::string::npos);
  EXPECT_EQ(value(rows[0], "vehicle_refuels"), "1");
  EXPECT_EQ(value(rows[0], "vehicle_consumed"), value(rows[0], "consumed"));
  EXPECT_EQ(rows[1].status, fleet::JobStatus::BadRow);
  EXPECT_NE(rows[1].reason.find("beside the jobs file"), std::string::npos) << rows[1].reason;
}

}  // namespace
}  // namespace zentrel::e2e
