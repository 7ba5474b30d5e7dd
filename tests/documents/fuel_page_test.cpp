/*
 * Checks the fuel report page. A synthetic sensor log is turned into volumes through a linear
 * calibration, then into a report, page data and HTML. LogOf builds the log, DayWithEvents a level
 * trace with one refuel and one drain, and PageOf joins them using default report parameters. The
 * tests count event marks, table rows and shaded gaps, thin a year of readings to the plot width,
 * and check an empty log, an escaped vehicle name, a title with no vehicle and Thinned on its own.
 */
#include "documents/fuel_page.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "documents/fuel_page_from_report.h"

namespace zentrel::documents {
namespace {

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

constexpr uint32_t kUtc = 473385600;  // 2025-01-01 00:00:00 UTC, since the log's time base
const tank::CalibrationTable kLinear{{0, 0}, {4000, 400}};  // 10 units per litre

// A log of `values` (oldest first) every 2 minutes ending at kUtc; indexes in `missing` left out.
SensorLog LogOf(const std::vector<uint32_t>& values, const std::set<size_t>& missing = {}) {
  // sensorTime is the log's own clock reading for the newest entry; every entry's stamp counts
  // back from it.
  SensorLog log;
  log.utcTime = kUtc;
  log.sensorTime = 100000000;
  log.valid = true;
  // The loop walks from the last value down, so entries go in newest first. Entry i is stamped
  // (size−1−i) steps before sensorTime; with three values, index 2 gets sensorTime and index 0 two
  // steps less. Skipped indexes leave a hole in the stamps.
  for (size_t i = values.size(); i-- > 0;) {
    if (missing.count(i)) continue;
    log.entries.push_back({static_cast<uint32_t>(log.sensorTime - (values.size() - 1 - i) * tank::kLogStepSeconds), values[i]});
  }
  return log;
}

// A day of a tank at `level` with a refuel of +1500 units (150 L) and later a drain of −600.
std::vector<uint32_t> DayWithEvents(uint32_t level) {
  // 200 flat entries, 5 steps of +300 up to +1500, 200 at +1500, 3 steps of −200 down to +900,
  // then 200 more: 608 in all. At 10 units per litre these are +150 L and −60 L.
  std::vector<uint32_t> v(200, level);
  for (size_t i = 0; i < 5; ++i) v.push_back(level + 300 * static_cast<uint32_t>(i + 1));
  v.insert(v.end(), 200, level + 1500);
  for (size_t i = 0; i < 3; ++i) v.push_back(level + 1500 - 200 * static_cast<uint32_t>(i + 1));
  v.insert(v.end(), 200, level + 900);
  return v;
}

FuelPageData PageOf(const SensorLog& log, const std::string& vehicle = "КамАЗ") {
  const tank::FuelReportParameters p;
  const auto volumes = tank::Volumes(log, kLinear);
  FuelPageData d = FuelPageFromReport(volumes, tank::MakeFuelReport(volumes, p), p, 1735700000);
  d.vehicle = vehicle;
  return d;
}

TEST(FuelPageTest, MarksAndNumbersEachEventOnce) {
  const FuelPageData d = PageOf(LogOf(DayWithEvents(1000)));
  ASSERT_EQ(d.events.size(), 2u);
  const std::string page = FuelPageHtml(d);
  EXPECT_EQ(Count(page, "class=\"mark refuel\""), 1u);
  EXPECT_EQ(Count(page, "class=\"mark drain\""), 1u);
  EXPECT_EQ(Count(page, "<tr class=\"refuel\">"), 1u);
  EXPECT_EQ(Count(page, "<tr class=\"drain\">"), 1u);
  EXPECT_NE(page.find("+150"), std::string::npos);
  EXPECT_NE(page.find("\u221260"), std::string::npos);
}

TEST(FuelPageTest, ShadesEveryStretchWithoutReadings) {
  std::set<size_t> missing;
  for (size_t i = 50; i < 90; ++i) missing.insert(i);  // an hour and more of missing blocks
  const FuelPageData d = PageOf(LogOf(DayWithEvents(1000), missing));
  // The 40 missing entries are consecutive, so they must form exactly one gap.
  ASSERT_EQ(d.gaps.size(), 1u);
  EXPECT_EQ(Count(FuelPageHtml(d), "<rect class=\"gap\""), 1u);
}

TEST(FuelPageTest, AYearIsThinnedToThePageWidthAndEveryEventListed) {
  std::vector<uint32_t> year;
  // 720 two-minute entries make a day, so this appends whole 608-entry days until a year's count
  // is reached.
  while (year.size() < 365u * 720) {
    const auto day = DayWithEvents(500);
    year.insert(year.end(), day.begin(), day.end());
  }
  const FuelPageData d = PageOf(LogOf(year));
  const Chart chart = FuelChart(d);
  size_t drawn = 0;
  for (const auto& run : chart.runs) drawn += run.size();
  // At most two points per plot column, plus both ends of each run.
  EXPECT_LE(drawn, static_cast<size_t>(2 * PlotWidth(chart)) + 2 * chart.runs.size());
  const std::string page = FuelPageHtml(d);
  EXPECT_EQ(Count(page, "<tr class=\"refuel\">") + Count(page, "<tr class=\"drain\">"), d.events.size());
  EXPECT_GT(d.events.size(), 500u);
  // 2u << 20 is 2,097,152 bytes, so even a year must stay under 2 MiB.
  EXPECT_LT(page.size(), 2u << 20);
}

TEST(FuelPageTest, AnEmptyLogGivesAPageThatSaysSo) {
  const std::string page = FuelPageHtml(PageOf(SensorLog{}));
  EXPECT_NE(page.find("нет показаний"), std::string::npos);
  EXPECT_EQ(page.find("<svg"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_NE(page.find("</html>"), std::string::npos);
}

TEST(FuelPageTest, TheVehiclesNameIsText) {
  const std::string page = FuelPageHtml(PageOf(LogOf(DayWithEvents(1000)), "<img src=x onerror=alert(1)>"));
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_NE(page.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
}

TEST(FuelPageTest, ALogNamingNothingIsTitledWithoutADanglingColon) {
  // With an empty vehicle name, the title must be the bare heading with no colon.
  const std::string page = FuelPageHtml(PageOf(LogOf(DayWithEvents(1000)), ""));
  EXPECT_NE(page.find("<h1>Отчёт по топливу</h1>"), std::string::npos);
  EXPECT_NE(page.find("<title>Отчёт по топливу</title>"), std::string::npos);
}

TEST(ThinnedTest, KeepsTheSpikeAndAtMostTwoPointsAColumn) {
  // 10000 flat points at 100 with one spike of 900 at x = 5003, thinned to 100 columns: at most
  // two per column plus both ends gives 202.
  std::vector<ChartPoint> run;
  for (int i = 0; i < 10000; ++i) run.push_back({static_cast<double>(i), i == 5003 ? 900.0 : 100.0});
  const auto thin = Thinned(run, 0, 9999, 100);
  EXPECT_LE(thin.size(), 202u);
  bool spike = false;
  for (const auto& p : thin) spike = spike || p.y == 900;
  EXPECT_TRUE(spike);
  EXPECT_EQ(thin.front().x, 0);
  EXPECT_EQ(thin.back().x, 9999);
  for (size_t i = 1; i < thin.size(); ++i) EXPECT_LT(thin[i - 1].x, thin[i].x);
}

}  // namespace
}  // namespace zentrel::documents
