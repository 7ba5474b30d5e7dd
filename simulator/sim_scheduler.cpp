/*
 * Keeps a map of ids to one-shot callbacks and sets one loop timer per id on its own event window.
 * Timer expiry removes the entry and then runs it.
 */
#include "simulator/sim_scheduler.h"

#include <algorithm>
#include <climits>

namespace zentrel {

TSimScheduler::TSimScheduler(TMessageLoop& loop) : loop_(loop), window_(loop.CreateEventWindow(this)) {}

TSimScheduler::~TSimScheduler() { loop_.DestroyEventWindow(window_); }

uint32_t TSimScheduler::After(int64_t ms, std::function<void()> fn) {
  uint32_t id = next_++;
  // Id 0 is skipped on wrap-around, so callers can keep 0 to mean no timer.
  if (next_ == 0) next_ = 1;
  tasks_[id] = std::move(fn);
  loop_.SetTimer(window_, id, static_cast<uint32_t>(std::clamp<int64_t>(ms, 0, UINT32_MAX)));
  return id;
}

void TSimScheduler::Cancel(uint32_t id) {
  if (tasks_.erase(id)) loop_.KillTimer(window_, id);
}

void TSimScheduler::CancelAll() {
  for (const auto& [id, fn] : tasks_) loop_.KillTimer(window_, id);
  tasks_.clear();
}

void TSimScheduler::OnTimerExpired(uint32_t timerId) {
  auto it = tasks_.find(timerId);
  if (it == tasks_.end()) return;
  auto fn = std::move(it->second);
  // The entry is erased before the call, so inside fn Pending(id) is false and fn may schedule
  // again.
  tasks_.erase(it);
  fn();
}

}  // namespace zentrel
