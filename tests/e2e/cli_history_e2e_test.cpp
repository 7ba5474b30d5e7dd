// The settings history's commands against zentrel-sim in its own process on a pseudo-terminal: the
// simulated sensor keeps what is written between runs, as a real one does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/e2e/process.h"

namespace zentrel::e2e {
namespace {

// Fixture for the settings-history commands: each test gets a fresh folder and at most one
// simulator process, and every CLI call is a separate process that uses that folder's data dir, so
// a snapshot written by one call is there for the next.
class CliHistoryE2e : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable char array
    // and not a string literal.
    char pattern[] = "/tmp/zentrel-history-e2e-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  void TearDown() override {
    // The simulator is released before the folder is removed; the error_code form of remove_all
    // reports a failure into ec instead of throwing during teardown.
    sim_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Starts the simulator in serial mode for one sensor ID, with any extra simulator flags after
  // the standard ones, and takes the port from the text it prints after "Serial port: ".
  void StartSim(const std::string& sensor, std::vector<std::string> extra = {}) {
    // Cli, Offline and Snapshots all read sensor_, so StartSim must be called before any of them.
    sensor_ = sensor;
    std::vector<std::string> args = {ZENTREL_SIM_PATH, "serial", "--sensor", sensor};
    args.insert(args.end(), extra.begin(), extra.end());
    sim_ = std::make_unique<Background>(args);
    port_ = sim_->ValueAfter("Serial port: ");
    ASSERT_FALSE(port_.empty());
  }
  RunResult Cli(std::vector<std::string> command) {
    // The global options come first and the command's own words are appended after them; "--quiet"
    // and a 120 s timeout apply to every linked call.
    std::vector<std::string> args = {ZENTREL_CLI_PATH, "--data-dir", dir_ + "/data", "--sensor", sensor_,
                                     "--port", port_, "--timeout", "120", "--quiet"};
    args.insert(args.end(), command.begin(), command.end());
    return RunProcess(args);
  }
  RunResult Offline(std::vector<std::string> command) {
    // Offline has no --port, so it serves only the commands that work on files and stored history:
    // history, make-profile and a diff of two files.
    std::vector<std::string> args = {ZENTREL_CLI_PATH, "--data-dir", dir_ + "/data", "--sensor", sensor_};
    args.insert(args.end(), command.begin(), command.end());
    return RunProcess(args);
  }
  // Test files live beside data/ and not in it, so saving one never adds to the History count.
  std::string File(const char* name) const { return dir_ + "/" + name; }
  size_t Snapshots() const {
    size_t n = 0;
    std::error_code ec;
    // Counts regular files in data/History/<sensor>; with the error_code form a folder that does
    // not exist yet leaves the iterator at its end, giving 0.
    for (const auto& e : std::filesystem::directory_iterator(dir_ + "/data/History/" + sensor_, ec)) n += e.is_regular_file();
    return n;
  }

  std::string dir_, port_, sensor_;
  std::unique_ptr<Background> sim_;
};

TEST_F(CliHistoryE2e, FuelSensorBackedUpChangedFoundAndRestored) {
  StartSim("E123456");
  RunResult backup = Cli({"backup", "--out", File("saved.json")});
  ASSERT_EQ(backup.exitCode, 0) << backup.err;
  // A backup of this fuel sensor must report the table as well as the settings.
  EXPECT_NE(backup.out.find("and the table"), std::string::npos) << backup.out;
  EXPECT_EQ(Snapshots(), 1u);

  // A diff against the file just saved must exit 0 and print exactly one line.
  RunResult same = Cli({"diff", File("saved.json")});
  EXPECT_EQ(same.exitCode, 0) << same.out << same.err;
  EXPECT_EQ(same.out, "no differences\n");
  EXPECT_EQ(Snapshots(), 1u);  // nothing changed: nothing added

  ASSERT_EQ(Cli({"set-mode", "--algorithm", "0", "--range", "1", "--smoothing", "7", "--thermal", "1"}).exitCode, 0);
  ASSERT_EQ(Cli({"calibrate", "--low", "300", "--high", "3000"}).exitCode, 0);
  // Starting from the backup's 1 snapshot, set-mode and calibrate add one each, giving 3.
  EXPECT_EQ(Snapshots(), 3u);  // each write's read back

  // With --json the changed settings appear as quoted names; wm_alg, wm_sm and wm_tc come from
  // set-mode, and LK and HK come from calibrate.
  RunResult changed = Cli({"--json", "diff", File("saved.json")});
  EXPECT_EQ(changed.exitCode, 1);
  for (const char* name : {"\"wm_alg\"", "\"wm_sm\"", "\"wm_tc\"", "\"LK\"", "\"HK\""}) {
    EXPECT_NE(changed.out.find(name), std::string::npos) << name << changed.out;
  }
  EXPECT_EQ(changed.out.find("\"UL\""), std::string::npos);  // readings never count

  // A script without --yes has no one to ask: refused before any link, nothing written.
  RunResult unconfirmed = Cli({"restore", File("saved.json")});
  // 64 is the usage-error status, the same one the argument checks at the end of this file expect.
  EXPECT_EQ(unconfirmed.exitCode, 64);
  EXPECT_NE(unconfirmed.err.find("give --yes"), std::string::npos) << unconfirmed.err;
  // The sensor still differs from the file, which shows the refused restore wrote nothing.
  EXPECT_EQ(Cli({"diff", File("saved.json")}).exitCode, 1);

  // The dry run shows each value as the command would carry it.
  RunResult dry = Cli({"restore", File("saved.json"), "--dry-run"});
  // A dry run writes nothing, so the differences remain and it exits 1 as diff does.
  EXPECT_EQ(dry.exitCode, 1);
  EXPECT_NE(dry.out.find("would write: wm_alg "), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find(", wm_sm "), std::string::npos) << dry.out;
  EXPECT_EQ(dry.out.find(", wm_sm 7"), std::string::npos) << dry.out;  // the file's, not the sensor's
  EXPECT_NE(dry.out.find("would write: LK "), std::string::npos) << dry.out;

  // A confirmed restore must read its values back and find them all equal, and a later diff must
  // then exit 0.
  RunResult restore = Cli({"restore", File("saved.json"), "--yes"});
  EXPECT_EQ(restore.exitCode, 0) << restore.out << restore.err;
  EXPECT_NE(restore.out.find("written and read back: no setting differs"), std::string::npos) << restore.out;
  EXPECT_EQ(Cli({"diff", File("saved.json")}).exitCode, 0);

  // The history is read from the data dir alone; the backup's snapshot is marked "(first)" and the
  // set-mode snapshot lists its three changed names.
  RunResult history = Offline({"history"});
  EXPECT_EQ(history.exitCode, 0) << history.err;
  EXPECT_NE(history.out.find("(first)"), std::string::npos) << history.out;
  EXPECT_NE(history.out.find("changed: wm_alg, wm_sm, wm_tc"), std::string::npos) << history.out;
}

TEST_F(CliHistoryE2e, TiltProfileAppliedOfflineComparedAndRefusals) {
  StartSim("EU123456");
  // The tilt sensor's on and off times are set to 30 and 45 before the backup, so the snapshot
  // holds those values.
  ASSERT_EQ(Cli({"set-times", "--on", "30", "--off", "45"}).exitCode, 0);
  ASSERT_EQ(Cli({"backup", "--out", File("tilt.json")}).exitCode, 0);
  // The profile keeps only TO and TF from the snapshot and is made without any link.
  RunResult make = Offline({"make-profile", File("tilt.json"), "--keep", "TO,TF", "--out", File("times.json")});
  ASSERT_EQ(make.exitCode, 0) << make.err;
  // The sensor is moved to 5 and 10 so it no longer matches the profile.
  ASSERT_EQ(Cli({"set-times", "--on", "5", "--off", "10"}).exitCode, 0);

  // Offline: the profile against the snapshot it came from, then against an older state.
  EXPECT_EQ(Offline({"diff", File("times.json"), File("tilt.json")}).exitCode, 0);
  // now.json holds the 5/10 state; an offline diff of the profile against it must flag TO in the
  // form "* TO      30 -> 5".
  ASSERT_EQ(Cli({"backup", "--out", File("now.json")}).exitCode, 0);
  RunResult offline = Offline({"diff", File("times.json"), File("now.json")});
  EXPECT_EQ(offline.exitCode, 1);
  EXPECT_NE(offline.out.find("* TO      30 -> 5"), std::string::npos) << offline.out;

  // Restoring the profile writes 30 and 45 back, after which diff against it exits 0.
  EXPECT_EQ(Cli({"restore", File("times.json"), "--yes"}).exitCode, 0);
  EXPECT_EQ(Cli({"diff", File("times.json")}).exitCode, 0);

  // A fuel sensor's snapshot is refused on a tilt sensor.
  std::ofstream(File("fuel.json")) << R"({"format":"zentrel-settings-snapshot","version":1,"sensor":{"id":"E123456"},
      "values":[{"name":"LK","type":1,"text":"100","value":100}]})";
  // The snapshot names the fuel sensor's ID, so the restore ends with status 1 and "restore
  // refused" instead of the usage status 64.
  RunResult wrong = Cli({"restore", File("fuel.json"), "--yes"});
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_NE(wrong.err.find("restore refused"), std::string::npos) << wrong.err;
}

TEST_F(CliHistoryE2e, RefusedWriteIsNamed) {
  // With --sensor-refuses the simulator turns down writes, and the error must name the setting it
  // could not write.
  StartSim("EU123456", {"--sensor-refuses"});
  std::ofstream(File("times.json")) << R"({"format":"zentrel-settings-profile","version":1,"sensor_type":4,
      "settings":[{"name":"TO","type":1,"text":"30","value":30}]})";
  RunResult r = Cli({"restore", File("times.json"), "--yes"});
  // A refused write ends with status 1.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("the sensor refused to write TO"), std::string::npos) << r.err;
}

// Files a window would never send: each is refused before any link, naming the setting, and the
// sensor keeps its settings.
TEST_F(CliHistoryE2e, UnsafeFilesEndWithoutAWriteNamingTheSetting) {
  StartSim("E123456");
  // now.json is the baseline that the final diff compares against.
  ASSERT_EQ(Cli({"backup", "--out", File("now.json")}).exitCode, 0);
  // Each case completes the settings array of this profile with one entry and closes it with "]}".
  const std::string head = R"({"format":"zentrel-settings-profile","version":1,"sensor_type":1,"settings":[)";
  // A case is one setting's JSON together with the text the error output must contain.
  struct Case {
    const char* setting;
    const char* says;
  };
  // The three cases are a value outside the range, text "3" that disagrees with value 12, and LK
  // text "999" that disagrees with value 220.
  for (const Case& c : {Case{R"({"name":"wm_sm","type":1,"text":"255","value":255})", "wm_sm is 255, outside 0..15"},
                        Case{R"({"name":"wm_sm","type":1,"text":"3","value":12})", "wm_sm says \"3\""},
                        Case{R"({"name":"LK","type":1,"text":"999","value":220})", "LK says \"999\""}}) {
    SCOPED_TRACE(c.setting);
    // The file is truncated and rewritten for each case, so only one bad setting is present at a
    // time.
    std::ofstream(File("p.json"), std::ios::trunc) << head << c.setting << "]}";
    // Each file is tried three ways, a confirmed restore, a dry run and a diff, and each must end
    // with 64 and the setting's message.
    for (std::vector<std::string> args : {std::vector<std::string>{"restore", File("p.json"), "--yes"},
                                          {"restore", File("p.json"), "--dry-run"}, {"diff", File("p.json")}}) {
      RunResult r = Cli(args);
      EXPECT_EQ(r.exitCode, 64) << args[0];
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
  }
  // The sensor still matches the baseline, so none of the nine refused calls wrote anything.
  EXPECT_EQ(Cli({"diff", File("now.json")}).exitCode, 0);  // nothing was written
}

// The tracker ends the link at the calibration write (it answers the write's line with an error):
// the work mode is written, the levels are not known to be, and the output says so setting by
// setting, in JSON too, with the exit status for "partly written".
TEST_F(CliHistoryE2e, ARestoreCutShortSaysWhatWasWritten) {
  // This string is the exact line the CLI sends for the calibration write, given to the simulator
  // so that it answers that line with an error.
  const std::string calibrationWrite = R"($BT>GATCWC="C1",1,1,"9ECADC240EE5A9E093F3A3B50100406E",0,1,)"
                                       R"("9ECADC240EE5A9E093F3A3B50200406E",0,"5344)";  // "SD" in hex
  StartSim("E123456", {"--refuse", calibrationWrite + "=1"});
  // wm_sm goes out with the work mode before the calibration write, and LK rides on that write, so
  // only wm_sm is known to be written.
  std::ofstream(File("p.json")) << R"({"format":"zentrel-settings-profile","version":1,"sensor_type":1,"settings":[
      {"name":"wm_sm","type":1,"text":"9","value":9},{"name":"LK","type":1,"text":"250","value":250}]})";
  RunResult r = Cli({"--json", "restore", File("p.json"), "--yes"});
  // Status 5 is expected together with "partly_written":true in the JSON.
  EXPECT_EQ(r.exitCode, 5) << r.err;
  EXPECT_NE(r.err.find("wm_sm 9: written"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("LK 250: unknown"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find(R"("partly_written":true)"), std::string::npos) << r.out;
  // The per-setting objects are matched as exact substrings, so their key order (name, text,
  // value, state) is part of what is checked.
  EXPECT_NE(r.out.find(R"({"name":"wm_sm","text":"9","value":9,"state":"written"})"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(R"({"name":"LK","text":"250","value":250,"state":"unknown"})"), std::string::npos) << r.out;
}

// No fixture and no simulator: diff or restore without a file, make-profile given only a file, and
// diff with three files must each exit 64.
TEST(CliHistoryUsage, FilesAreCheckedBeforeAnyLink) {
  for (std::vector<std::string> args : {std::vector<std::string>{"diff"}, {"restore"}, {"make-profile", "a.json"},
                                        {"diff", "a", "b", "c"}}) {
    // With the program path prepended, args[1] is the subcommand named when a check fails.
    args.insert(args.begin(), ZENTREL_CLI_PATH);
    EXPECT_EQ(RunProcess(args).exitCode, 64) << args[1];
  }
  // Missing files are also a usage error, and the message must name the first path.
  RunResult missing = RunProcess({ZENTREL_CLI_PATH, "diff", "/nonexistent/a.json", "/nonexistent/b.json"});
  EXPECT_EQ(missing.exitCode, 64);
  EXPECT_NE(missing.err.find("/nonexistent/a.json"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace zentrel::e2e
