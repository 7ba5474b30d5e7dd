// The platform-independent part of the message loop: windows, registered messages, the posted
// queue, timers and the ways of running. Waiting, waking and socket watches are per platform.
#include "foundation/message_loop.h"

#include <algorithm>
#include <climits>

namespace zentrel {
namespace {

std::mutex g_registryMutex;
std::map<std::string, uint32_t, std::less<>>& Registry() {
  static std::map<std::string, uint32_t, std::less<>> registry;
  return registry;
}

}  // namespace

TMessageLoop* g_currentLoop = nullptr;

TMessageLoop& TMessageLoop::Current() {
  if (!g_currentLoop) {
    static TMessageLoop mainLoop;
    g_currentLoop = &mainLoop;
  }
  return *g_currentLoop;
}

TMessageLoop::Scope::Scope(TMessageLoop& loop) : previous_(g_currentLoop) { g_currentLoop = &loop; }
TMessageLoop::Scope::~Scope() { g_currentLoop = previous_; }

EventHandle TMessageLoop::CreateEventWindow(IEventTarget* target) {
  std::lock_guard lock(mutex_);
  EventHandle h = nextHandle_++;
  windows_[h] = target;
  return h;
}

void TMessageLoop::DestroyEventWindow(EventHandle handle) {
  {
    std::lock_guard lock(mutex_);
    windows_.erase(handle);
  }
  for (auto it = timers_.begin(); it != timers_.end();) {
    it = it->first.first == handle ? timers_.erase(it) : std::next(it);
  }
  EndWatchesOf(handle);
}

bool TMessageLoop::IsWindow(EventHandle handle) const {
  std::lock_guard lock(mutex_);
  return windows_.count(handle) != 0;
}

IEventTarget* TMessageLoop::TargetOf(EventHandle handle) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(handle);
  return it == windows_.end() ? nullptr : it->second;
}

uint32_t TMessageLoop::RegisterMessage(std::string_view name) {
  std::lock_guard lock(g_registryMutex);
  auto& reg = Registry();
  auto it = reg.find(name);
  if (it != reg.end()) return it->second;
  uint32_t number = 0xC000 + static_cast<uint32_t>(reg.size());
  reg.emplace(std::string(name), number);
  return number;
}

bool TMessageLoop::PostMessage(EventHandle handle, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  {
    std::lock_guard lock(mutex_);
    if (!windows_.count(handle)) return false;
    posted_.push_back({handle, msg, wParam, lParam, -1});
  }
  Wake();
  return true;
}

void TMessageLoop::QueueSocketEvent(EventHandle handle, uint32_t msg, int fd, uint32_t word,
                                    int rearmReadFd) {
  std::lock_guard lock(mutex_);
  posted_.push_back({handle, msg, static_cast<uintptr_t>(fd), static_cast<intptr_t>(word), rearmReadFd});
}

bool TMessageLoop::SetTimer(EventHandle handle, uint32_t timerId, uint32_t milliseconds) {
  if (!IsWindow(handle)) return false;
  timers_[{handle, timerId}] = {NowMs() + static_cast<int64_t>(milliseconds), timerSequence_++};
  return true;
}

bool TMessageLoop::KillTimer(EventHandle handle, uint32_t timerId) {
  return timers_.erase({handle, timerId}) != 0;
}

bool TMessageLoop::HasTimer(EventHandle handle, uint32_t timerId) const {
  return timers_.count({handle, timerId}) != 0;
}

int64_t TMessageLoop::NextTimerDelayMs() const {
  if (timers_.empty()) return -1;
  int64_t next = INT64_MAX;
  for (const auto& [key, t] : timers_) next = std::min(next, t.deadline);
  return std::max<int64_t>(0, next - NowMs());
}

bool TMessageLoop::DispatchOnePosted() {
  Posted p;
  {
    std::lock_guard lock(mutex_);
    if (posted_.empty()) return false;
    p = posted_.front();
    posted_.pop_front();
  }
  if (IEventTarget* target = TargetOf(p.handle)) target->OnMessage(p.msg, p.wParam, p.lParam);
  if (p.rearmReadFd >= 0) RearmRead(p.handle, p.rearmReadFd);
  return true;
}

bool TMessageLoop::DispatchOneTimer() {
  int64_t now = NowMs();
  auto due = timers_.end();
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->second.deadline > now) continue;
    if (due == timers_.end() || std::pair(it->second.deadline, it->second.sequence) <
                                    std::pair(due->second.deadline, due->second.sequence)) {
      due = it;
    }
  }
  if (due == timers_.end()) return false;
  auto [handle, id] = due->first;
  timers_.erase(due);  // one-shot: stopped before the expiry is delivered
  if (IEventTarget* target = TargetOf(handle)) target->OnTimerExpired(id);
  return true;
}

size_t TMessageLoop::RunUntilIdle() {
  size_t count = 0;
  // Sockets are looked at once per call: a reader that leaves data unread must not spin here.
  WaitForWork(0);
  for (;;) {
    size_t before = count;
    while (DispatchOnePosted()) ++count;
    if (DispatchOneTimer()) ++count;
    if (count == before) {
      std::lock_guard lock(mutex_);
      if (posted_.empty()) break;
    }
  }
  return count;
}

bool TMessageLoop::RunOnce(int timeoutMs) {
  int wait = timeoutMs;
  {
    std::lock_guard lock(mutex_);
    if (!posted_.empty()) wait = 0;
  }
  int64_t next = NextTimerDelayMs();
  if (next >= 0 && !manual_) wait = static_cast<int>(std::min<int64_t>(wait < 0 ? INT_MAX : wait, next));
  WaitForWork(wait);
  return RunUntilIdle() != 0;
}

void TMessageLoop::Run() {
  quit_ = false;
  while (!quit_) RunOnce(-1);
}

void TMessageLoop::Quit() {
  quit_ = true;
  Wake();
}

bool TMessageLoop::AdvanceToNextTimer() {
  if (!manual_ || timers_.empty()) return false;
  int64_t next = INT64_MAX;
  for (const auto& [key, t] : timers_) next = std::min(next, t.deadline);
  if (next > manual_->NowMs()) manual_->Set(next);
  RunUntilIdle();
  return true;
}

bool TMessageLoop::RunUntil(const std::function<bool()>& pred, int64_t ms) {
  const int64_t end = NowMs() + ms;
  RunUntilIdle();
  while (!pred()) {
    int64_t now = NowMs();
    if (now >= end) return false;
    if (manual_) {
      int64_t delay = NextTimerDelayMs();
      if (delay < 0 || now + delay > end) {
        // Nothing due in virtual time before the end; threads and sockets may still deliver.
        RunOnce(1);
        if (pred()) return true;
        if (NextTimerDelayMs() < 0 || now + NextTimerDelayMs() > end) manual_->Set(end);
        continue;
      }
      AdvanceToNextTimer();
    } else {
      RunOnce(static_cast<int>(std::min<int64_t>(end - now, 100)));
    }
  }
  return true;
}

void TMessageLoop::RunFor(int64_t ms) {
  RunUntil([] { return false; }, ms);
}

}  // namespace zentrel
