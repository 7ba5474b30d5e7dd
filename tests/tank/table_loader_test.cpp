#include "tank/table_loader.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <fstream>

#include "tank/session_store.h"
#include "tank/tank_session.h"
#include "tests/foundation/temp_dir.h"

namespace zentrel::tank {
namespace {

std::vector<std::pair<double, double>> Points(const CalibrationTable& t) {
  std::vector<std::pair<double, double>> out;
  for (const TablePoint& p : t) out.emplace_back(p.level, p.litres);
  return out;
}

// A stored session of three points, as the calibration window saves it.
std::string SessionFileText() {
  SessionParams p;
  p.sensorId = "E123456";
  p.portion = 10;
  std::vector<CapturedPoint> points;
  for (int i = 0; i < 3; ++i) {
    CapturedPoint c;
    c.level = 500 + 900 * i;
    c.litres = 10.0 * i;
    points.push_back(c);
  }
  return SessionText(TankSession(p, points));
}

TEST(TableLoader, TellsASessionFromACsvByContentNotByName) {
  testing::TempDir dir;
  // Named the other way round: the content decides.
  const std::string session = dir.Path() + "session.csv", csv = dir.Path() + "table.json";
  std::ofstream(session, std::ios::binary) << SessionFileText();
  std::ofstream(csv, std::ios::binary) << "level;litres\n220;0\n3900;600\n";

  std::string error;
  auto s = LoadTableFile(session, &error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->origin, TableOrigin::Session);
  ASSERT_TRUE(s->session);
  auto stored = ParseSession(SessionFileText());
  ASSERT_TRUE(stored);
  EXPECT_EQ(Points(s->table), Points(TankSession(stored->params, stored->points).Table()));
  EXPECT_EQ(s->table.size(), 3u);
  EXPECT_EQ(TableOriginText(*s), "calibration session of E123456");

  auto c = LoadTableFile(csv, &error);
  ASSERT_TRUE(c) << error;
  EXPECT_EQ(c->origin, TableOrigin::Csv);
  EXPECT_FALSE(c->session);
  EXPECT_EQ(Points(c->table), Points(CalibrationTable{{220, 0}, {3900, 600}}));
}

TEST(TableLoader, RefusesWhatIsNeitherSaying) {
  std::string error;
  EXPECT_FALSE(ParseTableText("{\"format\": \"something else\"}", &error));
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_FALSE(ParseTableText("level,litres\n1,2\nthree,4\n", &error));
  EXPECT_NE(error.find("3"), std::string::npos) << error;  // the line
  testing::TempDir dir;
  EXPECT_FALSE(LoadTableFile(dir.Path() + "absent.csv", &error));
  EXPECT_EQ(error.rfind("cannot read", 0), 0u) << error;
#ifndef _WIN32
  ASSERT_EQ(mkfifo((dir.Path() + "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(LoadTableFile(dir.Path() + "fifo", &error));  // at once: no writer ever comes
  EXPECT_NE(error.find("FIFO"), std::string::npos) << error;
#endif
}

}  // namespace
}  // namespace zentrel::tank
