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

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream raw;
  raw << in.rdbuf();
  return raw.str();
}

// A file a desktop run wrote with its passwords in the keyring, then a run here (SSH, cron) that
// loads and saves it: the tokens stay as they were, and no default password takes their place.
TEST(SettingsWithoutSecretService, KeyringTokensSurviveARunThatCannotOpenThem) {
  ASSERT_TRUE(kNoSessionBus);
  testing::TempDir dir;
  ASSERT_TRUE(dir.Ok());
  const std::string path = SettingsFilePath(dir.Path());
  const std::string tracker = "PwdSealed,keyring:00112233445566778899aabbccddeeff\r\n";
  const std::string sensor = "SensPwdSealed,keyring:ffeeddccbbaa99887766554433221100\r\n";
  std::ofstream(path, std::ios::binary) << "Mode,0\r\nID,42\r\nSensID,E123456\r\n" + tracker + sensor;

  Settings s;
  ASSERT_EQ(LoadSettings(s, path), 1);
  EXPECT_EQ(s.trackerPassword, kDefaultTrackerPassword);  // not opened here
  s.trackerId = 43;                                        // the run changes something else
  ASSERT_EQ(SaveSettings(s, path), 1);
  const std::string after = FileText(path);
  EXPECT_EQ(after, "Mode,0\r\nID,43\r\nSensID,E123456\r\n" + tracker + sensor);
  EXPECT_EQ(after.find("Pwd,0000"), std::string::npos);
  EXPECT_EQ(after.find("SensPwd,0"), std::string::npos);

  // Saved again (a second such run): still the same lines.
  Settings again;
  ASSERT_EQ(LoadSettings(again, path), 1);
  ASSERT_EQ(SaveSettings(again, path), 1);
  EXPECT_EQ(FileText(path), after);
}

// A password the user changes in such a run is what they want now: it replaces the token.
TEST(SettingsWithoutSecretService, AChangedPasswordReplacesItsUnopenedToken) {
  ASSERT_TRUE(kNoSessionBus);
  testing::TempDir dir;
  ASSERT_TRUE(dir.Ok());
  const std::string path = SettingsFilePath(dir.Path());
  const std::string sensor = "SensPwdSealed,keyring:ffeeddccbbaa99887766554433221100\r\n";
  std::ofstream(path, std::ios::binary)
      << "Mode,0\r\nID,42\r\nSensID,E123456\r\nPwdSealed,keyring:00112233445566778899aabbccddeeff\r\n" + sensor;
  Settings s;
  ASSERT_EQ(LoadSettings(s, path), 1);
  s.trackerPassword = "new-one";
  ASSERT_EQ(SaveSettings(s, path), 1);
  EXPECT_EQ(FileText(path), "Mode,0\r\nID,42\r\nPwd,new-one\r\nSensID,E123456\r\n" + sensor);
}

// A file that also holds the password in plain text gives that password; a token beside it that
// this run cannot open must not take its place on the next save (the reload would lose it).
TEST(SettingsWithoutSecretService, APlainPasswordBesideAnUnopenedTokenIsTheOneKept) {
  ASSERT_TRUE(kNoSessionBus);
  testing::TempDir dir;
  ASSERT_TRUE(dir.Ok());
  const std::string path = SettingsFilePath(dir.Path());
  const std::string token = "SensPwdSealed,keyring:ffeeddccbbaa99887766554433221100\r\n";
  for (const std::string& lines : {"SensPwd,1234\r\n" + token, token + "SensPwd,1234\r\n"}) {
    std::ofstream(path, std::ios::binary) << "Mode,0\r\nID,42\r\nPwd,tr\r\nSensID,E123456\r\n" + lines;
    Settings s;
    ASSERT_EQ(LoadSettings(s, path), 1);
    ASSERT_EQ(s.sensorPassword, 1234);
    ASSERT_EQ(SaveSettings(s, path), 1);
    Settings again;
    ASSERT_EQ(LoadSettings(again, path), 1);
    EXPECT_EQ(again.sensorPassword, 1234) << FileText(path);
    EXPECT_EQ(again.trackerPassword, "tr");
  }
}

}  // namespace
}  // namespace zentrel
