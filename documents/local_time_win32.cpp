#include <ctime>

#include "documents/local_time.h"

namespace zentrel::documents {

LocalTime ToLocal(int64_t unixSeconds) {
  const __time64_t t = static_cast<__time64_t>(unixSeconds);
  std::tm local{};
  LocalTime out;
  if (_localtime64_s(&local, &t) != 0) return out;
  // The offset is what the local fields say beyond UTC; the system's zone names are long
  // localized texts, so the offset alone names the zone.
  std::tm copy = local;
  const int64_t asUtc = static_cast<int64_t>(_mkgmtime64(&copy));
  out = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
         asUtc - unixSeconds, ""};
  return out;
}

}  // namespace zentrel::documents
