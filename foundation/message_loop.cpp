#include "foundation/message_loop.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace zentrel {
namespace {

TMessageLoop* g_current = nullptr;

std::mutex g_registryMutex;
std::map<std::string, uint32_t, std::less<>>& Registry() {
  static std::map<std::string, uint32_t, std::less<>> registry;
  return registry;
}

int SocketError(int fd) {
  int err = 0;
  socklen_t len = sizeof(err);
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
  return err;
}

}  // namespace

TMessageLoop::TMessageLoop(IClock* clock)
    : ownClock_(clock ? nullptr : std::make_unique<TPreciseClock>()),
      clock_(clock ? clock : ownClock_.get()),
      manual_(dynamic_cast<TManualClock*>(clock_)) {
  epollFd_ = epoll_create1(EPOLL_CLOEXEC);
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = wakeFd_;
  epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &ev);
}

TMessageLoop::~TMessageLoop() {
  if (g_current == this) g_current = nullptr;
  close(wakeFd_);
  close(epollFd_);
}

TMessageLoop& TMessageLoop::Current() {
  if (!g_current) {
    static TMessageLoop mainLoop;
    g_current = &mainLoop;
  }
  return *g_current;
}

TMessageLoop::Scope::Scope(TMessageLoop& loop) : previous_(g_current) { g_current = &loop; }
TMessageLoop::Scope::~Scope() { g_current = previous_; }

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
  for (auto& [fd, w] : watches_) {
    if (w.handle == handle) w.events = 0, UpdateInterest(fd, w);
  }
  std::erase_if(watches_, [](const auto& kv) { return kv.second.events == 0; });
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

void TMessageLoop::Wake() {
  uint64_t one = 1;
  ssize_t n = write(wakeFd_, &one, sizeof one);
  (void)n;  // a full counter still wakes the loop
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

bool TMessageLoop::SelectSocket(int fd, EventHandle handle, uint32_t msg, uint32_t events) {
  if (events == 0) {
    auto it = watches_.find(fd);
    if (it != watches_.end()) {
      it->second.events = 0;
      UpdateInterest(fd, it->second);
      watches_.erase(it);
    }
    return true;
  }
  if (!IsWindow(handle)) return false;
  Watch& w = watches_[fd];
  w = {handle, msg, events, (events & kFdConnect) != 0, true, false, false, w.registered};
  UpdateInterest(fd, w);
  return true;
}

void TMessageLoop::RearmWrite(int fd) {
  auto it = watches_.find(fd);
  if (it == watches_.end()) return;
  it->second.writeArmed = true;
  UpdateInterest(fd, it->second);
}

void TMessageLoop::UpdateInterest(int fd, Watch& w) {
  uint32_t want = 0;
  if (w.events && !w.closed) {
    if (w.connecting) {
      want = EPOLLOUT;
    } else {
      if (w.readArmed && (w.events & (kFdRead | kFdClose))) want |= EPOLLIN | EPOLLRDHUP;
      if (w.writeArmed && (w.events & kFdWrite)) want |= EPOLLOUT;
    }
  }
  if (want == w.registered) return;
  epoll_event ev{};
  ev.events = want;
  ev.data.fd = fd;
  if (w.registered == 0) {
    epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev);
  } else if (want == 0) {
    epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
  } else {
    epoll_ctl(epollFd_, EPOLL_CTL_MOD, fd, &ev);
  }
  w.registered = want;
}

void TMessageLoop::OnFdReady(int fd, uint32_t revents) {
  auto it = watches_.find(fd);
  if (it == watches_.end()) return;
  Watch& w = it->second;
  auto post = [&](uint32_t event, int error, int rearmFd) {
    {
      std::lock_guard lock(mutex_);
      posted_.push_back({w.handle, w.msg, static_cast<uintptr_t>(fd),
                         static_cast<intptr_t>(event | (static_cast<uint32_t>(error) << 16)), rearmFd});
    }
  };
  if (w.connecting) {
    int err = SocketError(fd);
    w.connecting = false;
    if (w.events & kFdConnect) post(kFdConnect, err, -1);
    if (err) {
      w.closed = true;
    } else if (w.events & kFdWrite) {
      post(kFdWrite, 0, -1);
    }
    UpdateInterest(fd, w);
    return;
  }
  if (revents & EPOLLOUT && w.writeArmed) {
    w.writeArmed = false;
    post(kFdWrite, 0, -1);
  }
  if (revents & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR) && w.readArmed) {
    char probe;
    ssize_t n = recv(fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) {
      w.readArmed = false;  // again once this kFdRead was delivered
      if (w.events & kFdRead) post(kFdRead, 0, fd);
    } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      int err = n == 0 ? 0 : errno;
      if (revents & EPOLLERR) err = SocketError(fd);
      w.closed = true;
      if (w.events & kFdClose) post(kFdClose, err, -1);
    }
  }
  UpdateInterest(fd, w);
}

void TMessageLoop::PollFds(int timeoutMs) {
  epoll_event events[32];
  int n = epoll_wait(epollFd_, events, 32, timeoutMs);
  for (int i = 0; i < n; ++i) {
    int fd = events[i].data.fd;
    if (fd == wakeFd_) {
      uint64_t count;
      ssize_t r = read(wakeFd_, &count, sizeof count);
      (void)r;
    } else {
      OnFdReady(fd, events[i].events);
    }
  }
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
  if (p.rearmReadFd >= 0) {
    auto it = watches_.find(p.rearmReadFd);
    if (it != watches_.end() && it->second.handle == p.handle) {
      it->second.readArmed = true;
      UpdateInterest(p.rearmReadFd, it->second);
    }
  }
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
  // Fds are polled once per call: a reader that leaves data unread must not spin this loop.
  PollFds(0);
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
  PollFds(wait);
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
