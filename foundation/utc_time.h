#pragma once
// Unix times as UTC calendar text, by arithmetic alone: no time zone and no C library, whose
// gmtime differs by platform (Windows refuses times before 1970; a 32-bit time_t ends in 2038).
#include <cstdint>
#include <string>
#include <string_view>

namespace zentrel {

struct UtcFields {
  int64_t year = 1970;
  int month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// Days since 1970-01-01 of a civil date (proleptic Gregorian; negative before).
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day);
UtcFields UtcFieldsOf(int64_t unixSeconds);

// The time written by `pattern`: %Y the year (four digits at least), %y its last two, %m %d %H %M %S
// two digits each, %% a percent sign; everything else as it is. "%Y-%m-%d %H:%M:%S" gives
// "2026-12-13 17:05:09".
std::string UtcTimeText(int64_t unixSeconds, std::string_view pattern);

}  // namespace zentrel
