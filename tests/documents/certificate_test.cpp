/*
 * Checks the certificate page built from a tank session. The fixture fills session parameters and
 * five points, and Page runs them through CertificateFromSession and then CertificateHtml; each
 * test changes params or points first, so the page reflects those changes. The tests cover
 * identity fields written as escaped text, one mark and one table line per point, the check's
 * findings, the table's sort order, an empty session and clock values that are not dates. A last
 * test sends the identity through the session's text form and opens an older session text that
 * lacks it.
 */
#include "documents/certificate.h"

#include <gtest/gtest.h>

#include <string>

#include "documents/certificate_from_session.h"
#include "foundation/clock.h"
#include "tank/session_store.h"

namespace zentrel::documents {
namespace {

// Counts non-overlapping matches: the search resumes after the end of each one, so "aa" is found
// once in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// 2026-12-14 09:00:00 UTC as the precise clock's milliseconds since 1601.
constexpr int64_t kCaptureMs = static_cast<int64_t>(kFileTimeUnixEpoch / 10000) + 1797238800LL * 1000;

class CertificateFixture : public testing::Test {
protected:
  tank::SessionParams params;
  std::vector<tank::CapturedPoint> points;

  void SetUp() override {
    params.sensorId = "E123456";
    params.portion = 20;
    params.tankVolume = 400;
    // Each identity field carries markup, double quotes, an ampersand or apostrophes, so every
    // escape the page needs gets checked.
    params.identity = {"А123ВС <script>alert(1)</script>", "левый \"основной\"", "Петров & сын", "ООО 'Ромашка'",
                       "SN-77", "2.14"};
    // The first two fields grow by 300 and 20 per point, and captures are one minute apart. Only
    // index 2 has the flag set, which is why one point is listed as taken by hand and four as
    // automatic.
    for (int i = 0; i < 5; ++i) points.push_back({100.0 + 300 * i, 20.0 * (i + 1), kCaptureMs + i * 60000, i == 2});
  }
  // 1797242400 is 3600 above the seconds used in kCaptureMs.
  std::string Page() const { return CertificateHtml(CertificateFromSession(params, points, 1797242400, "/tmp/s.json")); }
};

TEST_F(CertificateFixture, NamesTheVehicleTankPeopleAndSensorAsText) {
  const std::string page = Page();
  // No raw "<script" may appear anywhere, so the vehicle text must have been escaped and the page
  // adds no script of its own.
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_NE(page.find("А123ВС &lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(page.find("левый &quot;основной&quot;"), std::string::npos);
  EXPECT_NE(page.find("Петров &amp; сын"), std::string::npos);
  EXPECT_NE(page.find("ООО &#39;Ромашка&#39;"), std::string::npos);
  for (const char* text : {"E123456", "SN-77", "2.14", "Акт тарировки", "подпись"}) {
    EXPECT_NE(page.find(text), std::string::npos) << text;
  }
}

TEST_F(CertificateFixture, DrawsEveryPointAndListsItWithHowItWasTaken) {
  const std::string page = Page();
  EXPECT_EQ(Count(page, "class=\"mark point\""), points.size());
  EXPECT_EQ(Count(page, ">вручную<"), 1u);
  EXPECT_EQ(Count(page, ">автоматически<"), 4u);
  EXPECT_EQ(Count(page, "<polyline"), 1u);
}

TEST_F(CertificateFixture, ShowsTheChecksFindings) {
  points[3].level = points[2].level;  // a portion that did not raise the level
  const std::string page = Page();
  // The finding names the point by its one-based number: index 3 is "Точка 4".
  EXPECT_NE(page.find("Точка 4: уровень"), std::string::npos);
  EXPECT_EQ(page.find("Замечаний нет"), std::string::npos);
}

TEST_F(CertificateFixture, TheTableIsInLevelOrderAsExported) {
  // After the swap, the points in the order taken no longer rise by level, so a strictly rising
  // table proves it was sorted.
  std::swap(points[1].level, points[3].level);
  const CertificateData d = CertificateFromSession(params, points, 1797242400);
  ASSERT_EQ(d.table.size(), points.size());
  for (size_t i = 1; i < d.table.size(); ++i) EXPECT_LT(d.table[i - 1].first, d.table[i].first);
  EXPECT_EQ(d.points[1].level, points[1].level);  // the points list keeps the order taken
}

TEST_F(CertificateFixture, ASessionWithoutPointsSaysSoAndDrawsNothing) {
  points.clear();
  const std::string page = Page();
  EXPECT_NE(page.find("Точек нет"), std::string::npos);
  EXPECT_EQ(page.find("<svg"), std::string::npos);
  EXPECT_NE(page.find("</html>"), std::string::npos);
}

TEST_F(CertificateFixture, VirtualClockTimesAreNoDates) {
  // The times fall to about 1,000,000 ms, far below kCaptureMs, and must not be read as dates.
  for (auto& p : points) p.timeMs = 1000000 + p.timeMs % 100000;
  const CertificateData d = CertificateFromSession(params, points, 1797242400);
  EXPECT_FALSE(d.begun);
  EXPECT_FALSE(d.points[0].unixTime);
}

TEST(SessionIdentityTest, IsStoredAndAnOlderFileWithoutItStillOpens) {
  tank::SessionParams p;
  p.sensorId = "E123456";
  p.identity.vehicle = "А 123 \"ВС\"";
  p.identity.technician = "Иванов";
  const tank::TankSession session(p, {{100, 20, 0, false}});
  const auto back = tank::ParseSession(tank::SessionText(session));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->params.identity.vehicle, "А 123 \"ВС\"");
  EXPECT_EQ(back->params.identity.technician, "Иванов");
  EXPECT_EQ(back->params.identity.customer, "");

  // This session text has version 1 and no identity block; it must still parse, with empty
  // identity fields.
  const auto older = tank::ParseSession(R"({"format": "zentrel-tank-session", "version": 1, "sensor": "E1",
      "portion": 20, "start": 0, "points": []})");
  ASSERT_TRUE(older);
  EXPECT_EQ(older->params.identity.vehicle, "");
}

}  // namespace
}  // namespace zentrel::documents
