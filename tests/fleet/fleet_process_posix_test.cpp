// Starting a fleet's children: a child that cannot take its input, cannot be started, or finds a
// link planted where its output goes costs that job, never the run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "fleet/fleet_folder.h"
#include "fleet/fleet_process.h"
#include "tests/foundation/temp_dir.h"

namespace zentrel::fleet {
namespace {

// An empty handler with C linkage, given to OnStopRequest in SetUp.
extern "C" void IgnoreStop(int) {}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Checks the exit code every 10 ms for up to 1000 tries, about 10 s. After that it kills the child
// and returns -1, so a stuck child fails the test instead of hanging it.
int WaitForExit(ChildId id) {
  for (int i = 0; i < 1000; ++i) {
    if (auto code = ChildExitCode(id)) return *code;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  KillChild(id);
  return -1;
}

class FleetProcess : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    OnStopRequest(IgnoreStop);  // as a run does before its first job
  }
  // Every launch sends stdout and stderr to the same fixed names in the temp folder, so a test can
  // plant files there before starting.
  ChildLaunch Launch(std::vector<std::string> argv, std::string input = "") {
    ChildLaunch l;
    l.argv = std::move(argv);
    l.workDir = dir_.Path();
    l.input = std::move(input);
    l.stdoutPath = dir_.Path() + "out.part";
    l.stderrPath = dir_.Path() + "err.part";
    return l;
  }
  testing::TempDir dir_;
};

TEST_F(FleetProcess, AChildThatDoesNotTakeItsInputFailsThatStartOnly) {
  // More than a pipe holds, to a child that never reads: the write meets a closed pipe.
  ChildId id = 0;
  std::string error;
  // 4 << 20 is 4 MiB of input, and /bin/true exits without reading any of it.
  EXPECT_FALSE(StartChild(Launch({"/bin/true"}, std::string(4 << 20, 'p')), id, error));
  EXPECT_NE(error.find("did not take its input"), std::string::npos) << error;
  // Still here, and the next start works.
  ASSERT_TRUE(StartChild(Launch({"/bin/cat"}, "pw\n"), id, error)) << error;
  EXPECT_EQ(WaitForExit(id), 0);
  EXPECT_EQ(ReadAll(dir_.Path() + "out.part"), "pw\n");
}

TEST_F(FleetProcess, AProgramThatCannotStartIsReportedAtTheStart) {
  ChildId id = 0;
  std::string error;
  EXPECT_FALSE(StartChild(Launch({dir_.Path() + "gone"}, "pw\n"), id, error));
  EXPECT_NE(error.find("cannot start " + dir_.Path() + "gone: No such file"), std::string::npos) << error;
}

// Symbolic links to a victim file are planted at both output paths. StartChild must replace them
// with a new regular file of mode 0600 instead of writing through, so the victim keeps its text.
TEST_F(FleetProcess, APlantedLinkIsReplacedNotFollowed) {
  const std::string victim = dir_.Path() + "victim.txt";
  std::ofstream(victim) << "keep me";
  ASSERT_EQ(symlink(victim.c_str(), (dir_.Path() + "out.part").c_str()), 0);
  ASSERT_EQ(symlink(victim.c_str(), (dir_.Path() + "err.part").c_str()), 0);
  ChildId id = 0;
  std::string error;
  ASSERT_TRUE(StartChild(Launch({"/bin/echo", "job output"}), id, error)) << error;
  EXPECT_EQ(WaitForExit(id), 0);
  EXPECT_EQ(ReadAll(victim), "keep me");
  struct stat st {};
  ASSERT_EQ(lstat((dir_.Path() + "out.part").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadAll(dir_.Path() + "out.part"), "job output\n");
}

TEST(FleetFolder, OutputFilesHonourTheUmaskAndTheJobsFile) {
  struct Case {
    mode_t umask, jobsFile;
    unsigned expected;
  };
  // The cases fit (jobs file mode & ~umask) | 0600. For example, 0666 under umask 027 gives 0640,
  // and 0400 under umask 0 gives 0600.
  const Case cases[] = {
      {022, 0600, 0600}, {022, 0644, 0644}, {002, 0640, 0640}, {077, 0644, 0600}, {027, 0666, 0640}, {0, 0400, 0600},
  };
  testing::TempDir dir;
  ASSERT_TRUE(dir.Ok());
  const std::string jobs = dir.Path() + "jobs.csv";
  std::ofstream(jobs) << "tracker_id,tracker_password,sensor_id\n";
  for (const Case& c : cases) {
    ASSERT_EQ(chmod(jobs.c_str(), c.jobsFile), 0);
    // umask sets the process-wide mask and returns the old one, which is put back right after so
    // later cases and tests are not affected.
    const mode_t before = umask(c.umask);
    const unsigned mode = OutputFileMode(jobs);
    umask(before);
    EXPECT_EQ(mode, c.expected) << std::oct << "umask " << c.umask << ", jobs file " << c.jobsFile;
  }
}

}  // namespace
}  // namespace zentrel::fleet
