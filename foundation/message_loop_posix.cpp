// The message loop on Linux: epoll waits for an eventfd that posting threads signal and for the
// watched sockets, whose readiness becomes the posted event words.
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/message_loop.h"

namespace zentrel {

extern TMessageLoop* g_currentLoop;

namespace {

int SocketError(int fd) {
  int err = 0;
  socklen_t len = sizeof(err);
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
  return err;
}

struct Watch {
  EventHandle handle;
  uint32_t msg;
  uint32_t events;
  bool connecting;
  bool readArmed;
  bool writeArmed;
  bool closed;
  uint32_t registered;  // epoll interest currently set
};

}  // namespace

struct TMessageLoop::Platform {
  int epollFd = -1;
  int wakeFd = -1;
  std::map<int, Watch> watches;

  void UpdateInterest(int fd, Watch& w);
};

TMessageLoop::TMessageLoop(IClock* clock)
    : ownClock_(clock ? nullptr : std::make_unique<TPreciseClock>()),
      clock_(clock ? clock : ownClock_.get()),
      manual_(dynamic_cast<TManualClock*>(clock_)),
      platform_(std::make_unique<Platform>()) {
  platform_->epollFd = epoll_create1(EPOLL_CLOEXEC);
  platform_->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = platform_->wakeFd;
  epoll_ctl(platform_->epollFd, EPOLL_CTL_ADD, platform_->wakeFd, &ev);
}

TMessageLoop::~TMessageLoop() {
  if (g_currentLoop == this) g_currentLoop = nullptr;
  close(platform_->wakeFd);
  close(platform_->epollFd);
}

int TMessageLoop::WaitFd() const { return platform_->epollFd; }

void TMessageLoop::Wake() {
  uint64_t one = 1;
  ssize_t n = write(platform_->wakeFd, &one, sizeof one);
  (void)n;  // a full counter still wakes the loop
}

void TMessageLoop::EndWatchesOf(EventHandle handle) {
  for (auto& [fd, w] : platform_->watches) {
    if (w.handle == handle) w.events = 0, platform_->UpdateInterest(fd, w);
  }
  std::erase_if(platform_->watches, [](const auto& kv) { return kv.second.events == 0; });
}

bool TMessageLoop::SelectSocket(int fd, EventHandle handle, uint32_t msg, uint32_t events) {
  auto& watches = platform_->watches;
  if (events == 0) {
    auto it = watches.find(fd);
    if (it != watches.end()) {
      it->second.events = 0;
      platform_->UpdateInterest(fd, it->second);
      watches.erase(it);
    }
    return true;
  }
  if (!IsWindow(handle)) return false;
  Watch& w = watches[fd];
  w = {handle, msg, events, (events & kFdConnect) != 0, true, false, false, w.registered};
  platform_->UpdateInterest(fd, w);
  return true;
}

void TMessageLoop::RearmWrite(int fd) {
  auto it = platform_->watches.find(fd);
  if (it == platform_->watches.end()) return;
  it->second.writeArmed = true;
  platform_->UpdateInterest(fd, it->second);
}

void TMessageLoop::RearmRead(EventHandle handle, int fd) {
  auto it = platform_->watches.find(fd);
  if (it != platform_->watches.end() && it->second.handle == handle) {
    it->second.readArmed = true;
    platform_->UpdateInterest(fd, it->second);
  }
}

void TMessageLoop::Platform::UpdateInterest(int fd, Watch& w) {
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
    epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &ev);
  } else if (want == 0) {
    epoll_ctl(epollFd, EPOLL_CTL_DEL, fd, nullptr);
  } else {
    epoll_ctl(epollFd, EPOLL_CTL_MOD, fd, &ev);
  }
  w.registered = want;
}

void TMessageLoop::WaitForWork(int timeoutMs) {
  epoll_event events[32];
  int n = epoll_wait(platform_->epollFd, events, 32, timeoutMs);
  for (int i = 0; i < n; ++i) {
    const int fd = events[i].data.fd;
    if (fd == platform_->wakeFd) {
      uint64_t count;
      ssize_t r = read(platform_->wakeFd, &count, sizeof count);
      (void)r;
      continue;
    }
    auto it = platform_->watches.find(fd);
    if (it == platform_->watches.end()) continue;
    Watch& w = it->second;
    const uint32_t revents = events[i].events;
    auto post = [&](uint32_t event, int error, int rearmFd) {
      QueueSocketEvent(w.handle, w.msg, fd, event | (static_cast<uint32_t>(error) << 16), rearmFd);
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
      platform_->UpdateInterest(fd, w);
      continue;
    }
    if (revents & EPOLLOUT && w.writeArmed) {
      w.writeArmed = false;
      post(kFdWrite, 0, -1);
    }
    if (revents & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR) && w.readArmed) {
      char probe;
      ssize_t got = recv(fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
      if (got > 0) {
        w.readArmed = false;  // again once this kFdRead was delivered
        if (w.events & kFdRead) post(kFdRead, 0, fd);
      } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        int err = got == 0 ? 0 : errno;
        if (revents & EPOLLERR) err = SocketError(fd);
        w.closed = true;
        if (w.events & kFdClose) post(kFdClose, err, -1);
      }
    }
    platform_->UpdateInterest(fd, w);
  }
}

}  // namespace zentrel
