#include "foundation/clock.h"

#include <ctime>

namespace zentrel {
namespace {

int64_t Nanos(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

struct Calibration {
  uint64_t baseFileTime;
  int64_t baseMonotonicNs;
  Calibration() {
    // Read both clocks back to back once; later wall-clock changes do not move the result.
    int64_t real = Nanos(CLOCK_REALTIME);
    baseMonotonicNs = Nanos(CLOCK_MONOTONIC);
    baseFileTime = kFileTimeUnixEpoch + static_cast<uint64_t>(real / 100);
  }
};

}  // namespace

uint64_t PreciseFileTime() {
  static const Calibration cal;
  int64_t elapsed = Nanos(CLOCK_MONOTONIC) - cal.baseMonotonicNs;
  return cal.baseFileTime + static_cast<uint64_t>(elapsed / 100);
}

void LocalNow(std::tm& local, int& milliseconds) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  localtime_r(&now.tv_sec, &local);
  milliseconds = static_cast<int>(now.tv_nsec / 1'000'000);
}

}  // namespace zentrel
