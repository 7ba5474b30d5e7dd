/*
 * Tests the log window's model and the free functions around it, with no window involved. Covered
 * are: splitting entry times into runs at gaps; loading logs from sensor text, CSV and platform
 * exports; reading station and sensor from a file name; the table, chart, summary and readout of
 * CLogViewModel; zoom and pan arithmetic on TimeSpan; axis ticks and value ranges; and writing
 * each save kind. LocalZone pins the TZ variable so local-time texts are known, and it stays alive
 * while a model is built and queried. TempFolder holds the files that the loading and saving tests
 * write. Most model tests start from DayLog's day of 720 entries.
 */
#include "ui/behaviour/log_view_model.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/file.h"
#include "foundation/text_codec.h"
#include "sensor_data/log_csv.h"
#include "sensor_data/log_export.h"
#include "tests/support/log_samples.h"

namespace zentrel {
namespace {

// The local time zone fixed for a test, so local-time texts are known; the old one comes back.
class LocalZone {
public:
  // The previous TZ is kept, along with whether there was one, so the destructor can restore it or
  // remove the variable rather than leave it empty.
  explicit LocalZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old, hadOld_ = true;
    Set(tz);
  }
  ~LocalZone() { Set(hadOld_ ? old_.c_str() : nullptr); }

private:
  // tzset is called after each change because the C library reads TZ when tzset runs, not on every
  // conversion. On Windows, an empty value passed to _putenv_s removes the variable.
  static void Set(const char* tz) {
#ifdef _WIN32
    _putenv_s("TZ", tz ? tz : "");
    _tzset();
#else
    if (tz) setenv("TZ", tz, 1);
    else unsetenv("TZ");
    tzset();
#endif
  }
  std::string old_;
  bool hadOld_ = false;
};

class TempFolder {
public:
  // A failed MakeTemporaryFolder shows as an empty path; Made reports this so tests stop before
  // writing.
  TempFolder() : path_(MakeTemporaryFolder("zentrel-logview-")) {}
  ~TempFolder() {
    // The error-code overload is used so a failed removal in the destructor does not throw.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  bool Made() const { return !path_.empty(); }

private:
  std::string path_;
};

// Paths are UTF-8, as the program passes them; the streams would take them in the ANSI code page
// on Windows.
void WriteFile(const std::string& path, const std::string& bytes) { ASSERT_TRUE(WriteFileAtomically(path, bytes, 0600)); }

// Opened in binary mode so CR and LF come back byte for byte. Every path read here is a plain
// ASCII name, so the stream's code page does not matter.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

using testing::RawLogText;

// Returns by value, so each test may change its copy freely.
LogViewData DayLog() { return testing::DayLogView(); }

// ---- gaps -------------------------------------------------------------------------------------

struct GapCase {
  const char* name;
  std::vector<uint32_t> times;
  // Each run is a half-open pair of entry indices: the first entry, and one past the last.
  std::vector<std::pair<size_t, size_t>> runs;
};

// A run ends where the step between neighbouring times is more than twice the median step. In
// "just over twice" the steps are 120, 120, 241 and 120; 241 exceeds 240, so the run breaks before
// index 3. In "equal times" the median step is 0 and no step counts as a gap.
TEST(LogViewGaps, GapsAreStepsOverTwiceTheMedian) {
  const GapCase cases[] = {
      {"none", {}, {}},
      {"one", {5}, {{0, 1}}},
      {"even", {0, 120, 240, 360}, {{0, 4}}},
      {"exactly twice", {0, 120, 240, 480, 600}, {{0, 5}}},
      {"just over twice", {0, 120, 240, 481, 601}, {{0, 3}, {3, 5}}},
      {"two gaps", {0, 120, 240, 3600, 3720, 3840, 9000, 9120}, {{0, 3}, {3, 6}, {6, 8}}},
      {"equal times", {7, 7, 7, 9000}, {{0, 4}}},
  };
  for (const GapCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SplitAtGaps(c.times), c.runs);
  }
}

// ---- loading ----------------------------------------------------------------------------------

struct LoadCase {
  const char* name;
  std::string bytes;
  const char* message;  // null: loads
  uint32_t validity;
  bool keepsRaw;
};

// Each case writes its bytes to a file named after the case and loads it. A failure must name that
// file and carry the expected text. A success reports the validity and keeps the raw text only for
// sensor answers.
TEST(LogViewLoading, WhatOpensAndWhatIsReported) {
  TempFolder dir;
  ASSERT_TRUE(dir.Made());
  const char* noLog = "не содержит действительных данных лога";
  const LoadCase cases[] = {
      {"empty", "", noLog, 0, false},
      {"text", "hello\r", noLog, 0, false},
      {"refused", "UTC:400000000\rWRN\rGLE\r", noLog, 0, false},
      {"no entries", "UTC:400000000\rTR:E1:1,LL:1:0\rANLO\r", noLog, 0, false},
      {"measurements", "2022-09-03 10:00:00; 4880; 7\r", nullptr, kLogValid, false},
      {"raw", RawLogText(400000000, 9000, {8900}), nullptr, kLogValid, true},
      // The same loader as fuel-report's: the log CSV and a platform's export open too.
      {"csv", "time_utc,sensor_time,value\r\n2022-09-03T10:00:00Z,4880,7\r\n", nullptr, kLogValid, false},
      {"platform levels", "Time;Level\n03.09.2022 10:00:00;7,4\n", nullptr, kLogValid, false},
      {"platform litres", "time,litres\n2022-09-03T10:00:00Z,70.5\n", "литрах", 0, false},
      {"bad line", "time,level\n2022-09-03T10:00:00Z,7\nyesterday,8\n", "в строке 3", 0, false},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(c.name);
    WriteFile(path, c.bytes);
    LogViewData data;
    data.stationId = 99;  // a failed load leaves the caller's data alone
    std::string error;
    const bool loaded = LoadLogFile(path, data, error);
    EXPECT_EQ(loaded, c.message == nullptr);
    if (c.message) {
      EXPECT_NE(error.find(c.message), std::string::npos) << error;
      // The case name is the file name, so finding it shows the message names the file.
      EXPECT_NE(error.find(c.name), std::string::npos) << "names the file: " << error;
      EXPECT_EQ(data.stationId, 99u);
      continue;
    }
    EXPECT_EQ(data.validity, c.validity);
    EXPECT_EQ(data.source, path);
    EXPECT_FALSE(data.log.entries.empty());
    EXPECT_EQ(data.raw, c.keepsRaw ? c.bytes : "");
  }
  LogViewData data;
  std::string error;
  // A file that does not exist fails with its own message: it starts with the open failure and
  // names the file.
  EXPECT_FALSE(LoadLogFile(dir.File("absent.txt"), data, error));
  EXPECT_EQ(error.rfind("Не удалось открыть файл ", 0), 0u) << error;
  EXPECT_NE(error.find("absent.txt"), std::string::npos) << error;
}

struct NameCase {
  const char* file;
  uint32_t station;
  std::string sensor;  // Windows-1251
};

// A name is read back only when it starts with a 14-digit stamp, followed by the station, the
// sensor (which may itself hold underscores, as in E_1), an optional _raw, and .txt. Any other
// name gives station 0 and no sensor.
TEST(LogViewLoading, AProposedStyleNameGivesStationAndSensorBack) {
  TempFolder dir;
  ASSERT_TRUE(dir.Made());
  const NameCase cases[] = {
      {"20230101000000_42_E777_raw.txt", 42, "E777"},
      {"20230101000000_42_E777.txt", 42, "E777"},
      {"20230101000000_7_E_1_raw.txt", 7, "E_1"},
      {"20230101000000_5_Бак.txt", 5, std::string("Бак"_w1251)},
      {"2023010100000_42_E777.txt", 0, ""},  // 13 digits: not a stamp
      {"20230101000000_42_E777.csv", 0, ""},
      {"log.txt", 0, ""},
  };
  const std::string raw = RawLogText(400000000, 9000, {8900});
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = dir.File(c.file);
    WriteFile(path, raw);
    LogViewData data;
    std::string error;
    ASSERT_TRUE(LoadLogFile(path, data, error)) << error;
    EXPECT_EQ(data.stationId, c.station);
    EXPECT_EQ(data.sensorId, c.sensor);
  }
}

// ---- the model --------------------------------------------------------------------------------

TEST(LogViewModel, TheTableListsTheEntriesInTheLogsOrder) {
  LocalZone zone("UTC");
  LogViewData data;
  data.validity = kLogValid;
  data.log.utcTime = 190000000;  // 2016-01-09 01:46:40
  data.log.sensorTime = 5000;
  data.log.entries = {{4880, 7}, {4760, 12}, {5100, 9}};  // the last at or after the clock: at utcTime
  // Entry times count back from utcTime by the sensor-time difference. 4880 is 120 s before 5000,
  // giving 01:44:40; 4760 is 240 s before, giving 01:42:40. The table keeps the log's order.
  const CLogViewModel model(data);
  ASSERT_EQ(model.RowCount(), 3u);
  EXPECT_EQ(model.CellText(0, 0), "2016-01-09 01:44:40");
  EXPECT_EQ(model.CellText(0, 1), "4880");
  EXPECT_EQ(model.CellText(0, 2), "7");
  EXPECT_EQ(model.CellText(1, 0), "2016-01-09 01:42:40");
  EXPECT_EQ(model.CellText(2, 0), "2016-01-09 01:46:40");
  // A row past the end gives an empty text.
  EXPECT_EQ(model.CellText(3, 0), "");
  EXPECT_EQ(model.ColumnTitle(0), "Время (UTC)");
  EXPECT_EQ(model.ColumnTitle(1), "Время датчика, с");
  EXPECT_EQ(model.ColumnTitle(2), "Значение");
  EXPECT_FALSE(CLogViewModel::RightAligned(0));
  EXPECT_TRUE(CLogViewModel::RightAligned(2));
  // The chart's order is by time; each chart point leads back to its row.
  const std::vector<uint32_t> expected{190000000 - 240, 190000000 - 120, 190000000};
  // Times is sorted: row 1 (-240 s) is time index 0, row 0 is 1 and row 2 is 2. RowByTime and
  // TimeIndexOfRow map between the two orders both ways.
  EXPECT_EQ(model.Times(), expected);
  EXPECT_EQ(model.RowByTime(0), 1u);
  EXPECT_EQ(model.RowByTime(2), 2u);
  for (size_t row = 0; row < 3; ++row) EXPECT_EQ(model.RowByTime(model.TimeIndexOfRow(row)), row);
  EXPECT_EQ(model.EntryByTime(0).value, 12u);
}

TEST(LogViewModel, LocalTimeFollowsTheUsersZone) {
  LocalZone zone("MSK-3");
  // MSK-3 in POSIX form is three hours east of UTC, so 01:46:40 UTC is 04:46:40.
  EXPECT_EQ(LocalTimeText(190000000), "2016-01-09 04:46:40");
}

// The window shows local time; every place that shows a time names the zone.
TEST(LogViewModel, TheZoneIsNamedWhereTimesAreShown) {
  struct ZoneCase {
    const char* tz;
    const char* name;
  };
  // POSIX offsets carry the opposite sign, so NST3:30 is shown as UTC-03:30.
  const ZoneCase cases[] = {{"UTC0", "UTC"}, {"MSK-3", "UTC+03:00"}, {"NST3:30", "UTC-03:30"}, {"IST-5:30", "UTC+05:30"}};
  const LogViewData data = DayLog();
  for (const ZoneCase& c : cases) {
    LocalZone zone(c.tz);
    const CLogViewModel model(data);
    EXPECT_EQ(model.ZoneName(), c.name) << c.tz;
    EXPECT_EQ(model.TimeTitle(), std::string("Время (") + c.name + ")");
    EXPECT_EQ(model.ColumnTitle(0), model.TimeTitle());
    EXPECT_NE(model.Summary().find(std::string(" (") + c.name + ")."), std::string::npos) << model.Summary();
  }
  EXPECT_EQ(UtcOffsetName(-(3 * 3600 + 1800)), "UTC-03:30");
  EXPECT_EQ(UtcOffsetName(14 * 3600), "UTC+14:00");
#ifndef _WIN32
  // A log across the change to summer time names both zones.
  LocalZone cet("CET-1CEST,M3.5.0,M10.5.0/3");
  LogViewData spring = DayLog();
  spring.log.utcTime = 196779600;  // 2016-03-27 13:00 UTC, after the change; the older entry a day before
  spring.log.sensorTime = 186400;
  // The newer entry sits at utcTime and the older 86400 sensor seconds earlier, a day before the
  // change, so the log spans both offsets.
  spring.log.entries = {{186400, 1}, {100000, 2}};
  EXPECT_EQ(CLogViewModel(spring).ZoneName(), "UTC+01:00 / UTC+02:00");
#endif
}

TEST(LogViewModel, TheChartSpansTheLogAndItsValuesWithAMargin) {
  const LogViewData data = DayLog();
  const CLogViewModel model(data);
  // Entries are stored newest first, so front is the span's end and back its start.
  const uint32_t newest = EntryRealTime(data.log, data.log.entries.front());
  const uint32_t oldest = EntryRealTime(data.log, data.log.entries.back());
  EXPECT_EQ(model.FullSpan(), (TimeSpan{double(oldest), double(newest)}));
  ASSERT_EQ(model.Runs().size(), 1u);
  // The day's 720 entries form one run with no gap.
  EXPECT_EQ(model.Runs()[0], std::make_pair(size_t{0}, size_t{720}));
  // 2000..2499: 5 % of the range each side.
  EXPECT_DOUBLE_EQ(model.ValueMin(), 2000 - 499 * 0.05);
  EXPECT_DOUBLE_EQ(model.ValueMax(), 2499 + 499 * 0.05);

  LogViewData low;
  low.validity = kLogValid;
  low.log.entries = {{10, 3}, {5, 3}};
  low.log.utcTime = low.log.sensorTime = 1000;
  // All values are 3, so the range is 0 and 5 % of it is 0; the minimum margin of 1 applies,
  // giving 2..4.
  const CLogViewModel flat(low);
  EXPECT_EQ(flat.ValueMin(), 2);  // at least 1 of margin
  EXPECT_EQ(flat.ValueMax(), 4);
  // With values 0..1, 5 % of the range is under 1, so the margin is 1 and the lower end, -1, is
  // held at 0.
  low.log.entries = {{10, 1}, {5, 0}};
  const CLogViewModel nearZero(low);
  EXPECT_EQ(nearZero.ValueMin(), 0);  // never below 0
  EXPECT_EQ(nearZero.ValueMax(), 2);
  // One entry: a minute either side.
  low.log.entries.resize(1);
  const CLogViewModel single(low);
  EXPECT_EQ(single.FullSpan().Length(), 120);
}

TEST(LogViewModel, APartlyValidLogKeepsTheLostHoursOnTheAxis) {
  LogViewData data = DayLog();
  data.validity = kLogPartly;
  data.log.entries.resize(300);  // ten of the 24 hours arrived
  const CLogViewModel model(data);
  const double newest = EntryRealTime(data.log, data.log.entries.front());
  EXPECT_EQ(model.FullSpan().end, newest);
  // The axis still covers a whole day ending at the newest entry. 720 entries 120 s apart span 719
  // × 120 = 86280 s, which is 24 × 3600 − 120.
  EXPECT_EQ(model.FullSpan().start, newest - (24 * 3600 - 120));
  EXPECT_NE(model.Summary().find("Лог принят не полностью"), std::string::npos);
  data.validity = kLogValid;
  const CLogViewModel valid(data);
  EXPECT_EQ(valid.FullSpan().start, EntryRealTime(data.log, data.log.entries.back()));
  EXPECT_EQ(valid.Summary().find("не полностью"), std::string::npos);
}

TEST(LogViewModel, SummaryAndTitle) {
  LocalZone zone("UTC");
  LogViewData data = DayLog();
  const CLogViewModel model(data);
  const std::string from = LocalTimeText(EntryRealTime(data.log, data.log.entries.back()));
  const std::string to = LocalTimeText(EntryRealTime(data.log, data.log.entries.front()));
  // Blocks and values are counted from the log. From and to are the oldest and newest entries in
  // local time, followed by the zone.
  EXPECT_EQ(model.Summary(), "Блоков (часов): 24, значений: 720. С " + from + " по " + to + " (UTC).");
  EXPECT_EQ(model.Title(), "Лог датчика E123456");
  data.sensorId = std::string("Бак1"_w1251);
  data.source = "/home/user/logs/20230101000000_42_x.txt";
  // The sensor id is held in Windows-1251 and the title shows it converted. The source contributes
  // only its file name, cut after the last slash or backslash.
  EXPECT_EQ(CLogViewModel(data).Title(), "Лог датчика Бак1 — 20230101000000_42_x.txt");
  data.sensorId.clear();
  data.source = "C:\\Logs\\raw.txt";
  EXPECT_EQ(CLogViewModel(data).Title(), "Лог датчика — raw.txt");
}

struct NearestCase {
  double seconds;
  size_t index;
};

TEST(LogViewModel, TheReadoutNamesTheEntryNearestInTime) {
  LocalZone zone("UTC");
  LogViewData data;
  data.validity = kLogValid;
  data.log.utcTime = 190000000;
  data.log.sensorTime = 1000;
  data.log.entries = {{1000, 30}, {880, 20}, {400, 10}};  // at utc, -120, -600
  const CLogViewModel model(data);
  const double t = 190000000;
  // Time indices run 0 at t-600, 1 at t-120 and 2 at t. The choice switches at the midpoints t-360
  // and t-60, and times outside the log go to its nearest end.
  const NearestCase cases[] = {
      {t - 5000, 0}, {t - 600, 0}, {t - 361, 0}, {t - 359, 1}, {t - 120, 1},
      {t - 61, 1},   {t - 59, 2},  {t, 2},       {t + 9999, 2},
  };
  for (const NearestCase& c : cases) {
    SCOPED_TRACE(c.seconds - t);
    EXPECT_EQ(model.NearestInTime(c.seconds), std::optional<size_t>(c.index));
  }
  EXPECT_EQ(model.Readout(1), "2016-01-09 01:44:40   значение 20   (время датчика 880 с)");
  LogViewData empty;
  // A log with no entries has no nearest entry.
  EXPECT_EQ(CLogViewModel(empty).NearestInTime(t), std::nullopt);
}

// ---- zoom and pan -----------------------------------------------------------------------------

TEST(LogViewSpan, ZoomKeepsTheAnchorWhereItIs) {
  const TimeSpan span{1000, 2000};
  struct Case {
    double factor, anchor;
    TimeSpan expected;
  };
  // The width is multiplied by the factor and the anchor keeps its fraction of the span. 1250 is a
  // quarter into 1000..2000, so factor 2 gives width 2000 starting at 1250 − 500 = 750. The last
  // case shows the shortest span is 10 s.
  const Case cases[] = {
      {0.8, 1500, {1100, 1900}},   // about the middle
      {0.5, 1000, {1000, 1500}},   // the left edge stays
      {0.5, 2000, {1500, 2000}},   // the right edge stays
      {2, 1250, {750, 2750}},      // out, a quarter in
      {0.5, 5000, {1500, 2000}},   // beyond the span: its edge
      {0.001, 1500, {1495, 1505}}, // never narrower than the shortest span
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    SCOPED_TRACE(c.anchor);
    const TimeSpan z = ZoomSpan(span, c.factor, c.anchor);
    EXPECT_DOUBLE_EQ(z.start, c.expected.start);
    EXPECT_DOUBLE_EQ(z.end, c.expected.end);
  }
  // In and out again comes back.
  const TimeSpan back = ZoomSpan(ZoomSpan(span, kZoomInFactor, 1300), kZoomOutFactor, 1300);
  EXPECT_NEAR(back.start, span.start, 1e-9);
  EXPECT_NEAR(back.end, span.end, 1e-9);
}

// Zooming out stops at the data; a row clicked in the table brings its entry into view.
TEST(LogViewSpan, ZoomingOutStopsAtTheDataAndAMarkedEntryComesIntoView) {
  const TimeSpan data{0, 10000};
  struct Case {
    const char* name;
    TimeSpan span;
    double factor, anchor;
    TimeSpan expected;
  };
  // ZoomWithin limits zooming out to the data. When one end passes the data, the span is moved
  // back inside at its new width: 0..3000 doubled about 0 becomes 0..6000. A span wholly beyond
  // the data is placed at its end, and zooming in never moves the span.
  const Case zooms[] = {
      {"out, inside", {4000, 5000}, 2, 4500, {3500, 5500}},
      {"out past both ends", {1000, 9000}, 2, 5000, {0, 10000}},
      {"out past the start", {0, 3000}, 2, 0, {0, 6000}},
      {"out past the end", {8000, 10000}, 1.25, 10000, {7500, 10000}},
      {"out from beyond the data", {20000, 21000}, 2, 20500, {8000, 10000}},
      {"in beyond the data stays", {20000, 21000}, 0.5, 20500, {20250, 20750}},
  };
  for (const Case& c : zooms) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ZoomWithin(c.span, c.factor, c.anchor, data), c.expected);
  }
  // SpanShowing keeps the width. An anchor already in view changes nothing; otherwise the anchor
  // is centred and the span shifted inside the data, so 9900 gives 8000..10000 rather than
  // 8900..10900.
  const Case shows[] = {
      {"in view: unchanged", {2000, 4000}, 0, 3000, {2000, 4000}},
      {"later: centred", {2000, 4000}, 0, 7000, {6000, 8000}},
      {"near the end: kept inside", {2000, 4000}, 0, 9900, {8000, 10000}},
      {"before the start: kept inside", {5000, 9000}, 0, 100, {0, 4000}},
  };
  for (const Case& c : shows) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SpanShowing(c.span, c.anchor, data), c.expected);
  }
}

TEST(LogViewSpan, PanMovesByAShareAndTheBandPicksItsEnds) {
  // Panning moves by a share of the width: 0.1 of 1000 is 100. The key pan share is the same 0.1,
  // applied backwards here.
  EXPECT_EQ(PanSpan({1000, 2000}, 0.1), (TimeSpan{1100, 2100}));
  EXPECT_EQ(PanSpan({1000, 2000}, -kKeyPanShare), (TimeSpan{900, 1900}));
  EXPECT_EQ(SpanBetween(1700, 1200), (TimeSpan{1200, 1700}));
  EXPECT_EQ(SpanBetween(1200, 1700), (TimeSpan{1200, 1700}));
  // A band narrower than the shortest span widens to 10 s about its middle, 1501 ± 5.
  EXPECT_EQ(SpanBetween(1500, 1502), (TimeSpan{1496, 1506}));
}

// ---- axes -------------------------------------------------------------------------------------

struct TickCase {
  const char* name;
  TimeSpan span;
  int most;
  double step;
  const char* firstLabel;
};

TEST(LogViewAxes, TimeLabelsSitAtRoundLocalTimes) {
  LocalZone zone("MSK-3");
  // 190000000 s after the base is 2016-01-09 01:46:40 UTC, 04:46:40 in Moscow.
  const double t = 190000000;
  // Ticks sit at round local times inside the span, and their labels lengthen as the step shrinks:
  // days as dd.mm, half days with the hour, hours as hh:mm, seconds as hh:mm:ss. Six hours from
  // 04:46:40 therefore start at 05:00 and step hourly.
  const TickCase cases[] = {
      {"thirty days", {t, t + 30 * 86400}, 8, 7 * 86400, "14.01"},
      {"five days", {t, t + 5 * 86400}, 6, 86400, "10.01"},
      {"two days", {t, t + 2 * 86400}, 5, 12 * 3600, "09.01 12:00"},
      {"four and a half days", {t, t + 4.5 * 86400}, 10, 12 * 3600, "09.01 12:00"},
      {"six hours", {t, t + 6 * 3600}, 7, 3600, "05:00"},
      {"three minutes", {t, t + 180}, 7, 30, "04:47:00"},
  };
  for (const TickCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<AxisTick> ticks = TimeTicks(c.span, c.most);
    ASSERT_FALSE(ticks.empty());
    // At most `most` intervals, so at most one tick more than that.
    EXPECT_LE(ticks.size(), static_cast<size_t>(c.most) + 1);
    EXPECT_EQ(ticks.front().label, c.firstLabel);
    for (size_t i = 0; i < ticks.size(); ++i) {
      if (i > 0) {
        EXPECT_NE(ticks[i].label, ticks[i - 1].label);  // every label says where it is
      }
      EXPECT_GE(ticks[i].at, c.span.start);
      EXPECT_LE(ticks[i].at, c.span.end);
      if (i > 0) {
        EXPECT_DOUBLE_EQ(ticks[i].at - ticks[i - 1].at, c.step);
      }
    }
  }
  // A span of no length, or room for no label, gives no ticks.
  EXPECT_TRUE(TimeTicks({t, t}, 5).empty());
  EXPECT_TRUE(TimeTicks({t, t + 3600}, 0).empty());
}

// Both charts label the time axis with these: as many as fit the plot.
TEST(LogViewAxes, AsManyTimeLabelsAsFitThePlot) {
  LocalZone zone("UTC0");
  const TimeSpan sixHours{190000000, 190000000 + 6 * 3600};
  // Label widths come from this callback at 10 per character, so the count does not depend on any
  // font.
  const auto tenPerChar = [](const std::string& label) { return static_cast<int>(label.size()) * 10; };
  // "hh:mm" is 50 wide, with the gap 60: 600 fits ten, 130 two.
  for (const auto& [width, most] : {std::pair{600, 10}, std::pair{130, 2}, std::pair{10, 1}}) {
    const std::vector<AxisTick> ticks = FittingTimeTicks(sixHours, width, 10, tenPerChar);
    EXPECT_EQ(ticks.size(), TimeTicks(sixHours, most).size()) << width;
    EXPECT_EQ(ticks.front().label, TimeTicks(sixHours, most).front().label) << width;
  }
}

TEST(LogViewAxes, TheValueAxisEndsOnRoundNumbers) {
  struct Case {
    double min, max;
    int most;
    ValueRange expected;
  };
  // The step is a round number, with min and max rounded outward to it. 575..3825 gives step 500
  // and 500..4000, which is seven steps; the check below allows at most most + 1 steps.
  const Case cases[] = {
      {575, 3825, 8, {500, 4000, 500}},
      {1975.05, 2523.95, 5, {1800, 2600, 200}},
      {0, 4, 10, {0, 4, 1}},  // whole numbers: never a step below 1
      {7, 7, 4, {7, 8, 1}},   // nothing to span: one step
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max);
    const ValueRange r = NiceValueRange(c.min, c.max, c.most);
    EXPECT_DOUBLE_EQ(r.min, c.expected.min);
    EXPECT_DOUBLE_EQ(r.max, c.expected.max);
    EXPECT_DOUBLE_EQ(r.step, c.expected.step);
    EXPECT_LE((r.max - r.min) / r.step, c.most + 1);
  }
}

// ---- saving -----------------------------------------------------------------------------------

// The CSV button's dialog offers both forms, the standard one first; the others one type each.
TEST(LogViewSaving, TheCsvDialogOffersBothForms) {
  const std::vector<SaveChoice> csv = SaveChoices(LogFileKind::Csv);
  ASSERT_EQ(csv.size(), 2u);
  EXPECT_EQ(csv[0].kind, LogFileKind::Csv);
  EXPECT_EQ(csv[1].kind, LogFileKind::CsvRussian);
  for (const SaveChoice& c : csv) EXPECT_STREQ(c.pattern, "*.csv");
  EXPECT_EQ(SaveChoices(LogFileKind::Png).size(), 1u);
  EXPECT_EQ(SaveChoices(LogFileKind::Entries)[0].kind, LogFileKind::Entries);
  EXPECT_EQ(SaveChoices(LogFileKind::Raw)[0].kind, LogFileKind::Raw);
}

TEST(LogViewSaving, ThePictureNamesTheSensorAndTheSpanShown) {
  LocalZone zone("MSK-3");
  LogViewData data = DayLog();
  const CLogViewModel model(data);
  // The caption gives the span in local time with the zone name; MSK-3 turns 190000000 into
  // 04:46:40.
  EXPECT_EQ(model.PictureCaption({190000000, 190003600}),
            "Датчик E123456: 2016-01-09 04:46:40 — 2016-01-09 05:46:40 (UTC+03:00)");
  data.sensorId.clear();
  // Without a sensor id the caption starts with the log's generic heading.
  EXPECT_EQ(CLogViewModel(data).PictureCaption({190000000, 190000060}).rfind("Лог датчика: 2016-01-09 04:46:40", 0), 0u);
}

TEST(LogViewSaving, ProposedNamesPerKind) {
  const LogViewData data = DayLog();
  const CLogViewModel model(data);
  // Every kind's name shares the base of the proposed text name; only the ending changes.
  const std::string text = ProposedLogFileName(data.log, 42, "E123456", false);
  ASSERT_EQ(text.substr(text.size() - 4), ".txt");
  const std::string base = text.substr(0, text.size() - 4);
  EXPECT_EQ(model.ProposedName(LogFileKind::Entries), text);
  EXPECT_EQ(model.ProposedName(LogFileKind::Raw), base + "_raw.txt");
  EXPECT_EQ(model.ProposedName(LogFileKind::Csv), base + ".csv");
  EXPECT_EQ(model.ProposedName(LogFileKind::CsvRussian), base + ".csv");
  EXPECT_EQ(model.ProposedName(LogFileKind::Png), base + ".png");
  // Only a trailing .txt is replaced. Any other ending, or none, is kept and the new ending
  // appended.
  EXPECT_EQ(WithEnding("a.txt", ".csv"), "a.csv");
  EXPECT_EQ(WithEnding("a.txt.bak", ".csv"), "a.txt.bak.csv");
  EXPECT_EQ(WithEnding("txt", ".png"), "txt.png");
}

TEST(LogViewSaving, EachKindWritesItsFile) {
  TempFolder dir;
  ASSERT_TRUE(dir.Made());
  LogViewData data = DayLog();
  ASSERT_TRUE(WriteLogFile(data, LogFileKind::Csv, dir.File("a.csv")));
  EXPECT_EQ(ReadFile(dir.File("a.csv")), LogCsvText(data.log));
  ASSERT_TRUE(WriteLogFile(data, LogFileKind::CsvRussian, dir.File("ru.csv")));
  EXPECT_EQ(ReadFile(dir.File("ru.csv")), LogCsvText(data.log, CsvForm::Russian));
  ASSERT_TRUE(WriteLogFile(data, LogFileKind::Raw, dir.File("raw.txt")));
  EXPECT_EQ(ReadFile(dir.File("raw.txt")), data.raw);
  ASSERT_TRUE(WriteLogFile(data, LogFileKind::Entries, dir.File("m.txt")));
  std::string first;
  FormatLogEntry(data.log, 0, first);
  // The entries file is checked by its first formatted entry only.
  EXPECT_EQ(ReadFile(dir.File("m.txt")).substr(0, first.size()), first);
  // What cannot be written here says so and leaves nothing behind.
  EXPECT_FALSE(WriteLogFile(data, LogFileKind::Csv, dir.File("no/such/folder/a.csv")));
  // This call refuses a picture, and refuses raw text when the log holds none; neither leaves a
  // file behind.
  EXPECT_FALSE(WriteLogFile(data, LogFileKind::Png, dir.File("p.png")));
  data.raw.clear();
  EXPECT_FALSE(WriteLogFile(data, LogFileKind::Raw, dir.File("none.txt")));
  EXPECT_FALSE(PathExists(dir.File("none.txt")));
  EXPECT_FALSE(PathExists(dir.File("p.png")));
}

}  // namespace
}  // namespace zentrel
