// How a fleet run is told on stderr: a progress line on a terminal, a line per attempt for a log,
// nothing but problems with --quiet.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "apps/zentrel-cli/cli_fleet_report.h"
#include "tests/foundation/temp_dir.h"

namespace zentrel::cli {
namespace {

// The report writes through a FILE* that stands for stderr. Here that is a real file opened w+b,
// so Written can read back everything written so far.
class FleetReportTest : public ::testing::Test {
protected:
  // The flush comes first so buffered output reaches the file. Rewinding then lets the loop read
  // the file from its start.
  std::string Written() {
    std::fflush(file_.get());
    std::rewind(file_.get());
    std::string text;
    char chunk[256];
    while (size_t n = std::fread(chunk, 1, sizeof chunk, file_.get())) text.append(chunk, n);
    return text;
  }
  std::FILE* Out() { return file_.get(); }

  // FleetProgress with fixed counts of 2 running and 4 waiting. done and ended both take `ended`,
  // so only time and the ended count vary between calls.
  static fleet::FleetProgress At(int64_t elapsedMs, size_t ended = 0) {
    fleet::FleetProgress p;
    p.done = ended;
    p.running = 2;
    p.waiting = 4;
    p.ended = ended;
    p.elapsedMs = elapsedMs;
    return p;
  }

  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    file_.reset(std::fopen((dir_.Path() + "stderr.txt").c_str(), "w+b"));
    ASSERT_NE(file_, nullptr);
  }

private:
  testing::TempDir dir_;
  // Members are destroyed in reverse order, so file_ is closed before dir_ removes the folder.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_{nullptr, &std::fclose};
};

TEST_F(FleetReportTest, QuietTellsOnlyProblems) {
  // With the first flag set, Note, Stopping and AttemptEnded write nothing. Only Problem reaches
  // the stream, prefixed with the program's name.
  FleetStderrReport report(true, false, Out());
  report.Note("3 of 4 jobs were done in an earlier run");
  report.Stopping(2);
  fleet::JobResult r;
  report.AttemptEnded(r, false, 0);
  report.Problem("cannot write x");
  EXPECT_EQ(Written(), "zentrel-cli: cannot write x\n");
}

TEST_F(FleetReportTest, ALogGetsALinePerAttemptWithTheRetryDelay) {
  FleetStderrReport report(false, false, Out());
  fleet::JobResult r;
  r.line = 7;
  r.trackerId = "300001";
  r.sensorId = "E1";
  r.status = fleet::JobStatus::LinkFailed;
  r.reason = "the link ended";
  // 3725000 ms is 1 h 2 min 5 s, written as 1:02:05.
  report.AttemptEnded(r, true, 3725000);
  report.Progress(At(1000), true);  // the progress line is the terminal's
  EXPECT_EQ(Written(), "line 7 (tracker 300001, sensor E1): link failed: the link ended; trying again in 1:02:05\n");
}

TEST_F(FleetReportTest, TheTerminalsProgressLineIsRewrittenAtMostFourTimesASecond) {
  FleetStderrReport report(false, true, Out());
  // 100 ms after the first call falls inside the quarter second, so it is skipped. The estimate
  // follows the pace: 2 ended in 61 s and 6 remain, giving 183 s (3:03); with 3 ended in 61.01 s,
  // 6 × 20.3 s gives 2:02. Stopping starts with a newline to end the progress line.
  report.Progress(At(0), false);
  report.Progress(At(100), false);  // too soon
  report.Progress(At(61000, 2), false);
  report.Stopping(2);
  report.Progress(At(61010, 3), true);  // the last is always shown
  EXPECT_EQ(Written(),
            "\r\033[Kfleet: 0 done, 0 failed, 2 running, 4 waiting; 0:00 elapsed"
            "\r\033[Kfleet: 2 done, 0 failed, 2 running, 4 waiting; 1:01 elapsed, about 3:03 left"
            "\nzentrel-cli: stopping: no new job; the 2 running end their sessions\n"
            "\r\033[Kfleet: 3 done, 0 failed, 2 running, 4 waiting; 1:01 elapsed, about 2:02 left\n");
}

TEST(FleetClockText, MinutesThenHours) {
  // Seconds are cut, not rounded: 59999 ms is 0:59. Hours appear only from 3600000 ms.
  EXPECT_EQ(ClockText(0), "0:00");
  EXPECT_EQ(ClockText(59999), "0:59");
  EXPECT_EQ(ClockText(3599000), "59:59");
  EXPECT_EQ(ClockText(3600000), "1:00:00");
}

}  // namespace
}  // namespace zentrel::cli
