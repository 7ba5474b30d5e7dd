#include <windows.h>

#include "foundation/clock.h"

namespace zentrel {
namespace {

int64_t Counter() {
  LARGE_INTEGER value;
  QueryPerformanceCounter(&value);
  return value.QuadPart;
}

struct Calibration {
  uint64_t baseFileTime;
  int64_t baseCounter;
  int64_t frequency;
  Calibration() {
    // Read both clocks back to back once; later wall-clock changes do not move the result.
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    frequency = f.QuadPart;
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    baseCounter = Counter();
    baseFileTime = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  }
};

}  // namespace

uint64_t PreciseFileTime() {
  static const Calibration cal;
  const int64_t ticks = Counter() - cal.baseCounter;
  // Whole seconds and the rest apart, so the product never overflows.
  const int64_t seconds = ticks / cal.frequency;
  const int64_t rest = ticks % cal.frequency;
  return cal.baseFileTime + static_cast<uint64_t>(seconds * 10'000'000 + rest * 10'000'000 / cal.frequency);
}

void LocalNow(std::tm& local, int& milliseconds) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  local = std::tm{};
  local.tm_year = now.wYear - 1900;
  local.tm_mon = now.wMonth - 1;
  local.tm_mday = now.wDay;
  local.tm_hour = now.wHour;
  local.tm_min = now.wMinute;
  local.tm_sec = now.wSecond;
  local.tm_wday = now.wDayOfWeek;
  milliseconds = now.wMilliseconds;
}

}  // namespace zentrel
