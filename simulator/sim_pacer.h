#pragma once
// CSimPacer: a byte pipe with latency and a throughput limit, for the slow legs of the path: the
// tracker's mobile-data relay to the configuration server and a serial line paced at its baud
// rate. Bytes come out in the order they went in, in slices of about 20 ms worth, each at the
// moment the link would have finished carrying it, so a transfer's duration is bytes / rate plus
// the latency and can be computed in advance (sim_timing.h).
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "simulator/sim_scheduler.h"

namespace zentrel {

class CSimPacer {
public:
  using Sink = std::function<void(std::string_view)>;

  CSimPacer(TSimScheduler& scheduler, Sink sink);
  ~CSimPacer();
  CSimPacer(const CSimPacer&) = delete;
  CSimPacer& operator=(const CSimPacer&) = delete;

  // bytesPerSec 0: no limit. Takes effect for bytes written afterwards.
  void Configure(int bytesPerSec, int64_t latencyMs);
  void Write(std::string_view bytes);
  // Calls fn once everything written so far has come out (at once when nothing is pending).
  void Then(std::function<void()> fn);
  // Drops everything not yet delivered.
  void Clear();
  size_t Pending() const;

private:
  struct Slice {
    int64_t dueMs;
    std::string bytes;
    std::function<void()> after;
  };
  void Arm();
  void Pump();

  TSimScheduler& scheduler_;
  Sink sink_;
  int rate_ = 0;
  int64_t latency_ = 0;
  int64_t busyUntilUs_ = 0;  // when the link finishes carrying what was written so far
  std::deque<Slice> queue_;
  uint32_t timer_ = 0;
};

}  // namespace zentrel
