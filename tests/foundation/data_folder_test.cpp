#include "foundation/data_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace zentrel {
namespace {

// Sets or clears one environment variable for the life of a test and restores it after.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1); else unsetenv(name_);
  }

private:
  const char* name_;
  std::optional<std::string> old_;
};

class DataFolderTest : public ::testing::Test {
protected:
  void SetUp() override { SetDataDirOverride(""); }
  void TearDown() override { SetDataDirOverride(""); }
  ScopedEnv dataDir_{"ZENTREL_DATA_DIR", nullptr};
};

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

TEST_F(DataFolderTest, OverrideAndEnvironmentShareOneFolder) {
  ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
  {
    ScopedEnv env("ZENTREL_DATA_DIR", "/from/env");
    EXPECT_EQ(SettingsFolder(), "/from/env/");
    EXPECT_EQ(StateFolder(), "/from/env/");
    SetDataDirOverride("/from/option/");
    EXPECT_EQ(SettingsFolder(), "/from/option/");
    EXPECT_EQ(StateFolder(), "/from/option/");
    SetDataDirOverride("");
    EXPECT_EQ(SettingsFolder(), "/from/env/");
  }
  EXPECT_EQ(SettingsFolder(), "/cfg/zentrel-tool/");
}

}  // namespace
}  // namespace zentrel
