#pragma once
// TSimIo: runs the message loop together with file descriptors the loop's socket watches cannot
// serve (a pseudo-terminal master, a listening socket, standard input). It polls the loop's wait
// fd beside its own fds, calls the handler of every ready fd, then lets the loop do what is due.
// One thread, no threads of its own: the simulated devices stay loop-driven.
#include <functional>
#include <map>

#include "foundation/message_loop.h"

namespace zentrel {

class TSimIo {
public:
  using Handler = std::function<void(short revents)>;

  explicit TSimIo(TMessageLoop& loop = TMessageLoop::Current()) : loop_(loop) {}
  TSimIo(const TSimIo&) = delete;
  TSimIo& operator=(const TSimIo&) = delete;

  // poll() events (POLLIN, POLLOUT); a second Watch of the same fd replaces the first.
  void Watch(int fd, short events, Handler handler);
  void SetEvents(int fd, short events);
  void Unwatch(int fd);

  // Waits up to timeoutMs (or the loop's next timer) for work, then does what is due.
  void RunOnce(int timeoutMs);
  bool RunUntil(const std::function<bool()>& pred, int64_t ms);
  void Run();
  void Quit() { quit_ = true; }
  TMessageLoop& Loop() const { return loop_; }

private:
  struct Entry {
    short events;
    Handler handler;
  };
  TMessageLoop& loop_;
  std::map<int, Entry> watches_;
  bool quit_ = false;
};

}  // namespace zentrel
