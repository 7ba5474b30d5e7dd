// Where the folders are on a Linux desktop when nothing overrides them.
#include <gtest/gtest.h>

#include "foundation/data_folder.h"
#include "tests/foundation/data_folder_fixture.h"

namespace zentrel {
namespace {

using testing::DataFolderTest;
using testing::ScopedEnv;

struct DefaultCase {
  const char* home;
  const char* configHome;
  const char* stateHome;
  const char* settings;
  const char* state;
};

TEST_F(DataFolderTest, DesktopDefaults) {
  const DefaultCase cases[] = {
      {"/home/u", nullptr, nullptr, "/home/u/.config/zentrel-tool/",
       "/home/u/.local/state/zentrel-tool/"},
      {"/home/u/", "/cfg", "/st/", "/cfg/zentrel-tool/", "/st/zentrel-tool/"},
      {"/home/u", "", "", "/home/u/.config/zentrel-tool/", "/home/u/.local/state/zentrel-tool/"},
      // Relative base directories are not valid and fall back to the defaults.
      {"/home/u", "cfg", "st", "/home/u/.config/zentrel-tool/",
       "/home/u/.local/state/zentrel-tool/"},
  };
  for (const auto& c : cases) {
    ScopedEnv home("HOME", c.home);
    ScopedEnv config("XDG_CONFIG_HOME", c.configHome);
    ScopedEnv state("XDG_STATE_HOME", c.stateHome);
    EXPECT_EQ(SettingsFolder(), c.settings) << c.home << " " << (c.configHome ? c.configHome : "-");
    EXPECT_EQ(StateFolder(), c.state) << c.home << " " << (c.stateHome ? c.stateHome : "-");
  }
}

}  // namespace
}  // namespace zentrel
