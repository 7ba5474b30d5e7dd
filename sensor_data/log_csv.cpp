#include "sensor_data/log_csv.h"

#include <cstdio>
#include <ctime>

#include "foundation/file.h"
#include "sensor_data/catalogue.h"

namespace zentrel {

std::string IsoUtcTime(uint32_t secondsSinceBase) {
  time_t t = static_cast<time_t>(kTimeBaseUnixSeconds + static_cast<int64_t>(secondsSinceBase));
  tm utc{};
  gmtime_r(&t, &utc);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

std::string LogCsvText(const SensorLog& log) {
  std::string out = kLogCsvHeader;
  out += "\r\n";
  out.reserve(out.size() + log.entries.size() * 40);
  char line[64];
  for (const LogEntry& e : log.entries) {
    std::snprintf(line, sizeof line, ",%u,%u\r\n", e.time, e.value);
    out += IsoUtcTime(EntryRealTime(log, e));
    out += line;
  }
  return out;
}

int WriteLogCsv(const SensorLog& log, const std::string& path) {
  return WriteFileAtomically(path, LogCsvText(log), 0644) ? 1 : -1;
}

}  // namespace zentrel
