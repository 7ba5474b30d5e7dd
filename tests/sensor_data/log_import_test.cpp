#include "sensor_data/log_import.h"

#include <gtest/gtest.h>

#include <string>

#include "sensor_data/log_export.h"

namespace zentrel {
namespace {

std::string MeasurementsText(const SensorLog& log) {
  std::string all, line;
  for (size_t i = 0; FormatLogEntry(log, i, line) != 0; ++i) all += line;
  return all;
}

// The entries and every entry's calendar time of `back` are those of `log`.
void ExpectSameEntries(const SensorLog& log, const SensorLog& back) {
  ASSERT_EQ(back.entries.size(), log.entries.size());
  for (size_t i = 0; i < log.entries.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back.entries[i].time, log.entries[i].time);
    EXPECT_EQ(back.entries[i].value, log.entries[i].value);
    EXPECT_EQ(EntryRealTime(back, back.entries[i]), EntryRealTime(log, log.entries[i]));
  }
}

TEST(CalendarTime, ParsesTheMeasurementsTimeStamp) {
  EXPECT_EQ(ParseCalendarTime("2010-01-01 00:00:00"), 0u);
  EXPECT_EQ(ParseCalendarTime("2016-01-09 01:46:40"), 190000000u);
  EXPECT_EQ(ParseCalendarTime("2016-02-29 00:00:01"), 194400001u);
  EXPECT_EQ(ParseCalendarTime("2146-02-07 06:28:15"), UINT32_MAX);
}

TEST(CalendarTime, RefusesWhatIsNotATimeAfterTheBase) {
  for (const char* text : {"2009-12-31 23:59:59", "2146-02-07 06:28:16", "2016-02-30 00:00:00", "2016-13-01 00:00:00",
                           "2016-01-09 24:00:00", "2016-01-09 01:60:00", "2016-01-09T01:46:40", "2016-01-09 1:46:40",
                           "2016-01-09 01:46:4x", "", "2016-01-09 01:46:40 "}) {
    EXPECT_FALSE(ParseCalendarTime(text).has_value()) << text;
  }
}

struct RoundTripCase {
  const char* name;
  uint32_t utc;
  uint32_t sensor;
  std::vector<LogEntry> entries;
};

TEST(Measurements, ReadBackGiveTheSameEntriesAndTimes) {
  const RoundTripCase cases[] = {
      {"a sensor clock ahead of the entries", 190000000, 5000, {{4880, 7}, {4760, 9}, {1280, 4095}}},
      {"the newest entry at the reference", 190000000, 5000, {{5000, 812}, {4880, 7}}},
      {"entries at and after the sensor clock", 190000000, 5000, {{5100, 1}, {5000, 812}, {4880, 7}}},
      {"one entry", 300000000, 77, {{60, 12}}},
      {"one entry past the sensor clock", 300000000, 77, {{90, 12}}},
      {"a full block", 400000000, 1000000, {}},
  };
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(c.name);
    SensorLog log;
    log.utcTime = c.utc;
    log.sensorTime = c.sensor;
    log.entries = c.entries;
    if (log.entries.empty())
      for (uint32_t i = 0; i < 30; ++i) log.entries.push_back({999940 - i * 120, 100 + i});
    SensorLog back;
    back.entries = {{1, 1}};  // emptied first
    MeasurementsResult r = ParseMeasurements(MeasurementsText(log), back);
    ASSERT_TRUE(r.ok) << r.line;
    ExpectSameEntries(log, back);
    EXPECT_TRUE(back.valid);
    EXPECT_EQ(back.blocks, (log.entries.size() + 29) / 30);
    EXPECT_EQ(MeasurementsText(back), MeasurementsText(log));
  }
}

TEST(Measurements, LineEndsOfOtherEditorsAndEmptyLinesAreRead) {
  const std::string text = "\n2016-01-09 01:46:40; 5000; 812\r\n2016-01-09 01:44:40; 4880; 7\n\r\n2016-01-09 01:42:40; 4760; 9";
  SensorLog log;
  ASSERT_TRUE(ParseMeasurements(text, log).ok);
  ASSERT_EQ(log.entries.size(), 3u);
  EXPECT_EQ(log.entries[2].time, 4760u);
  EXPECT_EQ(log.entries[2].value, 9u);
  EXPECT_EQ(EntryRealTime(log, log.entries[2]), 190000000u - 240);
}

struct RefusedCase {
  const char* name;
  const char* text;
  size_t line;
};

TEST(Measurements, RefusesOtherTextsAndSaysWhere) {
  const RefusedCase cases[] = {
      {"empty", "", 0},
      {"only line ends", "\r\r\n\n", 0},
      {"a raw log", "UTC:190000000\rTR:E123456:1,LL:1:1\r", 1},
      {"a bad second line", "2016-01-09 01:46:40; 5000; 812\rhello\r", 2},
      {"a missing value", "2016-01-09 01:46:40; 5000\r", 1},
      {"a negative value", "2016-01-09 01:46:40; 5000; -1\r", 1},
      {"a value beyond 32 bits", "2016-01-09 01:46:40; 5000; 4294967296\r", 1},
      {"a comma instead of a semicolon", "2016-01-09 01:46:40, 5000, 812\r", 1},
      {"a trailing field", "2016-01-09 01:46:40; 5000; 812; 3\r", 1},
      // Two entries 120 s apart on the sensor clock but 600 s apart in calendar time.
      {"times of two references", "2016-01-09 01:46:40; 5000; 812\r2016-01-09 01:44:40; 4880; 7\r2016-01-09 01:30:00; 4760; 9\r", 3},
      // An older sensor time placed at the newest calendar time, after an earlier line set the offset.
      {"an old entry at the reference", "2016-01-09 01:44:40; 4880; 7\r2016-01-09 01:46:40; 4000; 9\r2016-01-09 01:46:40; 5000; 8\r", 2},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    SensorLog log;
    MeasurementsResult r = ParseMeasurements(c.text, log);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, c.line);
    EXPECT_TRUE(log.entries.empty());
  }
}

}  // namespace
}  // namespace zentrel
