#pragma once
// The one reader of a saved log for every front end (the log window, fuel-report, the fleet): it
// tells the form by the content, not by the name. Forms: the measurements file, the tracker's raw
// log (judged as a download is), this program's log CSV in both forms, and a fleet platform's
// plain CSV of time and level or time and litres. Litres need no table: they are the volumes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "sensor_data/sensor_log.h"
#include "tank/fuel_report.h"

namespace zentrel::tank {

enum class LogForm { Measurements, TrackerRaw, LogCsv, LogCsvRussian, PlatformLevels, PlatformLitres };

struct LogLoadOptions {
  // The zone of a platform CSV's times that name none, in seconds ahead of UTC; without it they
  // are the computer's local time.
  std::optional<int32_t> utcOffsetSeconds;
};

struct LoadedLog {
  LogForm form = LogForm::Measurements;
  SensorLog log;                // the levels; empty for PlatformLitres
  uint32_t validity = kLogNone; // a raw log may be accepted in part
  std::string raw;              // the tracker's text when the file was a raw log
  VolumeSeries litres;          // PlatformLitres: the volumes as the file gives them
  bool InLitres() const { return form == LogForm::PlatformLitres; }
};

enum class LogLoadError { None, CannotRead, NotAFile, TooLarge, NotALog, BadLine };

struct LogLoadResult {
  std::optional<LoadedLog> loaded;
  LogLoadError error = LogLoadError::None;
  int systemError = 0;  // CannotRead: the errno
  size_t line = 0;      // BadLine: the 1-based line refused
};

// A measurements file of a year's log is about 10 MB; far more is not a log.
constexpr size_t kMaxLogFileBytes = 64 << 20;

LogLoadResult LoadLog(const std::string& path, const LogLoadOptions& options = {});
LogLoadResult ParseLogText(std::string text, const LogLoadOptions& options = {});

// Why it failed, for the command line (English) and for the windows (Russian, UTF-8).
std::string LogLoadErrorText(const LogLoadResult& result);
std::string LogLoadErrorTextRu(const LogLoadResult& result);

// "+03:00", "-0330", "+3", "0" as seconds ahead of UTC (-14 h .. +14 h); nothing otherwise.
std::optional<int32_t> ParseUtcOffset(const std::string& text);

}  // namespace zentrel::tank
