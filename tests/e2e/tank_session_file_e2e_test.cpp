// A calibration session kept on disk, re-opened without its sensor: convert-table reads the
// stored session as it reads a CSV table, prints its points and checks, and exports its table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/file_lock.h"
#include "foundation/json_value.h"
#include "foundation/text_codec.h"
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

// A file name from another system's encoding: the printed JSON is UTF-8 all the same, the byte
// that is not replaced; the file itself is still read and written under its own name.
TEST_F(TankSessionFileE2e, JsonOfAFileNamedWithABadByteIsUtf8) {
  const tank::TankSession session(tank::SessionParams{}, {{100, 0, 1000, false}, {300, 20, 2000, false}});
  const std::string stored = dir_ + "\xC1\xE0\xEA.json";  // "Бак" in Windows-1251
  ASSERT_TRUE(tank::SaveSession(stored, session));
  const std::string exported = dir_ + "\xC1.csv";
  const RunResult r = RunProcess({ZENTREL_CLI_PATH, "convert-table", stored, "--export", "csv:" + exported, "--json"},
                                 WithTimeout(30));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(IsValidUtf8(r.out)) << r.out;
  json::Value document;
  std::string error;
  ASSERT_TRUE(json::Parse(r.out, document, error)) << error;
  EXPECT_EQ(document.StringAt("session"), dir_ + "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.json");
  EXPECT_TRUE(fs::exists(exported));
}

// tank-calibrate --resume against the simulated sensor E123456: another sensor's session and a
// session another program holds are refused before anything is written; a link is written through.
class TankResumeE2e : public TankSessionFileE2e {
protected:
  void SetUp() override {
    sim_ = std::make_unique<Background>(std::vector<std::string>{ZENTREL_SIM_PATH, "serial", "--sensor", "E123456"});
    port_ = sim_->ValueAfter("Serial port: ");
    ASSERT_FALSE(port_.empty());
  }
  RunResult Resume(const std::string& session) {
    return RunProcess({ZENTREL_CLI_PATH, "--data-dir", dir_ + "data", "--sensor", "E123456", "--port", port_, "--timeout",
                       "120", "tank-calibrate", "--resume", session, "--auto", "--points", "2", "--json"},
                      WithTimeout(120));
  }
  std::string Stored(const std::string& name, const std::string& sensor) {
    tank::SessionParams params;
    params.sensorId = sensor;
    const std::string path = dir_ + name;
    EXPECT_TRUE(tank::SaveSession(path, tank::TankSession(params, {{100, 0, 1000, false}, {300, 20, 2000, false}})));
    return path;
  }
  std::unique_ptr<Background> sim_;
  std::string port_;
};

TEST_F(TankResumeE2e, AnotherSensorsSessionIsRefusedAndKept) {
  const std::string path = Stored("E999999-20261213-101500.json", "E999999");
  const std::string before = ReadAll(path);
  const RunResult r = Resume(path);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("the session is of sensor E999999, the sensor linked is E123456"), std::string::npos) << r.err;
  EXPECT_EQ(ReadAll(path), before);
}

TEST_F(TankResumeE2e, ASessionHeldElsewhereEndsTheSecondRunAtOnceNamingTheHolder) {
  const std::string path = Stored("E123456-20261213-101500.json", "E123456");
  FileLock holder;
  std::string detail;
  ASSERT_EQ(holder.Lock(path + ".lock", detail), FileLock::Result::Locked) << detail;
  const RunResult r = Resume(path);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("is in use by another program (process " + std::to_string(getpid()) + ")"), std::string::npos)
      << r.err;
}

TEST_F(TankResumeE2e, ASessionResumedThroughALinkIsWrittenThroughIt) {
  const std::string real = Stored("E123456-20261213-101500.json", "E123456");
  const std::string link = dir_ + "current.json";
  fs::create_symlink(real, link);
  const RunResult r = Resume(link);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_NE(r.out.find("\"session\":" + json::Quoted(real)), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("session_saved"), std::string::npos) << r.out;
}

TEST_F(TankResumeE2e, APointThatCannotBeSavedFailsTheRunAndKeepsTheLastGoodFile) {
  // Any steady level is a point at once, and the next one's litres would be past what a session
  // file may hold: the file written would not read back.
  tank::SessionParams params;
  params.sensorId = "E123456";
  params.portion = 20;
  params.rule = {0, 1, 4095};
  params.pollSeconds = 1;
  const std::string path = dir_ + "E123456-20261213-101500.json";
  ASSERT_TRUE(tank::SaveSession(path, tank::TankSession(params, {{-100, 999999990, 0, false}})));
  const std::string before = ReadAll(path);
  const RunResult r = Resume(path);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.out.find("\"session_saved\":false"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("cannot save the session"), std::string::npos) << r.err;
  EXPECT_EQ(ReadAll(path), before);
}

}  // namespace
}  // namespace zentrel::e2e
