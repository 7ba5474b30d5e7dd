/*
 * POSIX ToLocal: localtime_r converts the time, tm_gmtoff and tm_zone supply the offset and
 * abbreviation, and on failure the default 1970-01-01 UTC values are returned.
 */
#include <ctime>

#include "documents/local_time.h"

namespace zentrel::documents {

LocalTime ToLocal(int64_t unixSeconds) {
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
  LocalTime out;
  if (!localtime_r(&t, &local)) return out;
  out = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
         static_cast<int64_t>(local.tm_gmtoff), local.tm_zone ? local.tm_zone : ""};
  return out;
}

}  // namespace zentrel::documents
