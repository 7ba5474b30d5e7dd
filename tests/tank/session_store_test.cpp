#include "tank/session_store.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "foundation/file.h"
#include "foundation/text_codec.h"

namespace zentrel::tank {
namespace {

TankSession ThreePoints() {
  SessionParams p;
  p.sensorId = "E123456";
  p.portion = 25;
  p.start = 5;
  p.tankVolume = 600;
  p.rule = {20, 10, 4};
  p.rangeTop = 1023;
  p.pollSeconds = 3;
  return TankSession(p, {{220, 5, 1000, false}, {480.5, 30, 61000, true}, {702.3, 55.25, 122000, false}});
}

TEST(SessionStore, TextReadsBackToTheSameSession) {
  const TankSession original = ThreePoints();
  std::string error;
  auto back = ParseSession(SessionText(original), &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->params.sensorId, "E123456");
  EXPECT_DOUBLE_EQ(back->params.portion, 25);
  EXPECT_DOUBLE_EQ(back->params.start, 5);
  EXPECT_EQ(back->params.tankVolume, 600);
  EXPECT_EQ(back->params.rule.rise, 20);
  EXPECT_DOUBLE_EQ(back->params.rule.seconds, 10);
  EXPECT_EQ(back->params.rule.band, 4);
  EXPECT_EQ(back->params.rangeTop, 1023);
  EXPECT_EQ(back->params.pollSeconds, 3);
  ASSERT_EQ(back->points.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(back->points[i].level, original.Points()[i].level);
    EXPECT_DOUBLE_EQ(back->points[i].litres, original.Points()[i].litres);
    EXPECT_EQ(back->points[i].timeMs, original.Points()[i].timeMs);
    EXPECT_EQ(back->points[i].manual, original.Points()[i].manual);
  }
}

// Stored sessions are compared and merged as text: the layout is the file format, byte for byte.
TEST(SessionStore, TextKeepsTheStoredLayout) {
  SessionParams p = ThreePoints().Params();
  p.identity.vehicle = "А 123 ВС";
  const std::string expected =
      "{\n  \"format\": \"zentrel-tank-session\",\n  \"version\": 1,\n  \"sensor\": \"E123456\",\n"
      "  \"vehicle\": \"А 123 ВС\",\n  \"portion\": 25,\n  \"start\": 5,\n  \"tank\": 600,\n"
      "  \"range_top\": 1023,\n  \"poll_seconds\": 3,\n"
      "  \"settle\": {\"rise\": 20, \"seconds\": 10, \"band\": 4},\n  \"points\": [\n"
      "    {\"level\": 220, \"litres\": 5, \"time_ms\": 1000, \"manual\": false},\n"
      "    {\"level\": 480.5, \"litres\": 30, \"time_ms\": 61000, \"manual\": true}\n  ]\n}\n";
  EXPECT_EQ(SessionText(TankSession(p, {{220, 5, 1000, false}, {480.5, 30, 61000, true}})), expected);
  const std::string empty = SessionText(TankSession(p, {}));
  EXPECT_EQ(empty.substr(empty.size() - 15), "\"points\": []\n}\n");
}

// A name typed in another encoding: the file is still UTF-8 JSON, the byte replaced.
TEST(SessionStore, TextWithABadByteInANameIsUtf8) {
  SessionParams p = ThreePoints().Params();
  p.identity.technician = "Ivan \xC8vanov";  // Windows-1251 "И"
  const std::string text = SessionText(TankSession(p, {}));
  EXPECT_TRUE(IsValidUtf8(text)) << text;
  std::string error;
  const auto back = ParseSession(text, &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->params.identity.technician, "Ivan \xEF\xBF\xBDvanov");
}

struct BadFile {
  std::string name;
  std::string text;
};
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }


class SessionStoreRejects : public testing::TestWithParam<BadFile> {};

TEST_P(SessionStoreRejects, UnusableFilesGiveNoSessionAndAReason) {
  std::string error;
  EXPECT_FALSE(ParseSession(GetParam().text, &error));
  EXPECT_FALSE(error.empty());
}

const std::string kGood = SessionText(ThreePoints());

INSTANTIATE_TEST_SUITE_P(
    Inputs, SessionStoreRejects,
    testing::Values(BadFile{"Empty", ""}, BadFile{"NotJson", "level,litres\n1,2\n"},
                    BadFile{"CutShort", kGood.substr(0, kGood.size() / 2)},
                    BadFile{"OtherFormat", R"({"format":"x","version":1,"portion":20,"points":[]})"},
                    BadFile{"NewerVersion", R"({"format":"zentrel-tank-session","version":2,"portion":20,"points":[]})"},
                    BadFile{"NoPortion", R"({"format":"zentrel-tank-session","version":1,"points":[]})"},
                    BadFile{"PointWithoutLitres",
                            R"({"format":"zentrel-tank-session","version":1,"portion":20,"points":[{"level":5}]})"},
                    BadFile{"PointsNotAList", R"({"format":"zentrel-tank-session","version":1,"portion":20,"points":7})"},
                    BadFile{"DeepNesting", std::string(100, '[') + std::string(100, ']')},
                    BadFile{"TrailingGarbage", kGood + "x"}),
    [](const testing::TestParamInfo<BadFile>& info) { return info.param.name; });

TEST(SessionStore, KilledMidSessionTheFileOnDiskHoldsEveryPoint) {
  const std::string folder = MakeTemporaryFolder("zentrel-tank-test-");
  ASSERT_FALSE(folder.empty());
  const std::string path = folder + "/Tank/E123456-20260101-000000.json";
  ASSERT_TRUE(EnsureSessionFolder(path));
  SessionParams p;
  p.sensorId = "E123456";
  {
    TankSession session(p);
    int64_t now = 0;
    for (int32_t level : {220, 500, 780}) {
      for (int i = 0; i < 15; ++i, now += 2000) {
        if (session.OnReading(now, level)) {
          ASSERT_TRUE(SaveSession(path, session));
        }
      }
    }
    ASSERT_EQ(session.Points().size(), 3u);
  }  // the program is gone; only the file is left
  std::string error;
  auto stored = LoadSession(path, &error);
  ASSERT_TRUE(stored) << error;
  TankSession resumed(stored->params, stored->points);
  ASSERT_EQ(resumed.Points().size(), 3u);
  EXPECT_DOUBLE_EQ(resumed.Points()[2].level, 780);
  EXPECT_DOUBLE_EQ(resumed.NextLitres(), 60);
  // Readings go on after the resume (a new loop clock starting low) and the next portion follows.
  int captured = 0;
  for (int i = 0; i < 15; ++i) captured += resumed.OnReading(i * 2000, 1040);
  EXPECT_EQ(captured, 1);
  EXPECT_DOUBLE_EQ(resumed.Points().back().litres, 60);
}

TEST(SessionStore, DefaultPathKeepsTheSensorIdInsideTheFolder) {
  const std::string path = DefaultSessionPath("../E12/3456", 0);
  EXPECT_NE(path.find("Tank"), std::string::npos);
  EXPECT_EQ(path.find(".."), std::string::npos);
  EXPECT_NE(path.find("E123456-19700101-000000.json"), std::string::npos) << path;
}

}  // namespace
}  // namespace zentrel::tank
