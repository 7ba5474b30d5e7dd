#pragma once
// Logs as CSV: this program's own log CSV in both forms (standard, and the Russian spreadsheet's
// ";" with dd.mm.yyyy times in Windows-1251), and a fleet platform's export of time and level or
// time and litres: ISO or dd.mm.yyyy times, "," or ";" between fields, a decimal point or comma,
// the zone written in the time or stated by the user. The header names the columns.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tank/log_loader.h"

namespace zentrel::tank {

struct CsvLogReading {
  uint32_t time = 0;        // real time, seconds since the time base
  uint32_t sensorTime = 0;  // the sensor's clock; the real time when the file has none
  double value = 0;         // a level, or litres for PlatformLitres
};

struct CsvLog {
  LogForm form = LogForm::LogCsv;
  std::vector<CsvLogReading> readings;  // in the file's order
  LogLoadError error = LogLoadError::None;
  size_t line = 0;  // the line refused (BadLine)
};

// Nothing when the first line is no header of a log CSV (the text is some other form).
std::optional<CsvLog> ReadCsvLog(std::string_view text, const LogLoadOptions& options);

// "2026-12-13T18:30:00Z", "2026-12-13 18:30:00+03:00", "13.12.2026 18:30:00", "13.12.2026 18:30"
// (fractions of a second dropped) as seconds since the time base; a time without a zone is in
// `zone` (seconds ahead of UTC), or local time without it.
std::optional<uint32_t> ParseCsvTime(std::string_view text, std::optional<int32_t> zone);

}  // namespace zentrel::tank
