#pragma once
// Times on the documents: in the user's time zone, the zone named, since a printed page travels
// to people in other zones.
#include <cstdint>
#include <string>

namespace zentrel::documents {

// The broken-down local time of a Unix time and the zone's offset from UTC (seconds east) and
// abbreviation ("MSK"; empty when the system gives none or only the offset).
struct LocalTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  int64_t offsetSeconds = 0;
  std::string abbreviation;
};
LocalTime ToLocal(int64_t unixSeconds);

// "14.12.2026 08:30".
std::string LocalDateTime(int64_t unixSeconds);
// "14.12.2026".
std::string LocalDate(int64_t unixSeconds);
// "MSK, UTC+03:00" or "UTC+03:00".
std::string ZoneName(int64_t unixSeconds);
// The zone of a span: one name, or both when the offset changed within it.
std::string ZoneNameOfSpan(int64_t fromUnix, int64_t toUnix);

// Unix time of seconds since the sensor's time base (2010-01-01 UTC).
int64_t UnixOfLogTime(uint32_t secondsSinceBase);

}  // namespace zentrel::documents
