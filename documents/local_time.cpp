/*
 * Formats Unix times as local dates and times and names the zone they fall in, all through the
 * platform's ToLocal. ZoneName uses the system's abbreviation when it is a real name and always
 * adds the numeric offset. ZoneNameOfSpan compares the names at the two ends of a span, so a clock
 * change within it shows both. Sensor log times, counted from the sensor's base, are shifted to
 * Unix seconds here.
 */
#include "documents/local_time.h"

#include <cstdio>

namespace zentrel::documents {
namespace {

constexpr int64_t kLogTimeBaseUnix = 1262304000;  // 2010-01-01 00:00:00 UTC

std::string OffsetText(int64_t offset) {
  if (offset == 0) return "UTC";
  // Example: an offset of -12600 s is 210 minutes and prints as "UTC-03:30".
  const int64_t minutes = (offset < 0 ? -offset : offset) / 60;
  char text[24];
  std::snprintf(text, sizeof text, "UTC%c%02lld:%02lld", offset < 0 ? '-' : '+', static_cast<long long>(minutes / 60),
                static_cast<long long>(minutes % 60));
  return text;
}

}  // namespace

std::string LocalDateTime(int64_t unixSeconds) {
  const LocalTime t = ToLocal(unixSeconds);
  char text[40];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d", t.day, t.month, t.year, t.hour, t.minute);
  return text;
}

std::string LocalDate(int64_t unixSeconds) {
  const LocalTime t = ToLocal(unixSeconds);
  char text[24];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d", t.day, t.month, t.year);
  return text;
}

std::string ZoneName(int64_t unixSeconds) {
  const LocalTime t = ToLocal(unixSeconds);
  const std::string offset = OffsetText(t.offsetSeconds);
  // Some systems give only "+03" as the abbreviation: the offset says it better.
  const bool named = !t.abbreviation.empty() && t.abbreviation[0] != '+' && t.abbreviation[0] != '-' &&
                     t.abbreviation != "UTC" && t.abbreviation != "GMT";
  // Example: "MSK" with +10800 gives "MSK, UTC+03:00"; an abbreviation of "+03" gives only
  // "UTC+03:00".
  return named ? t.abbreviation + ", " + offset : offset;
}

std::string ZoneNameOfSpan(int64_t fromUnix, int64_t toUnix) {
  const std::string from = ZoneName(fromUnix), to = ZoneName(toUnix);
  // The names are compared as text, so a change of abbreviation alone also shows both.
  return from == to ? to : from + " / " + to;
}

// Widening to 64 bits before the add means no uint32_t value can overflow the sum.
int64_t UnixOfLogTime(uint32_t secondsSinceBase) { return kLogTimeBaseUnix + int64_t{secondsSinceBase}; }

}  // namespace zentrel::documents
