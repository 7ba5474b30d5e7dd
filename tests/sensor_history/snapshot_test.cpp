// Snapshots taken from the simulated sensor, written and read back; the reader against files that
// are no snapshot of ours.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "foundation/text_codec.h"
#include "sensor_history/history_store.h"
#include "foundation/json_value.h"
#include "tests/sensor_history/history_fixture.h"

namespace zentrel {
namespace {

using testing::HistorySession;

void ExpectSameSnapshot(const history::Snapshot& a, const history::Snapshot& b) {
  EXPECT_EQ(a.sensorId, b.sensorId);
  EXPECT_EQ(a.sensorType, b.sensorType);
  EXPECT_EQ(a.serial, b.serial);
  EXPECT_EQ(a.firmware, b.firmware);
  EXPECT_EQ(a.tracker.station, b.tracker.station);
  EXPECT_EQ(a.tracker.board, b.tracker.board);
  EXPECT_EQ(a.time, b.time);
  EXPECT_EQ(a.hasTable, b.hasTable);
  ASSERT_EQ(a.values.size(), b.values.size());
  for (size_t i = 0; i < a.values.size(); ++i) {
    EXPECT_EQ(a.values[i].name, b.values[i].name);
    EXPECT_EQ(a.values[i].type, b.values[i].type);
    EXPECT_EQ(a.values[i].text, b.values[i].text);
    EXPECT_EQ(a.values[i].number, b.values[i].number);
    EXPECT_EQ(a.values[i].description, b.values[i].description);
  }
}

TEST(Snapshot, FuelSensorWithItsTableSurvivesTheFile) {
  HistorySession s("E123456");
  ASSERT_TRUE(s.Connect());
  ASSERT_TRUE(s.Send(CmdGetTable));
  const history::Snapshot taken = s.Now();
  EXPECT_TRUE(taken.hasTable);
  EXPECT_EQ(taken.serial, s.SimValue("SE"));
  EXPECT_EQ(taken.firmware, s.SimValue("VV"));
  ASSERT_NE(taken.Find("FT1"), nullptr);
  // The decoded work mode as the window shows it, in Russian.
  ASSERT_NE(taken.Find("wm_alg"), nullptr);
  EXPECT_FALSE(Cp1251ToUtf8(taken.Find("wm_alg")->text).empty());

  history::Snapshot read;
  std::string error;
  ASSERT_TRUE(history::SnapshotFromJson(history::SnapshotToJson(taken), read, error)) << error;
  ExpectSameSnapshot(taken, read);
}

TEST(Snapshot, TiltSensorAfterConnectHasNoTable) {
  HistorySession s("EU123456");
  ASSERT_TRUE(s.Connect());
  const history::Snapshot taken = s.Now();
  EXPECT_FALSE(taken.hasTable);
  ASSERT_NE(taken.Find("TO"), nullptr);
  EXPECT_EQ(taken.Find("TO")->text, s.SimValue("TO"));
  history::Snapshot read;
  std::string error;
  ASSERT_TRUE(history::SnapshotFromJson(history::SnapshotToJson(taken), read, error)) << error;
  ExpectSameSnapshot(taken, read);
}

TEST(Snapshot, PasswordsAreNeverStoredNorRead) {
  SensorData data;
  data.BuildValueList();
  data.Value(24)->SetFromText("4711", kTypePassword);  // "PW"
  data.Value(kParamLK)->SetFromText("100", kTypeInt);
  const history::Snapshot taken = history::TakeSnapshot(data, "E123456", 1, 0);
  EXPECT_EQ(taken.Find("PW"), nullptr);
  EXPECT_EQ(history::SnapshotToJson(taken).find("4711"), std::string::npos);

  // A hand-made file with a password in it: read without it.
  const std::string file = R"({"format":"zentrel-settings-snapshot","version":1,"sensor":{"id":"E123456"},
    "values":[{"name":"PN","type":1,"text":"4711"},{"name":"X","type":3,"text":"12"},
              {"name":"LK","type":1,"text":"100","value":100}]})";
  history::Snapshot read;
  std::string error;
  ASSERT_TRUE(history::SnapshotFromJson(file, read, error)) << error;
  ASSERT_EQ(read.values.size(), 1u);
  EXPECT_EQ(read.values[0].name, "LK");
}

struct BadFile {
  const char* name;
  std::string text;
};

std::string Deep(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

std::string Wrap(const std::string& sensor, const std::string& values) {
  return R"({"format":"zentrel-settings-snapshot","version":1,"sensor":)" + sensor + R"(,"values":)" + values + "}";
}

class SnapshotReader : public ::testing::TestWithParam<BadFile> {};

TEST_P(SnapshotReader, RefusesWithAReason) {
  history::Snapshot read;
  std::string error;
  EXPECT_FALSE(history::SnapshotFromJson(GetParam().text, read, error));
  EXPECT_FALSE(error.empty());
}

const std::string kOkSensor = R"({"id":"E123456"})";
const std::string kOkValues = R"([{"name":"LK","type":1,"text":"100"}])";

INSTANTIATE_TEST_SUITE_P(
    Files, SnapshotReader,
    ::testing::Values(BadFile{"Empty", ""}, BadFile{"NotJson", "GA,LK:1:100"}, BadFile{"Truncated", Wrap(kOkSensor, kOkValues).substr(0, 60)},
                      BadFile{"TextAfter", Wrap(kOkSensor, kOkValues) + "x"},
                      BadFile{"AProfile", R"({"format":"zentrel-settings-profile","version":1,"sensor_type":1,"settings":[]})"},
                      BadFile{"NewerVersion", R"({"format":"zentrel-settings-snapshot","version":2,"sensor":{"id":"E123456"},"values":[]})"},
                      BadFile{"PathInTheId", Wrap(R"({"id":"../../etc"})", kOkValues)},
                      BadFile{"IdWithSeparator", Wrap(R"({"id":"E123456/x"})", kOkValues)},
                      BadFile{"TypeAgainstId", Wrap(R"({"id":"E123456","type":4})", kOkValues)},
                      BadFile{"ValueNotObject", Wrap(kOkSensor, "[1]")},
                      BadFile{"ValueWithoutText", Wrap(kOkSensor, R"([{"name":"LK","type":1}])")},
                      BadFile{"UnknownType", Wrap(kOkSensor, R"([{"name":"LK","type":9,"text":"1"}])")},
                      BadFile{"NameTwice", Wrap(kOkSensor, R"([{"name":"LK","type":1,"text":"1"},{"name":"LK","type":1,"text":"2"}])")},
                      BadFile{"LongName", Wrap(kOkSensor, R"([{"name":")" + std::string(300, 'A') + R"(","type":1,"text":"1"}])")},
                      BadFile{"DeepNesting", Wrap(kOkSensor, Deep(100000))},
                      BadFile{"LoneSurrogate", Wrap(R"({"id":"E123456","serial":"\udc00"})", kOkValues)},
                      BadFile{"ControlInString", Wrap(R"({"id":"E12)" + std::string(1, '\x01') + R"("})", kOkValues)}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST(JsonReader, ReadsEscapesAndNumbers) {
  json::Value v;
  std::string error;
  ASSERT_TRUE(json::Parse(R"({"a":"\u0416\ud83d\ude00\n","b":-12.5e0,"c":[true,null]})", v, error)) << error;
  EXPECT_EQ(*v.StringAt("a"), "Ж\xF0\x9F\x98\x80\n");
  EXPECT_EQ(v.Find("b")->number, -12.5);
  EXPECT_EQ(v.IntAt("b"), std::nullopt);  // not integral
  EXPECT_EQ(v.ArrayAt("c")->items.size(), 2u);
}

// One reader takes the first of two equal names, another the last: such a file is refused, naming it.
TEST(JsonReader, RefusesAMemberNameGivenTwiceNamingIt) {
  json::Value v;
  std::string error;
  for (const char* text : {R"({"value":3,"text":"3","value":12})", R"({"a":{"b":1,"b":1}})", R"([{"k":1},{"k":1,"k":2}])"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(json::Parse(text, v, error));
    EXPECT_NE(error.find("given twice"), std::string::npos) << error;
  }
  EXPECT_NE((json::Parse(R"({"value":3,"value":12})", v, error), error).find("\"value\""), std::string::npos) << error;
  EXPECT_TRUE(json::Parse(R"({"a":{"k":1},"b":{"k":1}})", v, error)) << error;  // the same name in two objects
}

}  // namespace
TEST(Snapshot, ASettingsFileLargerThanAnyOfOursIsRefusedUnparsed) {
  const std::string path = ::testing::TempDir() + "huge-settings.json";
  // A well-formed array of numbers: parsed, it would take many times its size.
  std::string text = "[";
  for (size_t i = 0; text.size() < history::kMaxSettingsFileBytes + 10; ++i) text += i ? ",1" : "1";
  text += "]";
  std::ofstream(path, std::ios::binary) << text;
  std::string read, error;
  EXPECT_FALSE(history::ReadTextFile(path, read, error));
  EXPECT_NE(error.find("too large for a settings file"), std::string::npos) << error;
  EXPECT_LE(read.size(), history::kMaxSettingsFileBytes + 65536);
  std::ofstream(path, std::ios::binary) << Wrap(kOkSensor, kOkValues);
  EXPECT_TRUE(history::ReadTextFile(path, read, error)) << error;
  std::remove(path.c_str());
}

#ifndef _WIN32
// A FIFO put where a snapshot or profile is chosen: refused at once, never waited on for a writer.
TEST(Snapshot, ASettingsFileThatIsAFifoIsRefusedAtOnce) {
  const std::string path = ::testing::TempDir() + "fifo-settings.json";
  std::remove(path.c_str());
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  std::string read, error;
  EXPECT_FALSE(history::ReadTextFile(path, read, error));
  EXPECT_NE(error.find("not a file"), std::string::npos) << error;
  std::remove(path.c_str());
}
#endif

}  // namespace zentrel
