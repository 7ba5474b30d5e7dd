#pragma once
// The millisecond clock of sensor control. Production reads the precise clock (100-ns UTC file
// time since 1601, calibrated once); tests install a TManualClock in the message loop and move
// time themselves.
#include <cstdint>
#include <ctime>

namespace zentrel {

constexpr int64_t kNoDeadline = INT64_MAX;

// 100-ns units since 1601-01-01 UTC: a monotonic counter calibrated once against the system
// clock, so later changes of the wall clock do not move it.
uint64_t PreciseFileTime();
// 100-ns units between 1601-01-01 and 1970-01-01.
constexpr uint64_t kFileTimeUnixEpoch = 116444736000000000ULL;

// The local wall-clock time and its milliseconds, for the stamps of log lines.
void LocalNow(std::tm& local, int& milliseconds);

class IClock {
public:
  virtual ~IClock() = default;
  virtual int64_t NowMs() const = 0;
};

class TPreciseClock final : public IClock {
public:
  int64_t NowMs() const override { return static_cast<int64_t>(PreciseFileTime() / 10000); }
};

class TManualClock final : public IClock {
public:
  explicit TManualClock(int64_t startMs = 1'000'000) : now_(startMs) {}
  int64_t NowMs() const override { return now_; }
  void Set(int64_t ms) { now_ = ms; }
  void Advance(int64_t ms) { now_ += ms; }

private:
  int64_t now_;
};

}  // namespace zentrel
