// A fleet run at the most detailed log level against a server that floods it: the job's
// communication log stops at its size limit with one line saying so, the session still goes to
// its end, and the run writes its summary.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/e2e/flooding_server.h"
#include "tests/e2e/process.h"
#include "tests/foundation/temp_dir.h"

namespace zentrel::e2e {
namespace {

namespace fs = std::filesystem;

using testing::ReadAll;

// The log's UTF-16LE text as bytes, every unit here below 256.
std::string Narrowed(const std::string& utf16) {
  std::string text;
  for (size_t i = 0; i < utf16.size(); i += 2) text += utf16[i];
  return text;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(FleetFloodE2e, AFloodingServerFillsTheLogOnlyToItsLimit) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.Ok());
  FloodingServer server;
  const std::string jobs = dir.Path() + "jobs.csv", out = dir.Path() + "out";
  std::ofstream(jobs) << "tracker_id,tracker_password,sensor_id\n500001,k500001,E500001\n";
  chmod(jobs.c_str(), 0600);
  constexpr uint64_t kLimit = 1 << 20;  // --log-limit 1
  RunResult r = RunProcess({ZENTREL_CLI_PATH, "--data-dir", dir.Path() + "data", "--server", server.Address(),
                            "--log-level", "3", "--log-limit", "1", "fleet", jobs, "--out", out, "--attempts", "1",
                            "--online-wait", "4", "read"},
                           WithTimeout(120));
  EXPECT_EQ(r.exitCode, 1) << r.err;
  // A flood, not a trickle: many times what the log may hold went by.
  EXPECT_GT(server.BytesSent(), 4 * kLimit);

  std::vector<fs::path> logs;
  for (const auto& e : fs::recursive_directory_iterator(out)) {
    if (e.is_regular_file() && e.path().parent_path().parent_path().filename() == "Logs") logs.push_back(e.path());
  }
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_LE(fs::file_size(logs[0]), kLimit);
  const std::string log = Narrowed(ReadAll(logs[0].string()));
  EXPECT_EQ(Count(log, "Log size limit of 1048576 bytes reached"), 1u) << log.substr(log.size() - 300);

  // The session went on to its end: it logged out, and the run summed it up.
  EXPECT_TRUE(server.LoggedOut());
  const std::string summary = ReadAll(out + "/summary.csv");
  EXPECT_NE(summary.find("500001"), std::string::npos) << summary;
  EXPECT_NE(summary.find("not online"), std::string::npos) << summary;
}

}  // namespace
}  // namespace zentrel::e2e
