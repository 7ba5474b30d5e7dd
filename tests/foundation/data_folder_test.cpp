#include "foundation/data_folder.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/foundation/data_folder_fixture.h"

namespace zentrel {
namespace {

using testing::DataFolderTest;
using testing::ScopedEnv;

// A folder as the data folder gives it back: with the platform's separator added.
std::string Folder(std::string dir) { return dir + platform::PathSeparator(); }

TEST_F(DataFolderTest, OverrideAndEnvironmentShareOneFolder) {
  {
    ScopedEnv env("ZENTREL_DATA_DIR", "/from/env");
    EXPECT_EQ(SettingsFolder(), Folder("/from/env"));
    EXPECT_EQ(StateFolder(), Folder("/from/env"));
    SetDataDirOverride("/from/option/");
    EXPECT_EQ(SettingsFolder(), "/from/option/");
    EXPECT_EQ(StateFolder(), "/from/option/");
    SetDataDirOverride("");
    EXPECT_EQ(SettingsFolder(), Folder("/from/env"));
  }
  EXPECT_EQ(SettingsFolder(), platform::DefaultSettingsFolder());
  EXPECT_EQ(StateFolder(), platform::DefaultStateFolder());
}

}  // namespace
}  // namespace zentrel
