// Starting a fleet's children on Windows: a child that cannot take its input costs that job, and
// a link planted where a child's output goes is replaced, never written through.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fleet/fleet_process.h"
#include "foundation/file.h"
#include "foundation/wide_text.h"
#include "tests/foundation/temp_dir.h"

namespace zentrel::fleet {
namespace {

extern "C" void IgnoreStop(int) {}

// A missing or unreadable file reads as "<no file>", so a failed comparison shows it instead of an
// empty string.
std::string ReadAll(const std::string& path) { return ReadFileBytes(path).value_or("<no file>"); }

// Up to 3000 tries of 10 ms each, about 30 s. After that the child is killed and -1 is returned so
// the test cannot hang.
int WaitForExit(ChildId id) {
  for (int i = 0; i < 3000; ++i) {
    if (auto code = ChildExitCode(id)) return *code;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  KillChild(id);
  return -1;
}

// GetSystemDirectoryW returns the number of characters it copied, which is used as the view's
// length, and cmd.exe is named by its full path in that folder.
std::string CommandShell() {
  wchar_t folder[MAX_PATH];
  const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  return Utf8FromWide(std::wstring_view(folder, n)) + "\\cmd.exe";
}

class FleetProcessWin32 : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    OnStopRequest(IgnoreStop);
  }
  // Each command runs through cmd /c, with stdout and stderr going to fixed names in the temp
  // folder.
  ChildLaunch Launch(std::string command, std::string input = "") {
    ChildLaunch l;
    l.argv = {CommandShell(), "/c", std::move(command)};
    l.workDir = dir_.Path();
    l.input = std::move(input);
    l.stdoutPath = dir_.Path() + "out.part";
    l.stderrPath = dir_.Path() + "err.part";
    return l;
  }
  testing::TempDir dir_;
};

TEST_F(FleetProcessWin32, AChildThatDoesNotTakeItsInputFailsThatStartOnly) {
  // More than a pipe holds, to a child that ends without reading: the write meets a closed pipe.
  ChildId id = 0;
  std::string error;
  EXPECT_FALSE(StartChild(Launch("exit 0", std::string(4 << 20, 'p')), id, error));
  EXPECT_NE(error.find("did not take its input"), std::string::npos) << error;
  ASSERT_TRUE(StartChild(Launch("echo job output", "pw\n"), id, error)) << error;
  EXPECT_EQ(WaitForExit(id), 0);
  // Only the first 10 characters are compared, because echo's output ends with a line end.
  EXPECT_EQ(ReadAll(dir_.Path() + "out.part").substr(0, 10), "job output");
}

TEST_F(FleetProcessWin32, APlantedHardLinkIsReplacedNotWrittenThrough) {
  // For each output name in turn, a hard link to a victim file is planted there. StartChild must
  // break the link, so the victim keeps "keep me" and the child's output lands in a new out.part.
  // Afterwards all three files are deleted so the next round starts clean.
  for (const char* planted : {"out.part", "err.part"}) {
    SCOPED_TRACE(planted);
    const std::string victim = dir_.Path() + "victim.txt";
    ASSERT_TRUE(WriteFileAtomically(victim, "keep me", 0600));
    ASSERT_TRUE(CreateHardLinkW(WideFromUtf8(dir_.Path() + planted).c_str(), WideFromUtf8(victim).c_str(), nullptr))
        << GetLastError();
    ChildId id = 0;
    std::string error;
    ASSERT_TRUE(StartChild(Launch("echo job output"), id, error)) << error;
    EXPECT_EQ(WaitForExit(id), 0);
    EXPECT_EQ(ReadAll(victim), "keep me");
    EXPECT_EQ(ReadAll(dir_.Path() + "out.part").substr(0, 10), "job output");
    for (const char* name : {"victim.txt", "out.part", "err.part"}) {
      DeleteFileW(WideFromUtf8(dir_.Path() + name).c_str());
    }
  }
}

}  // namespace
}  // namespace zentrel::fleet
