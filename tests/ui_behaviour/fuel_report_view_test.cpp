/*
 * Tests CFuelReportView, the fuel report built over a CLogViewModel of a synthetic level log and a
 * calibration table. Fixture makes the log data, the log model over it and the view over both, in
 * member order, so each refers to members built before it. The tests cover which table converts
 * levels, the refuel and drain events found with their times, litres and totals, how parameters
 * are accepted or refused, the span shown for an event, and the CSV, picture and HTML outputs.
 * kStory has 60 samples at 1000, one at 2000, 60 at 3000, one at 2750 and 60 at 2500.
 */
#include "ui/behaviour/fuel_report_view.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "foundation/file.h"
#include "tank/session_store.h"
#include "tests/foundation/temp_dir.h"

namespace zentrel {
namespace {

constexpr uint32_t kUtc = 473385600;  // 2025-01-01 00:00:00 UTC
constexpr uint32_t kStep = tank::kLogStepSeconds;

// A run of `count` equal samples.
std::vector<uint32_t> Flat(uint32_t level, size_t count) { return std::vector<uint32_t>(count, level); }

// Concatenates the parts in order.
std::vector<uint32_t> Join(std::initializer_list<std::vector<uint32_t>> parts) {
  std::vector<uint32_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A log of `values` (oldest first) every 2 minutes, newest at kUtc, as a log window holds it.
LogViewData DataOf(const std::vector<uint32_t>& values, const std::set<size_t>& missing = {}) {
  LogViewData d;
  d.log.utcTime = kUtc;
  d.log.sensorTime = 1000000;
  d.log.valid = true;
  // Walks from the newest value back, skipping missing indices, so entries go newest first; the
  // last value gets sensorTime and each earlier one is one kStep older, e.g. with 3 values index 0
  // gets 1000000 minus 2 steps.
  for (size_t i = values.size(); i-- > 0;) {
    if (missing.count(i)) continue;
    d.log.entries.push_back({static_cast<uint32_t>(d.log.sensorTime - (values.size() - 1 - i) * kStep), values[i]});
  }
  d.validity = kLogValid;
  d.stationId = 12345;
  d.sensorId = "E123456";
  return d;
}

// 10 units a litre.
const tank::CalibrationTable kSensorTable{{0, 0}, {4000, 400}};

// Two hours at 100 L, a refuel to 300 L, two hours, a drain to 250 L, two hours.
const std::vector<uint32_t> kStory = Join({Flat(1000, 60), {2000}, Flat(3000, 60), {2750}, Flat(2500, 60)});
// The UTC time of a kStory index: the last index is kUtc, each earlier one a step before it.
uint32_t TimeOf(size_t index) { return kUtc - static_cast<uint32_t>(kStory.size() - 1 - index) * kStep; }

struct Fixture {
  explicit Fixture(tank::CalibrationTable table = kSensorTable, std::vector<uint32_t> values = kStory,
                   std::set<size_t> missing = {})
      : data(DataOf(values, missing)), log(data), view(log, std::move(table)) {}
  LogViewData data;
  CLogViewModel log;
  CFuelReportView view;
};

// Every event column of one row, for comparing a row as a whole.
std::vector<std::string> Row(const CFuelReportView& v, size_t row) {
  std::vector<std::string> cells;
  for (int c = 0; c < CFuelReportView::kEventColumns; ++c) cells.push_back(v.EventCell(row, c));
  return cells;
}

TEST(FuelReportView, TheSensorsTableGivesLitresEventsAndTotals) {
  Fixture f;
  const CFuelReportView& v = f.view;
  EXPECT_EQ(v.Source(), FuelTableSource::Sensor);
  EXPECT_TRUE(v.Litres());
  EXPECT_TRUE(v.ShowsLevelAxis());
  EXPECT_EQ(v.SourceNote(), "Объём по таблице датчика (2 точки).");
  EXPECT_EQ(v.VolumeTitle(), "Объём, л");
  ASSERT_EQ(v.EventCount(), 2u);
  // Indices 59 and 61 are the last flat sample before the 2000 step and the first after it; at 10
  // units a litre, 1000 gives 100 L and 3000 gives 300 L, so the refuel is +200.
  EXPECT_EQ(Row(v, 0), (std::vector<std::string>{"Заправка", LocalTimeText(TimeOf(59)), LocalTimeText(TimeOf(61)),
                                                  "100", "300", "+200", ""}));
  // The drain runs from index 120 to 122, 3000 to 2500 units, that is 300 L to 250 L.
  EXPECT_EQ(Row(v, 1), (std::vector<std::string>{"Слив", LocalTimeText(TimeOf(120)), LocalTimeText(TimeOf(122)), "300",
                                                  "250", "-50", ""}));
  // The level is flat between events, so nothing counts as used.
  EXPECT_EQ(v.Totals(), "Заправок: 1 (+200 л)   Сливов: 1 (-50 л)   Израсходовано: 0 л, 0 л в сутки");
  // What the defaults took, as the window's totals show it on hover.
  EXPECT_NE(v.Used().find("мин. объём 10 л: не меньше 10 л"), std::string::npos) << v.Used();
  EXPECT_EQ(v.EventColumnTitle(1), "Начало (" + f.log.ZoneName() + ")");
  EXPECT_EQ(v.EventColumnTitle(5), "Изменение, л");
  // The chart's line is in litres, the volume axis holds it.
  ASSERT_EQ(v.Volumes().samples.size(), kStory.size());
  EXPECT_DOUBLE_EQ(v.Volumes().samples.front().volume, 100);
  EXPECT_LE(v.VolumeRange().min, 100);
  EXPECT_GE(v.VolumeRange().max, 300);
  EXPECT_GE(v.VolumeRange().min, 0);
}

TEST(FuelReportView, WithoutATableTheReportStaysInSensorUnitsAndSaysSo) {
  // An empty table leaves no source, so levels stay in sensor units.
  Fixture f{{}};
  CFuelReportView& v = f.view;
  EXPECT_EQ(v.Source(), FuelTableSource::None);
  EXPECT_FALSE(v.Litres());
  EXPECT_FALSE(v.ShowsLevelAxis());
  EXPECT_NE(v.SourceNote().find("в единицах датчика"), std::string::npos);
  // The sensor table choice is disabled and asking for it fails with the source unchanged.
  EXPECT_FALSE(v.SourceChoices()[static_cast<int>(FuelTableSource::Sensor)].enabled);
  EXPECT_FALSE(v.UseSensorTable());
  EXPECT_EQ(v.Source(), FuelTableSource::None);
  EXPECT_EQ(v.Value(CFuelReportView::MinVolume), 100);  // units: 10 would find every drive
  EXPECT_EQ(v.EventColumnTitle(3), "До, ед.");
  ASSERT_EQ(v.EventCount(), 2u);
  // The refuel in raw units: 3000 minus 1000.
  EXPECT_EQ(v.EventCell(0, 5), "+2000");
}

TEST(FuelReportView, TheMinimumVolumeFollowsTheUnitUntilTheUserSetsIt) {
  Fixture f;
  CFuelReportView& v = f.view;
  // The default minimum follows the unit, 10 in litres and 100 in units, until a value is set;
  // after 60 is set it stays 60 across a switch.
  EXPECT_EQ(v.Value(CFuelReportView::MinVolume), 10);
  v.UseNoTable();
  EXPECT_EQ(v.Value(CFuelReportView::MinVolume), 100);
  EXPECT_EQ(v.SourceNote(), "Без таблицы: отчёт в единицах датчика.");
  ASSERT_TRUE(v.UseSensorTable());
  EXPECT_EQ(v.Value(CFuelReportView::MinVolume), 10);
  EXPECT_EQ(v.SetValue(CFuelReportView::MinVolume, 60), "");
  v.UseNoTable();
  EXPECT_EQ(v.Value(CFuelReportView::MinVolume), 60);
}

// One parameter value, whether it is expected to be accepted, and the event count expected after
// it.
struct ValueCase {
  const char* name;
  int parameter;
  double value;
  bool taken;
  size_t events;  // after it
};

class FuelReportParameterCases : public ::testing::TestWithParam<ValueCase> {};

TEST_P(FuelReportParameterCases, AValueIsTakenAndRemakesTheReportOrRefusedAndChangesNothing) {
  const ValueCase& c = GetParam();
  Fixture f;
  CFuelReportView& v = f.view;
  // A refused value must leave the value read back as it was.
  const double before = v.Value(c.parameter);
  const std::string error = v.SetValue(c.parameter, c.value);
  EXPECT_EQ(error.empty(), c.taken) << error;
  EXPECT_EQ(v.Value(c.parameter), c.taken ? c.value : before);
  EXPECT_EQ(v.EventCount(), c.events);
}

INSTANTIATE_TEST_SUITE_P(
    Values, FuelReportParameterCases,
    ::testing::Values(ValueCase{"min_volume_above_the_drain", CFuelReportView::MinVolume, 60, true, 1},
                    ValueCase{"min_volume_above_both", CFuelReportView::MinVolume, 250, true, 0},
                    ValueCase{"min_volume_zero", CFuelReportView::MinVolume, 0, false, 2},
                    ValueCase{"window_odd", CFuelReportView::Window, 3, true, 2},
                    ValueCase{"window_even", CFuelReportView::Window, 8, false, 2},
                    ValueCase{"window_too_wide", CFuelReportView::Window, 33, false, 2},
                    ValueCase{"rise_shorter_than_a_step", CFuelReportView::MaxRise, 1, false, 2},
                    ValueCase{"rise_minutes", CFuelReportView::MaxRise, 30, true, 2},
                    // A join of 4 hours makes nothing one: refuel and drain are of two kinds.
                    ValueCase{"join_long", CFuelReportView::Join, 240, true, 2},
                    ValueCase{"settle_negative", CFuelReportView::Settle, -2, false, 2}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

TEST(FuelReportView, MinutesAreStoredAsSeconds) {
  Fixture f;
  // Join and Settle are given in minutes and kept in seconds: 30 gives 1800, 4 gives 240.
  ASSERT_EQ(f.view.SetValue(CFuelReportView::Join, 30), "");
  EXPECT_EQ(f.view.Parameters().joinSeconds, 1800u);
  ASSERT_EQ(f.view.SetValue(CFuelReportView::Settle, 4), "");
  EXPECT_EQ(f.view.Parameters().settleSeconds, 240u);
}

TEST(FuelReportView, TableFilesCsvAndSessionAreTakenABadOneIsRefused) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.Ok());
  const std::string csv = dir.Path() + "tank.csv";
  // 4000 units to 800 L is 5 units a litre, so the 2000-unit refuel is +400.
  ASSERT_TRUE(WriteFileAtomically(csv, "level,litres\n0,0\n4000,800\n", 0600));
  Fixture f{{}};
  CFuelReportView& v = f.view;
  std::string error;
  ASSERT_TRUE(v.UseTableFile(csv, error)) << error;
  EXPECT_EQ(v.Source(), FuelTableSource::File);
  EXPECT_TRUE(v.Litres());
  EXPECT_EQ(v.SourceNote(), "Объём по таблице из файла tank.csv (2 точки).");
  ASSERT_EQ(v.EventCount(), 2u);
  EXPECT_EQ(v.EventCell(0, 5), "+400");  // 5 units a litre here

  tank::SessionParams params;
  params.portion = 50;
  // The second field of each point is read as litres here: 1000 units give 50 L and 3000 lie
  // halfway to 200 L at 150 L, so the refuel is +100.
  tank::TankSession session(params, {{0, 0, 0, false}, {1000, 50, 1, false}, {2000, 100, 2, false}, {4000, 200, 3, false}});
  const std::string json = dir.Path() + "E123456-20250101-000000.JSON";
  ASSERT_TRUE(tank::SaveSession(json, session));
  ASSERT_TRUE(v.UseTableFile(json, error)) << error;
  EXPECT_EQ(v.SourceNote(), "Объём по таблице из файла E123456-20250101-000000.JSON (4 точки).");
  EXPECT_EQ(v.EventCell(0, 5), "+100");

  const std::string bad = dir.Path() + "notes.csv";
  // A non-numeric litre value, a single point and a missing file are each refused, and the error
  // names the file.
  ASSERT_TRUE(WriteFileAtomically(bad, "level,litres\n0,zero\n", 0600));
  EXPECT_FALSE(v.UseTableFile(bad, error));
  EXPECT_NE(error.find("notes.csv"), std::string::npos) << error;
  const std::string onePoint = dir.Path() + "one.csv";
  ASSERT_TRUE(WriteFileAtomically(onePoint, "0,0\n", 0600));
  EXPECT_FALSE(v.UseTableFile(onePoint, error));
  EXPECT_FALSE(v.UseTableFile(dir.Path() + "missing.csv", error));
  // The session's table stays.
  EXPECT_EQ(v.Source(), FuelTableSource::File);
  EXPECT_EQ(v.EventCell(0, 5), "+100");
}

TEST(FuelReportView, MarksAreTheEvents) {
  Fixture f;
  // One mark per event row, with the same times and volumes.
  const std::vector<FuelEventMark> marks = f.view.Marks();
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].kind, tank::FuelEventKind::Refuel);
  EXPECT_EQ(marks[0].start, TimeOf(59));
  EXPECT_EQ(marks[0].end, TimeOf(61));
  EXPECT_EQ(marks[0].before, 100);
  EXPECT_EQ(marks[0].after, 300);
  EXPECT_EQ(marks[1].kind, tank::FuelEventKind::Drain);
  EXPECT_FALSE(marks[1].uncertain);
}

TEST(FuelReportView, AnEventNextToAGapIsMarkedUncertain) {
  // Three blocks missing ten minutes before the refuel.
  const std::vector<uint32_t> values = Join({Flat(1000, 60), {2000}, Flat(3000, 60)});
  // Indices 52 to 54 are dropped, five samples before the refuel starts at 59.
  Fixture f{kSensorTable, values, {52, 53, 54}};
  ASSERT_EQ(f.view.EventCount(), 1u);
  EXPECT_EQ(f.view.EventCell(0, 6), "да, рядом пропуск");
  EXPECT_TRUE(f.view.Marks()[0].uncertain);
  // The gap splits the volume line into two runs.
  EXPECT_EQ(f.view.VolumeRuns().size(), 2u);  // the line breaks at the gap
}

TEST(FuelReportView, ClickingAnEventShowsItWithTheLevelAroundItWithinTheLog) {
  Fixture f;
  const TimeSpan full = f.log.FullSpan();
  for (size_t row = 0; row < f.view.EventCount(); ++row) {
    SCOPED_TRACE(row);
    const TimeSpan span = f.view.EventSpan(row);
    const FuelEventMark mark = f.view.Marks()[row];
    // An event's span reaches more than 30 minutes beyond each side, yet stays inside and shorter
    // than the whole log.
    EXPECT_LT(span.start, mark.start - 1800);
    EXPECT_GT(span.end, mark.end + 1800);
    EXPECT_LT(span.Length(), full.Length());
    EXPECT_GE(span.start, full.start);
    EXPECT_LE(span.end, full.end);
  }
  // Near the log's end the span is moved inside it, not cut.
  const std::vector<uint32_t> late = Join({Flat(1000, 150), {2000}, Flat(3000, 5)});
  Fixture g{kSensorTable, late};
  ASSERT_EQ(g.view.EventCount(), 1u);
  const TimeSpan span = g.view.EventSpan(0);
  EXPECT_DOUBLE_EQ(span.end, g.log.FullSpan().end);
  EXPECT_GT(span.Length(), 2 * 3600);
  // A row past the last event gives the whole log's span.
  EXPECT_EQ(g.view.EventSpan(5), g.log.FullSpan());  // no such row
}

TEST(FuelReportView, TheReportIsSavedAsCsvBesideItsPicture) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.Ok());
  Fixture f;
  const std::string name = f.view.ProposedReportName();
  // The report name starts as the log's CSV name does and ends with the 9 characters "_fuel.csv".
  EXPECT_EQ(name, f.log.ProposedName(LogFileKind::Csv).substr(0, name.size() - 9) + "_fuel.csv");
  const std::string path = dir.Path() + name;
  ASSERT_TRUE(f.view.WriteReportCsv(path));
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, f.view.ReportCsv());
  EXPECT_NE(text.find("\nrefuel,"), std::string::npos) << text;
  // An event row holds before, after, change, the uncertain flag and the unit.
  EXPECT_NE(text.find(",100,300,200,no,l\n"), std::string::npos) << text;
  // A write into a missing folder returns false.
  EXPECT_FALSE(f.view.WriteReportCsv(dir.Path() + "no-such-folder/report.csv"));

  // The extension after the last dot, of any case, becomes .png, and a name with no dot gets .png
  // added.
  EXPECT_EQ(CFuelReportView::PicturePathFor("/tmp/a_fuel.csv"), "/tmp/a_fuel.png");
  EXPECT_EQ(CFuelReportView::PicturePathFor("C:\\r\\REPORT.CSV"), "C:\\r\\REPORT.png");
  EXPECT_EQ(CFuelReportView::PicturePathFor("report"), "report.png");
  // The picture caption is the log's caption, a line break and the totals.
  EXPECT_EQ(f.view.PictureCaption(f.log.FullSpan()), f.log.PictureCaption(f.log.FullSpan()) + "\n" + f.view.Totals());
}

// How many rows of the events table a page has, by kind.
size_t PageRows(const std::string& html, const std::string& kind) {
  // Counts the exact opening tag of each row of that kind; each search starts one past the last
  // match.
  size_t count = 0;
  for (size_t at = html.find("<tr class=\"" + kind + "\">"); at != std::string::npos; at = html.find("<tr class=\"" + kind + "\">", at + 1))
    ++count;
  return count;
}

TEST(FuelReportPage, IsTheReportTheWindowShowsWithItsParametersAndTable) {
  Fixture f;
  // The page name is the report name with its ".csv" replaced by ".html".
  EXPECT_EQ(f.view.ProposedPageName(), f.view.ProposedReportName().substr(0, f.view.ProposedReportName().size() - 4) + ".html");
  std::string html = f.view.PageHtml(kUtc);
  EXPECT_EQ(PageRows(html, "refuel"), 1u);
  EXPECT_EQ(PageRows(html, "drain"), 1u);
  for (const char* shown : {"E123456", "12345", "по таблице датчика (2 точки)", "Объём, л"})
    EXPECT_NE(html.find(shown), std::string::npos) << shown;

  // A threshold set in the window above both events: the page has none either.
  ASSERT_EQ(f.view.SetValue(CFuelReportView::MinVolume, 250), "");
  html = f.view.PageHtml(kUtc);
  EXPECT_EQ(PageRows(html, "refuel") + PageRows(html, "drain"), 0u);
  EXPECT_NE(html.find("250 л"), std::string::npos);

  // Without a table the page says so and drops the litre heading.
  f.view.UseNoTable();
  html = f.view.PageHtml(kUtc);
  EXPECT_NE(html.find("без таблицы: в единицах датчика"), std::string::npos);
  EXPECT_EQ(html.find("Объём, л"), std::string::npos);
}

}  // namespace
}  // namespace zentrel
