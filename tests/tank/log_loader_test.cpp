/*
 * Tests that ParseLogText recognises each log form it accepts and reads it back, and that it
 * refuses other text with an error kind and the line at fault. The program's own forms are checked
 * against one reference log from FiveEntries: written as a measurements file or as either CSV,
 * each must parse back to the same (real time, value) pairs from Readings. The tracker's raw log
 * and platform exports are checked against fixed texts: ISO times with zones, or day-first Russian
 * times with a stated offset. ParseCsvTime and ParseUtcOffset are checked directly, and LoadLog on
 * a real file, a missing path, a FIFO and a device.
 */
#include "tank/log_loader.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <fstream>
#include <string>
#include <vector>

#include "foundation/text_codec.h"
#include "sensor_data/log_csv.h"
#include "sensor_data/log_export.h"
#include "tank/csv_log_reader.h"
#include "tests/foundation/temp_dir.h"
#include "tests/support/log_samples.h"

namespace zentrel::tank {
namespace {

constexpr uint32_t kUtc = 473385600;  // 2025-01-01 00:00:00 UTC

// Five entries two minutes apart, newest first, the newest at kUtc.
SensorLog FiveEntries() {
  SensorLog log;
  log.utcTime = kUtc;
  log.sensorTime = 50000;
  log.valid = true;
  // Values step by 37, so a dropped, duplicated or reordered entry changes the pairs that Readings
  // compares.
  for (uint32_t i = 0; i < 5; ++i) log.entries.push_back({50000 - i * 120, 1000 + i * 37});
  return log;
}

// The log as its measurements file holds it.
std::string MeasurementsText(const SensorLog& log) {
  std::string text;
  std::string line;
  for (size_t i = 0; i < log.entries.size(); ++i) {
    FormatLogEntry(log, i, line);
    text += line;
  }
  return text;
}

// (real time, value) of every entry, in the log's order.
std::vector<std::pair<uint32_t, uint32_t>> Readings(const SensorLog& log) {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  // Pairs use EntryRealTime, so the comparison asks only when each value was read, however a form
  // stores its times.
  for (const LogEntry& e : log.entries) out.emplace_back(EntryRealTime(log, e), e.value);
  return out;
}

struct FormCase {
  const char* name;
  std::string text;
  LogForm form;
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class LogLoaderForms : public ::testing::TestWithParam<FormCase> {};

// Every form this program writes reads back as the log it was written from.
TEST_P(LogLoaderForms, GiveTheSameLogBack) {
  const LogLoadResult r = ParseLogText(GetParam().text);
  ASSERT_TRUE(r.loaded) << LogLoadErrorText(r);
  EXPECT_EQ(r.loaded->form, GetParam().form);
  // These forms hold sensor levels, not litres, so the parsed result is not a litre series.
  EXPECT_FALSE(r.loaded->InLitres());
  EXPECT_EQ(Readings(r.loaded->log), Readings(FiveEntries()));
}

INSTANTIATE_TEST_SUITE_P(
    Written, LogLoaderForms,
    ::testing::Values(FormCase{"measurements", MeasurementsText(FiveEntries()), LogForm::Measurements},
                      FormCase{"csv", LogCsvText(FiveEntries()), LogForm::LogCsv},
                      FormCase{"csv_ru", LogCsvText(FiveEntries(), CsvForm::Russian), LogForm::LogCsvRussian}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LogLoader, ReadsTheTrackersRawLogAsTheWindowDid) {
  const std::string raw = testing::RawLogText(400000000, 100000, {100000, 96400});
  const LogLoadResult r = ParseLogText(raw);
  ASSERT_TRUE(r.loaded) << LogLoadErrorText(r);
  EXPECT_EQ(r.loaded->form, LogForm::TrackerRaw);
  // The raw text is kept verbatim beside the parsed entries.
  EXPECT_EQ(r.loaded->raw, raw);
  EXPECT_EQ(r.loaded->log.entries.size(), 60u);
  EXPECT_EQ(r.loaded->validity, kLogValid);
}

TEST(LogLoader, PlatformLevelsInIsoWithCommasAndAZone) {
  const std::string text =
      "Time,Fuel level\n"
      "2025-01-01T02:56:00+03:00,1148\n"
      "2025-01-01T02:58:00+03:00,1111.4\n"
      "2025-01-01 00:00:00Z,1000\n";
  const LogLoadResult r = ParseLogText(text);
  ASSERT_TRUE(r.loaded) << LogLoadErrorText(r);
  EXPECT_EQ(r.loaded->form, LogForm::PlatformLevels);
  EXPECT_EQ(Readings(r.loaded->log), (std::vector<std::pair<uint32_t, uint32_t>>{
                                         {kUtc - 240, 1148}, {kUtc - 120, 1111}, {kUtc, 1000}}));
}

// A Russian platform export: ";" between fields, a decimal comma, day first, no zone in the times.
TEST(LogLoader, PlatformLitresWithSemicolonsDecimalCommaAndAStatedZone) {
  // The header is converted to CP1251 as such an export would arrive; the blank line is skipped
  // and the quoted cell still reads 121,25 as 121.25.
  const std::string text = Utf8ToCp1251("Дата и время;Объём топлива, л") + "\r\n"
                           "01.01.2025 03:00:00;120,5\r\n"
                           "\r\n"
                           "01.01.2025 02:58:00;\"121,25\"\r\n"
                           "01.01.2025 03:02;\r\n";  // an empty cell: no reading
  LogLoadOptions zone;
  zone.utcOffsetSeconds = 3 * 3600;
  // The times carry no zone, so 03:00 at the stated +3 hours is 00:00 UTC, kUtc.
  const LogLoadResult r = ParseLogText(text, zone);
  ASSERT_TRUE(r.loaded) << LogLoadErrorText(r);
  EXPECT_TRUE(r.loaded->InLitres());
  EXPECT_TRUE(r.loaded->litres.litres);
  // The file lists 03:00 before 02:58, yet the samples come back sorted by time.
  ASSERT_EQ(r.loaded->litres.samples.size(), 2u);  // in time order
  EXPECT_EQ(r.loaded->litres.samples[0].time, kUtc - 120);
  EXPECT_EQ(r.loaded->litres.samples[0].volume, 121.25);
  EXPECT_EQ(r.loaded->litres.samples[1].time, kUtc);
  EXPECT_EQ(r.loaded->litres.samples[1].volume, 120.5);
  // A litre export fills only the litre samples and leaves the sensor log empty.
  EXPECT_TRUE(r.loaded->log.entries.empty());
}

TEST(LogLoader, RefusesWhatIsNoLogNamingTheLine) {
  struct Case {
    const char* name;
    std::string text;
    LogLoadError error;
    size_t line;
  };
  // Lines count from 1; 0 means no line is blamed, as for empty text or a header with no rows.
  const Case cases[] = {
      {"empty", "", LogLoadError::NotALog, 0},
      {"text", "not a measurement\n", LogLoadError::NotALog, 1},
      {"bad time", "time,level\n2025-01-01 00:00:00,10\n2025-13-01 00:00:00,11\n", LogLoadError::BadLine, 3},
      {"negative", "time,level\n2025-01-01 00:00:00,-10\n", LogLoadError::BadLine, 2},
      {"short line", "time;level\n01.01.2025 00:00:00\n", LogLoadError::BadLine, 2},
      {"header only", "time,litres\n", LogLoadError::NotALog, 0},
      {"no value column", "time,speed\n2025-01-01 00:00:00,10\n", LogLoadError::NotALog, 1},
  };
  for (const Case& c : cases) {
    const LogLoadResult r = ParseLogText(c.text);
    EXPECT_FALSE(r.loaded) << c.name;
    EXPECT_EQ(r.error, c.error) << c.name;
    EXPECT_EQ(r.line, c.line) << c.name;
  }
}

TEST(LogLoader, CsvTimesInEveryForm) {
  struct Case {
    const char* text;
    std::optional<int32_t> zone;
    std::optional<uint32_t> want;
  };
  // The zone argument applies only when the text has none; day-first forms rely on it. 19:00 at
  // −05 is midnight UTC, and the .250 fraction is dropped. Feb 31, hour 24, a date alone and
  // trailing text are all refused.
  const Case cases[] = {
      {"2025-01-01T00:00:00Z", std::nullopt, kUtc},
      {"2025-01-01 03:00:00+03:00", std::nullopt, kUtc},
      {"2025-01-01T03:00:00.250+0300", std::nullopt, kUtc},
      {"2024-12-31 19:00:00-05", std::nullopt, kUtc},
      {"01.01.2025 03:00:00", 3 * 3600, kUtc},
      {"01.01.2025 03:00", 3 * 3600, kUtc},
      {"2025-01-01 00:00:00", 0, kUtc},
      {"2025-01-01T00:00:00Z", 3 * 3600, kUtc},  // a zone written in the time wins
      {"31.02.2025 00:00:00", 0, std::nullopt},
      {"2025-01-01 24:00:00", 0, std::nullopt},
      {"2025-01-01", 0, std::nullopt},
      {"2025-01-01 00:00:00 junk", 0, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseCsvTime(c.text, c.zone), c.want) << c.text;
}

TEST(LogLoader, UtcOffsets) {
  // Hour-only and colonless forms are accepted; −0330 is −(3·3600 + 30·60) = −12600.
  EXPECT_EQ(ParseUtcOffset("+03:00"), 10800);
  EXPECT_EQ(ParseUtcOffset("-0330"), -12600);
  EXPECT_EQ(ParseUtcOffset("+3"), 10800);
  EXPECT_EQ(ParseUtcOffset("0"), 0);
  // Offsets beyond the accepted range and one-digit minutes are refused, as is a zone name.
  EXPECT_FALSE(ParseUtcOffset("+15:00"));
  EXPECT_FALSE(ParseUtcOffset("+03:0"));
  EXPECT_FALSE(ParseUtcOffset("UTC"));
  EXPECT_FALSE(ParseUtcOffset(""));
}

TEST(LogLoader, ReadsAFileAndRefusesAFifoAtOnce) {
  testing::TempDir dir;
  const std::string path = dir.Path() + "log.csv";
  // Binary mode writes the CSV's line endings as they are.
  std::ofstream(path, std::ios::binary) << LogCsvText(FiveEntries());
  const LogLoadResult r = LoadLog(path);
  ASSERT_TRUE(r.loaded) << LogLoadErrorText(r);
  EXPECT_EQ(Readings(r.loaded->log), Readings(FiveEntries()));
  // A path that does not exist is CannotRead, distinct from NotAFile.
  EXPECT_EQ(LoadLog(dir.Path() + "absent.txt").error, LogLoadError::CannotRead);
#ifndef _WIN32
  // No writer ever opens it: a reader that waited for one would hang here.
  ASSERT_EQ(mkfifo((dir.Path() + "fifo").c_str(), 0600), 0);
  EXPECT_EQ(LoadLog(dir.Path() + "fifo").error, LogLoadError::NotAFile);
  // /dev/zero would never reach an end of file, so it too must be refused before any reading.
  EXPECT_EQ(LoadLog("/dev/zero").error, LogLoadError::NotAFile);
#endif
}

}  // namespace
}  // namespace zentrel::tank
