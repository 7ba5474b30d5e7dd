// The settings file with a secret service running (with_keyring.sh starts one): the passwords go
// to the keyring, the file keeps only a token in lines an older program skips, and the keyring
// holds only what the file names. A service with no keyring to store in is not used.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <fstream>
#include <sstream>
#include <string>

#include "foundation/user_secret.h"
#include "sensor_control/settings.h"
#include "tests/foundation/temp_dir.h"

namespace zentrel {
namespace {

class KeyringSettings : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.Ok());
    ASSERT_TRUE(UserSecretSealing()) << "no secret service answered on the session bus";
  }
  std::string ReadRaw() {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The text after "key," in the file.
  std::string Field(const std::string& key) {
    const std::string raw = ReadRaw();
    const size_t at = raw.find("\n" + key + ",");
    if (at == std::string::npos) return "";
    const size_t start = at + key.size() + 2;
    return raw.substr(start, raw.find('\r', start) - start);
  }

  testing::TempDir dir;
  std::string path = SettingsFilePath(dir.Path());
};

TEST_F(KeyringSettings, PasswordsGoToTheKeyringAndTheFileKeepsItsOldForm) {
  Settings s;
  s.trackerPassword = "tr-Secret-77";
  s.sensorPassword = 7654321;
  s.sensorId = "E123456";
  s.loggingLevel = 2;
  ASSERT_EQ(SaveSettings(s, path), 1);
  const std::string raw = ReadRaw();
  EXPECT_EQ(raw.find("tr-Secret-77"), std::string::npos) << raw;
  EXPECT_EQ(raw.find("7654321"), std::string::npos) << raw;
  // What an older program reads: every other setting, in its order, and no password lines.
  EXPECT_EQ(raw.rfind("Mode,1\r\nID,1\r\nSensID,E123456\r\nOpt,2\r\nPwdSealed,keyring:", 0), 0u) << raw;
  EXPECT_EQ(raw.find("\nPwd,"), std::string::npos) << raw;
  EXPECT_EQ(raw.find("SensPwd,"), std::string::npos) << raw;

  Settings back;
  ASSERT_EQ(LoadSettings(back, path), 1);
  EXPECT_EQ(back.trackerPassword, "tr-Secret-77");
  EXPECT_EQ(back.sensorPassword, 7654321);
  EXPECT_EQ(back.loggingLevel, 2);
}

TEST_F(KeyringSettings, ANewSaveDropsTheItemsOfTheOldFile) {
  Settings s;
  s.trackerPassword = "first";
  ASSERT_EQ(SaveSettings(s, path), 1);
  const std::string oldTracker = Field("PwdSealed"), oldSensor = Field("SensPwdSealed");
  ASSERT_EQ(UnsealUserSecret(oldTracker), "first");
  s.trackerPassword = "second";
  ASSERT_EQ(SaveSettings(s, path), 1);
  EXPECT_EQ(UnsealUserSecret(Field("PwdSealed")), "second");
  EXPECT_EQ(UnsealUserSecret(oldTracker), std::nullopt);
  EXPECT_EQ(UnsealUserSecret(oldSensor), std::nullopt);
}

TEST_F(KeyringSettings, ATokenTheKeyringDoesNotHoldLeavesTheDefaults) {
  const std::string cases[] = {"keyring:00000000000000000000000000000000", "keyring:not-a-token", "keyring:",
                               "AQAAANCMnd8B"};
  for (const std::string& sealed : cases) {
    SCOPED_TRACE(sealed);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << "Mode,1\r\nID,5\r\nSensID,E123456\r\nPwdSealed," << sealed << "\r\nSensPwdSealed," << sealed << "\r\n";
    Settings loaded;
    ASSERT_EQ(LoadSettings(loaded, path), 1);
    EXPECT_EQ(loaded.trackerPassword, kDefaultTrackerPassword);
    EXPECT_EQ(loaded.sensorPassword, 0);
    EXPECT_EQ(loaded.trackerId, 5u);
  }
}

// The other half of the next test: this program again, told to leave the keyring alone, loads and
// saves the file as a run over SSH or from cron would. Skipped when run on its own.
TEST(KeyringLessRun, LoadsAndSavesTheFile) {
  const char* path = std::getenv("ZENTREL_TEST_SETTINGS_FILE");
  if (!path) GTEST_SKIP() << "run by KeyringSettings.ARunWithoutTheKeyringKeepsThePasswords";
  ASSERT_FALSE(UserSecretSealing());
  Settings s;
  ASSERT_EQ(LoadSettings(s, path), 1);
  s.loggingLevel = 1;
  ASSERT_EQ(SaveSettings(s, path), 1);
}

TEST_F(KeyringSettings, ARunWithoutTheKeyringKeepsThePasswords) {
  Settings s;
  s.trackerPassword = "tr-Kept-1";
  s.sensorPassword = 4242;
  s.sensorId = "E123456";
  ASSERT_EQ(SaveSettings(s, path), 1);
  const std::string tracker = Field("PwdSealed"), sensor = Field("SensPwdSealed");
  const std::string command = "ZENTREL_SECRET_SERVICE=off ZENTREL_TEST_SETTINGS_FILE='" + path +
                              "' /proc/" + std::to_string(getpid()) +
                              "/exe --gtest_filter=KeyringLessRun.* >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string raw = ReadRaw();
  EXPECT_NE(raw.find("Opt,1"), std::string::npos) << raw;  // the keyring-less run did save
  EXPECT_EQ(Field("PwdSealed"), tracker) << raw;
  EXPECT_EQ(Field("SensPwdSealed"), sensor) << raw;
  EXPECT_EQ(raw.find("Pwd,0000"), std::string::npos) << raw;
  EXPECT_EQ(raw.find("SensPwd,0"), std::string::npos) << raw;
  Settings desktop;  // the next run with the keyring
  ASSERT_EQ(LoadSettings(desktop, path), 1);
  EXPECT_EQ(desktop.trackerPassword, "tr-Kept-1");
  EXPECT_EQ(desktop.sensorPassword, 4242);
}

TEST(NoKeyring, PasswordsStayInTheOwnersFile) {
  EXPECT_FALSE(UserSecretSealing());
  testing::TempDir dir;
  ASSERT_TRUE(dir.Ok());
  const std::string path = SettingsFilePath(dir.Path());
  Settings s;
  s.trackerPassword = "tr-secret";
  s.sensorPassword = 777;
  ASSERT_EQ(SaveSettings(s, path), 1);
  Settings back;
  ASSERT_EQ(LoadSettings(back, path), 1);
  EXPECT_EQ(back.trackerPassword, "tr-secret");
  EXPECT_EQ(back.sensorPassword, 777);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace zentrel
