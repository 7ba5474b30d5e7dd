#pragma once
// TSimScheduler: delayed calls on the message loop. The simulated devices have no threads; every
// delay (scan, connect, notification interval, relay latency) is a one-shot timer of one hidden
// event window, so the same model runs in real time in zentrel-sim and in virtual time in tests.
// Destroying the scheduler drops every call still waiting.
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "foundation/message_loop.h"

namespace zentrel {

class TSimScheduler : private IEventTarget {
public:
  explicit TSimScheduler(TMessageLoop& loop = TMessageLoop::Current());
  ~TSimScheduler() override;
  TSimScheduler(const TSimScheduler&) = delete;
  TSimScheduler& operator=(const TSimScheduler&) = delete;

  // Calls fn once, ms from now (0: on the loop's next pass). Calls due at the same time run in the
  // order they were made. Returns an id for Cancel.
  uint32_t After(int64_t ms, std::function<void()> fn);
  void Cancel(uint32_t id);
  void CancelAll();
  bool Pending(uint32_t id) const { return tasks_.count(id) != 0; }

  int64_t NowMs() const { return loop_.NowMs(); }
  TMessageLoop& Loop() const { return loop_; }

private:
  void OnMessage(uint32_t, uintptr_t, intptr_t) override {}
  void OnTimerExpired(uint32_t timerId) override;

  TMessageLoop& loop_;
  EventHandle window_;
  uint32_t next_ = 1;
  std::unordered_map<uint32_t, std::function<void()>> tasks_;
};

}  // namespace zentrel
