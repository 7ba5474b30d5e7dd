// Linux file modes: what the program creates is private to the user.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "foundation/data_folder.h"
#include "foundation/file.h"
#include "foundation/logger.h"
#include "temp_dir.h"

namespace zentrel {
namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

TEST(FileModeTest, CreatedFoldersAndReplacedFilesArePrivate) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.Ok());
  TFriendlyLogObject sink("sink");
  ASSERT_TRUE(CreateDirectories(dir.Path() + "a/b", sink));
  EXPECT_EQ(ModeOf(dir.Path() + "a") & 0077, 0u);  // private at every created level
  EXPECT_EQ(ModeOf(dir.Path() + "a/b") & 0077, 0u);
  ASSERT_TRUE(WriteFileAtomically(dir.Path() + "settings.ini", "new", 0600));
  EXPECT_EQ(ModeOf(dir.Path() + "settings.ini") & 0777, 0600u);
}

TEST(FileModeTest, AReplacedFileTakesTheUmaskAsACreatedOneDoes) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.Ok());
  const mode_t before = umask(077);
  const bool written = WriteFileAtomically(dir.Path() + "report.csv", "level,litres\n", 0644);
  umask(before);
  ASSERT_TRUE(written);
  EXPECT_EQ(ModeOf(dir.Path() + "report.csv") & 0777, 0600u);
}

TEST(FileModeTest, CommunicationLogAndItsFoldersArePrivate) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.Ok());
  SetDataDirOverride(dir.Path());
  TRef<CLogger> log = CLogger::CreateCommLog("20240315", "142501250");
  SetDataDirOverride("");
  ASSERT_TRUE(log);
  EXPECT_EQ(ModeOf(dir.Path() + "Logs/20240315/142501250.txt") & 0777, 0600u);
  for (const std::string& folder : {dir.Path() + "Logs", dir.Path() + "Logs/20240315"}) {
    EXPECT_EQ(ModeOf(folder) & 0077, 0u) << folder;
  }
}

}  // namespace
}  // namespace zentrel
