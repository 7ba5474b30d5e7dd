#include "foundation/utc_time.h"

#include <cstdio>

namespace zentrel {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Floor division: the day before 1970 starts at -86400, not at 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

std::string Digits(int64_t value, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*lld", width, static_cast<long long>(value));
  return text;
}

}  // namespace

int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yoe = static_cast<unsigned>(year - era * 400);
  const unsigned doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

UtcFields UtcFieldsOf(int64_t unixSeconds) {
  const int64_t days = FloorDiv(unixSeconds, kSecondsPerDay);
  const int64_t inDay = unixSeconds - days * kSecondsPerDay;
  // The inverse of DaysFromCivil, counted in 400-year eras from 0000-03-01.
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  UtcFields f;
  f.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  f.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  f.year = static_cast<int64_t>(yoe) + era * 400 + (f.month <= 2);
  f.hour = static_cast<int>(inDay / 3600);
  f.minute = static_cast<int>(inDay / 60 % 60);
  f.second = static_cast<int>(inDay % 60);
  return f;
}

std::string UtcTimeText(int64_t unixSeconds, std::string_view pattern) {
  const UtcFields f = UtcFieldsOf(unixSeconds);
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%' || i + 1 == pattern.size()) {
      out += pattern[i];
      continue;
    }
    switch (pattern[++i]) {
      case 'Y': out += Digits(f.year, 4); break;
      case 'y': out += Digits((f.year % 100 + 100) % 100, 2); break;
      case 'm': out += Digits(f.month, 2); break;
      case 'd': out += Digits(f.day, 2); break;
      case 'H': out += Digits(f.hour, 2); break;
      case 'M': out += Digits(f.minute, 2); break;
      case 'S': out += Digits(f.second, 2); break;
      case '%': out += '%'; break;
      default: out += '%', out += pattern[i]; break;  // not ours: kept as written
    }
  }
  return out;
}

}  // namespace zentrel
