#include "sensor_data/log_export.h"

#include <chrono>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/file.h"
#include "foundation/text_codec.h"
#include "sensor_data/catalogue.h"

namespace zentrel {
namespace {

constexpr mode_t kExportMode = 0644;

struct CalendarTime {
  unsigned year, month, day, hour, minute, second;
};

// The time base plus `seconds`, in UTC.
CalendarTime ToCalendar(uint32_t seconds) {
  using namespace std::chrono;
  sys_seconds when{std::chrono::seconds{kTimeBaseUnixSeconds + int64_t{seconds}}};
  sys_days day = floor<days>(when);
  year_month_day ymd{day};
  hh_mm_ss<std::chrono::seconds> clock{when - day};
  return {static_cast<unsigned>(static_cast<int>(ymd.year())), static_cast<unsigned>(ymd.month()),
          static_cast<unsigned>(ymd.day()), static_cast<unsigned>(clock.hours().count()),
          static_cast<unsigned>(clock.minutes().count()), static_cast<unsigned>(clock.seconds().count())};
}

}  // namespace

size_t FormatLogEntry(const SensorLog& log, size_t i, std::string& out) {
  out.clear();
  if (i >= log.entries.size()) return 0;
  const LogEntry& entry = log.entries[i];
  CalendarTime c = ToCalendar(EntryRealTime(log, entry));
  char line[96];
  int n = std::snprintf(line, sizeof line, "%04u-%02u-%02u %02u:%02u:%02u; %u; %u\r", c.year, c.month,
                        c.day, c.hour, c.minute, c.second, entry.time, entry.value);
  out.assign(line, n > 0 ? static_cast<size_t>(n) : 0);
  return out.size();
}

int WriteLogEntries(const SensorLog& log, const std::string& path) {
  std::string bytes;
  bytes.reserve(log.entries.size() * 32);
  std::string line;
  for (size_t i = 0; FormatLogEntry(log, i, line) != 0; ++i) bytes += line;
  return WriteFileAtomically(path, bytes, kExportMode) ? 1 : -1;
}

int WriteRawLog(std::string_view trackerLog, const std::string& path) {
  return WriteFileAtomically(path, trackerLog, kExportMode) ? 1 : -1;
}

std::string ProposedLogFileName(const SensorLog& log, uint32_t stationId, std::string_view sensorId,
                                bool raw) {
  CalendarTime c = ToCalendar(log.utcTime != 0 ? log.utcTime : log.parseTime);
  char head[64];
  std::snprintf(head, sizeof head, "%04u%02u%02u%02u%02u%02u_%u_", c.year, c.month, c.day, c.hour,
                c.minute, c.second, stationId);
  const std::string_view tail = raw ? "_raw.txt" : ".txt";
  // One Windows-1251 byte is one character of the name.
  std::string id(sensorId.substr(0, kMaxProposedFileName - std::min(kMaxProposedFileName,
                                                                    std::strlen(head) + tail.size())));
  for (char& ch : id) {
    if (ch == '/' || ch == '\0') ch = '_';  // a proposed name must not lead into another folder
  }
  return std::string(head) + Cp1251ToUtf8(id) + std::string(tail);
}

}  // namespace zentrel
