#include "sensor_control/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "foundation/file.h"
#include "foundation/text_codec.h"

namespace zentrel {
namespace {

class SettingsFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "zentrel_settings_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern + "/";
    path = SettingsFilePath(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  void WriteRaw(const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  std::string ReadRaw() {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  mode_t FileMode() {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 0777;
  }

  std::string dir;
  std::string path;
};

TEST_F(SettingsFileTest, FileNameIsInFolder) {
  EXPECT_EQ(path, dir + "zentrel_tool_setup.ini");
  EXPECT_EQ(SettingsFilePath("/x"), "/x/zentrel_tool_setup.ini");
}

TEST_F(SettingsFileTest, DefaultsWriteFiveLinesWithoutOpt) {
  Settings s;
  ASSERT_EQ(SaveSettings(s, path), 1);
  EXPECT_EQ(ReadRaw(), "Mode,1\r\nID,1\r\nPwd,0000\r\nSensID,Exxxxxx\r\nSensPwd,0\r\n");
  Settings back;
  back.loggingLevel = 7;
  ASSERT_EQ(LoadSettings(back, path), 1);
  EXPECT_EQ(back.loggingLevel, 0);
  EXPECT_EQ(back.trackerPassword, kDefaultTrackerPassword);
}

TEST_F(SettingsFileTest, RoundTrip) {
  Settings s;
  s.mode = kModeSerial;
  s.trackerId = 123456;
  s.trackerPassword = std::string("пароль$7"_w1251);  // 8-bit text, '$' is plain here
  s.sensorId = "EU0012345";
  s.sensorPassword = 4321;
  s.loggingLevel = 3;
  s.connectionTarget = "/dev/ttyACM0";
  ASSERT_EQ(SaveSettings(s, path), 1);
  EXPECT_EQ(ReadRaw(), std::string("Mode,0\r\nID,123456\r\nPwd,") + std::string("пароль$7"_w1251) +
                           "\r\nSensID,EU0012345\r\nSensPwd,4321\r\nOpt,3\r\n");

  Settings back;
  ASSERT_EQ(LoadSettings(back, path), 1);
  EXPECT_EQ(back.mode, kModeSerial);
  EXPECT_EQ(back.trackerId, 123456);
  EXPECT_EQ(back.trackerPassword, s.trackerPassword);
  EXPECT_EQ(back.sensorId, "EU0012345");
  EXPECT_EQ(back.sensorType, kSensorTilt);
  EXPECT_EQ(back.sensorPassword, 4321);
  EXPECT_EQ(back.loggingLevel, 3);
  EXPECT_EQ(back.connectionTarget, "");  // never stored
}

TEST_F(SettingsFileTest, NegativeNumbersSurviveUnsignedWriting) {
  Settings s;
  s.trackerId = -2;
  s.sensorPassword = -1;
  ASSERT_EQ(SaveSettings(s, path), 1);
  Settings back;
  ASSERT_EQ(LoadSettings(back, path), 1);
  EXPECT_EQ(back.trackerId, -2);
  EXPECT_EQ(back.sensorPassword, -1);
}

TEST_F(SettingsFileTest, FileIsPrivateEvenWhenItWasWider) {
  WriteRaw("Mode,0\r\n");
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  ASSERT_EQ(SaveSettings(Settings{}, path), 1);
  EXPECT_EQ(FileMode(), 0600u);
  std::filesystem::remove(path);
  ASSERT_EQ(SaveSettings(Settings{}, path), 1);
  EXPECT_EQ(FileMode(), 0600u);
}

// The rule the windows and the CLI check a typed value with is the one the writer applies: a
// value it calls storable is written and reads back the same, any other keeps the old file.
TEST_F(SettingsFileTest, StorableTextsAreExactlyTheOnesWrittenAndReadBack) {
  ASSERT_EQ(SaveSettings(Settings{}, path), 1);
  const std::string before = ReadRaw();
  struct Case {
    std::string value;
    bool storable;
  };
  const Case cases[] = {
      {"1111", true},
      {"", true},
      {"a b", true},
      {"\xCF\xE0\xF0\xEE\xEB\xFC", true},  // Cyrillic in Windows-1251
      {std::string(kMaxSettingTextLength, '9'), true},
      {std::string(kMaxSettingTextLength + 1, '9'), false},
      {"12\r\nOpt,3", false},
      {"1,2", false},
      {"a\nb", false},
      {"tab\there", false},
      {"trailing ", false},  // the reader trims blanks at the ends of a value
      {" leading", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(StorableSettingText(c.value), c.storable);
    Settings s;
    s.trackerPassword = c.value;
    ASSERT_EQ(SaveSettings(s, path), c.storable ? 1 : -1);
    Settings loaded;
    ASSERT_EQ(LoadSettings(loaded, path), 1);
    EXPECT_EQ(loaded.trackerPassword, c.storable ? c.value : Settings{}.trackerPassword);
    if (!c.storable) {
      EXPECT_EQ(ReadRaw(), before);
    }
    ASSERT_EQ(SaveSettings(Settings{}, path), 1);
  }
}

TEST_F(SettingsFileTest, MissingFolderOrFileAndDirectory) {
  Settings s;
  s.mode = kModeSerial;
  s.trackerId = 9;
  EXPECT_EQ(LoadSettings(s, path), 0);
  // A missing file still resets every stored setting to its default.
  EXPECT_EQ(s.mode, kDefaultMode);
  EXPECT_EQ(s.trackerId, kDefaultTrackerId);
  EXPECT_EQ(SaveSettings(s, dir + "no/such/folder/x.ini"), -1);
  std::filesystem::create_directory(path);
  EXPECT_EQ(LoadSettings(s, path), -1);
}

struct LoadCase {
  const char* name;
  std::string content;
  int result;
  uint8_t mode;
  int32_t trackerId;
  std::string password;
  std::string sensorId;
  int32_t sensorType;
  int32_t level;
};

class SettingsLoadTest : public SettingsFileTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(SettingsLoadTest, Reads) {
  const LoadCase& c = GetParam();
  WriteRaw(c.content);
  Settings s;
  EXPECT_EQ(LoadSettings(s, path), c.result);
  EXPECT_EQ(s.mode, c.mode);
  EXPECT_EQ(s.trackerId, c.trackerId);
  EXPECT_EQ(s.trackerPassword, c.password);
  EXPECT_EQ(s.sensorId, c.sensorId);
  EXPECT_EQ(s.sensorType, c.sensorType);
  EXPECT_EQ(s.loggingLevel, c.level);
}

const std::string kLongLine(5000, 'x');

const LoadCase kLoadCases[] = {
    {"OnlyModeZero", "Mode,0\r\n", 1, 0, 1, "0000", "Exxxxxx", 0, 0},
    {"ModeAnyNonZeroIsServer", "Mode,0\r\nMode,7\r\n", 1, 1, 1, "0000", "Exxxxxx", 0, 0},
    {"KeyInOtherCaseIgnored", "mode,0\r\n", 1, 1, 1, "0000", "Exxxxxx", 0, 0},
    {"LastLineNeedsTerminator", "ID,5\r\nMode,0", 1, 1, 5, "0000", "Exxxxxx", 0, 0},
    {"NoCompleteLine", "Mode,0", -1, 1, 1, "0000", "Exxxxxx", 0, 0},
    {"EmptyFile", "", -1, 1, 1, "0000", "Exxxxxx", 0, 0},
    {"MixedLineEnds", "Mode,0\rID,77\nPwd,abcd\r\nOpt,2\n\r", 1, 0, 77, "abcd", "Exxxxxx", 0, 2},
    {"ETSevenDigits", "SensID,ET1234567\r\n", 1, 1, 1, "0000", "ET1234567", 2, 0},
    {"EFiveDigitsReplaced", "SensID,E12345\r\n", 1, 1, 1, "0000", "Exxxxxx", 0, 0},
    {"MissingValues", "Pwd\r\nID\r\nSensID\r\n", 1, 1, 0, "", "Exxxxxx", 0, 0},
    {"BlanksTrimmed", "  Pwd ,  12 34  \r\n ID , x42y\r\n", 1, 1, 42, "12 34", "Exxxxxx", 0, 0},
    {"ExtraFieldsIgnored", "Pwd,abc,def\r\n", 1, 1, 1, "abc", "Exxxxxx", 0, 0},
    {"UnknownKeysAndJunkLines", "Foo,1\r\n,,,\r\n\r\n$\r\nID,3\r\n", 1, 1, 3, "0000", "Exxxxxx", 0, 0},
    {"LongLineSkipped", kLongLine + "\r\nMode,0\r\n", 1, 0, 1, "0000", "Exxxxxx", 0, 0},
    {"LongLineAfterGoodOne", "ID,8\r\n" + kLongLine + kLongLine + "\nOpt,1\n", 1, 1, 8, "0000",
     "Exxxxxx", 0, 1},
    {"OnlyLongLine", kLongLine + kLongLine, -1, 1, 1, "0000", "Exxxxxx", 0, 0},
    {"NulAndHighBytes", std::string("ID,4\0\xFF\r\nPwd,\xFF\xFE\r\n", 16), 1, 1, 4, "\xFF\xFE",
     "Exxxxxx", 0, 0},
    // The value ends at the NUL; the blank before it goes too, so the value saves and reads back.
    {"BlankBeforeNul", std::string("Pwd,ab \0cd\r\n", 13), 1, 1, 1, "ab", "Exxxxxx", 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Files, SettingsLoadTest, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFileTest, BinaryJunkLoadsWhatItCan) {
  std::mt19937 rng(7);
  for (int round = 0; round < 50; ++round) {
    std::string junk(rng() % 20000, 0);
    for (char& c : junk) c = static_cast<char>(rng() & 0xFF);
    WriteRaw(junk + "\nID,42\r\n" + junk.substr(0, junk.size() / 2));
    Settings s;
    EXPECT_EQ(LoadSettings(s, path), 1);
    EXPECT_EQ(s.trackerId, 42);
    // Whatever else was picked up, the sensor ID is always a valid one.
    EXPECT_TRUE(s.sensorId == kDefaultSensorId || SensorTypeFromId(s.sensorId) != 0);
  }
}

TEST_F(SettingsFileTest, AppSettingsFolderIsCreatedOnSave) {
  const std::string folder = dir + "sub/folder/";
  EXPECT_EQ(InitSettings(folder), 0);
  EXPECT_EQ(AppSettings().programFolder, folder);
  AppSettings().sensorId = "E1234567";
  ASSERT_EQ(SaveAppSettings(), 1);
  AppSettings().sensorId = "x";
  EXPECT_EQ(InitSettings(folder), 1);
  EXPECT_EQ(AppSettings().sensorId, "E1234567");
  EXPECT_EQ(AppSettings().sensorType, kSensorFuel);
}

// Passwords the CLI was handed through the environment or a file are used, never stored.
TEST_F(SettingsFileTest, KeptPasswordsAreWrittenInsteadOfTheOnesInUse) {
  Settings s;
  s.trackerPassword = "from-env";
  s.keptTrackerPassword = "typed";
  s.sensorPassword = 555;
  s.keptSensorPassword = 12;
  ASSERT_EQ(SaveSettings(s, path), 1);
  EXPECT_EQ(ReadRaw(), "Mode,1\r\nID,1\r\nPwd,typed\r\nSensID,Exxxxxx\r\nSensPwd,12\r\n");
  Settings back;
  back.keptTrackerPassword = "left over";
  ASSERT_EQ(LoadSettings(back, path), 1);
  EXPECT_FALSE(back.keptTrackerPassword);
}

TEST_F(SettingsFileTest, SavingTurnedOffLeavesTheFileAlone) {
  const std::string folder = dir + "off/";
  InitSettings(folder);
  AppSettings().sensorId = "E7654321";
  SetAppSettingsSaving(false);
  const int saved = SaveAppSettings();
  SetAppSettingsSaving(true);
  EXPECT_EQ(saved, 1);
  EXPECT_FALSE(PathExists(SettingsFilePath(folder)));
  EXPECT_EQ(AppSettings().sensorId, "E7654321");  // the run goes on with its values in memory
}

struct TypeCase {
  const char* id;
  int type;
};

TEST(SensorTypeFromIdTest, Forms) {
  const TypeCase cases[] = {
      {"E123456", 1},   {"E1234567890", 1}, {"ET123456", 2}, {"EL000000", 3},  {"EU999999", 4},
      {"EH123456", 5},  {"Exxxxxx", 0},     {"E12345", 0},   {"ET12345", 0},   {"et123456", 0},
      {"e123456", 0},   {"EX123456", 0},    {"E12345a", 0},  {" E123456", 0},  {"E123456 ", 0},
      {"", 0},          {"E", 0},           {"ET", 0},       {"E-123456", 0},  {"EUT123456", 0},
  };
  for (const TypeCase& c : cases) EXPECT_EQ(SensorTypeFromId(c.id), c.type) << c.id;
  EXPECT_EQ(SensorTypeFromId("Е123456"), 0);  // a Cyrillic letter that looks like E
  // No longer than the settings file keeps a text value.
  EXPECT_EQ(SensorTypeFromId("E" + std::string(kMaxSettingTextLength - 1, '7')), 1);
  EXPECT_EQ(SensorTypeFromId("E" + std::string(kMaxSettingTextLength, '7')), 0);
}

class ServerAddressTest : public ::testing::Test {
protected:
  void TearDown() override { ::unsetenv(kServerEnvironmentVariable); }
};

TEST_F(ServerAddressTest, DefaultAndOverride) {
  ::unsetenv(kServerEnvironmentVariable);
  Settings s;
  EXPECT_EQ(ConfigServerAddress(s), std::string(kDefaultServerHost) + ":5455");
  s.serverHost = "cfg.example.net";
  EXPECT_EQ(ConfigServerAddress(s), "cfg.example.net:5455");

  struct EnvCase {
    const char* value;
    const char* address;
  };
  const EnvCase cases[] = {
      {"10.0.0.5", "10.0.0.5:5455"},
      {"server.local:6000", "server.local:6000"},
      {"[::1]", "[::1]:5455"},
      {"[::1]:7000", "[::1]:7000"},
      {"", "cfg.example.net:5455"},
      {"bad host", "cfg.example.net:5455"},
      {"host:0", "cfg.example.net:5455"},
      {"host:70000", "cfg.example.net:5455"},
      {"host:", "cfg.example.net:5455"},
      {":5455", "cfg.example.net:5455"},
      {"-rf", "cfg.example.net:5455"},
      {"a;rm -rf /", "cfg.example.net:5455"},
  };
  for (const EnvCase& c : cases) {
    ::setenv(kServerEnvironmentVariable, c.value, 1);
    EXPECT_EQ(ConfigServerAddress(s), c.address) << c.value;
  }
}

// The address typed in the window is checked like the variable's and then wins over it.
TEST_F(ServerAddressTest, TypedAddressIsCheckedAndWinsOverTheVariable) {
  ::setenv(kServerEnvironmentVariable, "env.example.net:6000", 1);
  Settings s;
  for (const char* bad : {"", "bad host", "host:0", "host:", ":5455", "-rf"}) {
    EXPECT_FALSE(SetConfigServerAddress(s, bad)) << bad;
    EXPECT_EQ(ConfigServerAddress(s), "env.example.net:6000") << bad;
  }
  EXPECT_TRUE(SetConfigServerAddress(s, "cfg.example.net:7000"));
  EXPECT_EQ(ConfigServerAddress(s), "cfg.example.net:7000");
  EXPECT_TRUE(SetConfigServerAddress(s, "10.0.0.9"));  // the port stays
  EXPECT_EQ(ConfigServerAddress(s), "10.0.0.9:7000");
}

}  // namespace
}  // namespace zentrel
