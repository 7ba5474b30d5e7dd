// A calibration session kept on disk, re-opened without its sensor: convert-table reads the
// stored session as it reads a CSV table, prints its points and checks, and exports its table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tank/session_store.h"
#include "tests/e2e/process.h"
#include "tests/foundation/temp_dir.h"

namespace zentrel::e2e {
namespace {

namespace fs = std::filesystem;

using testing::ReadAll;

class TankSessionFileE2e : public ::testing::Test {
protected:
  testing::TempDir temp_;
  const std::string dir_ = temp_.Path();  // ends with "/"
};

TEST_F(TankSessionFileE2e, AStoredSessionIsShownAndExportedWithoutTheSensor) {
  tank::SessionParams params;
  params.sensorId = "E123456";
  params.portion = 20;
  // The third level falls back: a check the output must name.
  const tank::TankSession session(params, {{100, 0, 1000, false}, {300, 20, 2000, true}, {290, 40, 3000, false}});
  const std::string stored = dir_ + "E123456-20261213-101500.json";
  ASSERT_TRUE(tank::SaveSession(stored, session));

  const RunResult r = RunProcess({ZENTREL_CLI_PATH, "convert-table", stored, "--export", "csv:" + dir_ + "t.csv", "--json"},
                                 WithTimeout(30));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The export orders the rows by level.
  EXPECT_EQ(ReadAll(dir_ + "t.csv"), "level,litres\n100,0\n290,40\n300,20\n");
  EXPECT_NE(r.out.find("\"manual\":true"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"checks\":[{"), std::string::npos) << r.out;

  const std::string broken = dir_ + "broken.json";
  std::ofstream(broken) << "{\"points\": [";
  const RunResult bad = RunProcess({ZENTREL_CLI_PATH, "convert-table", broken, "--export", "csv:" + dir_ + "b.csv"},
                                   WithTimeout(30));
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find(broken), std::string::npos) << bad.err;
  EXPECT_FALSE(fs::exists(dir_ + "b.csv"));
}

}  // namespace
}  // namespace zentrel::e2e
