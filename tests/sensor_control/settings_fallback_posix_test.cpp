// Without a secret service on the session bus (the bus address here leads nowhere), the passwords
// stay in the settings file, which only its owner may read — the form the other settings tests of
// this program expect.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "foundation/user_secret.h"
#include "sensor_control/settings.h"
#include "tests/foundation/temp_dir.h"

namespace zentrel {
namespace {

// Before main, so before the first look for a service.
const bool kNoSessionBus = [] {
  unsetenv("ZENTREL_SECRET_SERVICE");
  return setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zentrel-test-bus", 1) == 0;
}();

TEST(SettingsWithoutSecretService, PasswordsStayInTheOwnersFile) {
  ASSERT_TRUE(kNoSessionBus);
  EXPECT_FALSE(UserSecretSealing());
  testing::TempDir dir;
  ASSERT_TRUE(dir.Ok());
  const std::string path = SettingsFilePath(dir.Path());
  Settings s;
  s.trackerPassword = "tr-secret";
  s.sensorPassword = 777;
  ASSERT_EQ(SaveSettings(s, path), 1);
  std::ifstream in(path, std::ios::binary);
  std::stringstream raw;
  raw << in.rdbuf();
  EXPECT_EQ(raw.str(), "Mode,1\r\nID,1\r\nPwd,tr-secret\r\nSensID,Exxxxxx\r\nSensPwd,777\r\n");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  Settings back;
  ASSERT_EQ(LoadSettings(back, path), 1);
  EXPECT_EQ(back.trackerPassword, "tr-secret");
  EXPECT_EQ(back.sensorPassword, 777);
}

}  // namespace
}  // namespace zentrel
