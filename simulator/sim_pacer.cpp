/*
 * Turns written bytes into timed slices and hands each to the sink once its due time has passed,
 * with at most one scheduler timer running. Write gives each slice a due time from busyUntilUs_,
 * the link's busy horizon. Arm keeps a timer set for the front slice. Pump joins every due slice
 * into one sink call and runs a queued Then callback last.
 */
#include "simulator/sim_pacer.h"

#include <algorithm>

namespace zentrel {

CSimPacer::CSimPacer(TSimScheduler& scheduler, Sink sink) : scheduler_(scheduler), sink_(std::move(sink)) {}

CSimPacer::~CSimPacer() { scheduler_.Cancel(timer_); }

void CSimPacer::Configure(int bytesPerSec, int64_t latencyMs) {
  rate_ = std::max(0, bytesPerSec);
  latency_ = std::max<int64_t>(0, latencyMs);
}

void CSimPacer::Write(std::string_view bytes) {
  if (bytes.empty()) return;
  const int64_t nowUs = scheduler_.NowMs() * 1000;
  const int64_t readyUs = nowUs + latency_ * 1000;
  if (rate_ == 0) {
    busyUntilUs_ = std::max(busyUntilUs_, readyUs);
    queue_.push_back({(busyUntilUs_ + 999) / 1000, std::string(bytes), {}});
  } else {
    // Each slice is a fiftieth of the rate, which is 20 ms of traffic. For example, 960 B/s gives
    // 19 bytes. Below 50 B/s a slice is 1 byte.
    const size_t slice = std::max<size_t>(1, static_cast<size_t>(rate_) / 50);
    for (size_t off = 0; off < bytes.size(); off += slice) {
      std::string_view part = bytes.substr(off, slice);
      // A slice starts when the link is free and the bytes have got through the latency.
      int64_t startUs = std::max(busyUntilUs_, readyUs);
      // The slice's duration is added in microseconds, then rounded up to whole ms for its due
      // time. For example, 19 bytes at 960 B/s gives 19791 us.
      busyUntilUs_ = startUs + static_cast<int64_t>(part.size()) * 1'000'000 / rate_;
      queue_.push_back({(busyUntilUs_ + 999) / 1000, std::string(part), {}});
    }
  }
  Arm();
}

void CSimPacer::Then(std::function<void()> fn) {
  // Takes the last slice's due time, so Pump reaches the callback only after every byte queued
  // before it.
  const int64_t due = queue_.empty() ? scheduler_.NowMs() : queue_.back().dueMs;
  queue_.push_back({due, {}, std::move(fn)});
  Arm();
}

void CSimPacer::Clear() {
  queue_.clear();
  scheduler_.Cancel(timer_);
  timer_ = 0;
  busyUntilUs_ = 0;
}

size_t CSimPacer::Pending() const {
  size_t n = 0;
  for (const auto& s : queue_) n += s.bytes.size();
  return n;
}

void CSimPacer::Arm() {
  // The delay can be negative when the front is overdue, and the scheduler clamps it to 0.
  if (queue_.empty() || scheduler_.Pending(timer_)) return;
  timer_ = scheduler_.After(queue_.front().dueMs - scheduler_.NowMs(), [this] { Pump(); });
}

void CSimPacer::Pump() {
  timer_ = 0;
  const int64_t now = scheduler_.NowMs();
  std::string out;
  std::function<void()> after;
  while (!queue_.empty() && queue_.front().dueMs <= now) {
    Slice s = std::move(queue_.front());
    queue_.pop_front();
    out += s.bytes;
    if (s.after) {
      after = std::move(s.after);
      // Stops here so that slices queued after the callback wait for a later pump.
      break;
    }
  }
  Arm();
  if (!out.empty()) sink_(out);
  // Last: it may tear down whoever owns this pacer.
  if (after) after();
}

}  // namespace zentrel
