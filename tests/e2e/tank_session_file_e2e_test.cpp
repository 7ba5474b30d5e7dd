// A calibration session kept on disk, re-opened without its sensor: convert-table reads the
// stored session as it reads a CSV table, prints its points and checks, and exports its table.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tank/session_store.h"
#include "tests/e2e/process.h"

namespace zentrel::e2e {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class TankSessionFileE2e : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/zentrel-tank-file-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string dir_;
};

TEST_F(TankSessionFileE2e, AStoredSessionIsShownAndExportedWithoutTheSensor) {
  tank::SessionParams params;
  params.sensorId = "E123456";
  params.portion = 20;
  // The third level falls back: a check the output must name.
  const tank::TankSession session(params, {{100, 0, 1000, false}, {300, 20, 2000, true}, {290, 40, 3000, false}});
  const std::string stored = dir_ + "/E123456-20261213-101500.json";
  ASSERT_TRUE(tank::SaveSession(stored, session));

  const RunResult r = RunProcess({ZENTREL_CLI_PATH, "convert-table", stored, "--export", "csv:" + dir_ + "/t.csv", "--json"},
                                 WithTimeout(30));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The export orders the rows by level.
  EXPECT_EQ(ReadAll(dir_ + "/t.csv"), "level,litres\n100,0\n290,40\n300,20\n");
  EXPECT_NE(r.out.find("\"manual\":true"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"checks\":[{"), std::string::npos) << r.out;

  const std::string broken = dir_ + "/broken.json";
  std::ofstream(broken) << "{\"points\": [";
  const RunResult bad = RunProcess({ZENTREL_CLI_PATH, "convert-table", broken, "--export", "csv:" + dir_ + "/b.csv"},
                                   WithTimeout(30));
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find(broken), std::string::npos) << bad.err;
  EXPECT_FALSE(fs::exists(dir_ + "/b.csv"));
}

}  // namespace
}  // namespace zentrel::e2e
