/*
 * Drives one message loop and a set of polled descriptors from a single thread. RunOnce runs due
 * loop work, polls the loop's wait fd beside every watched fd, calls the handlers of ready ones
 * and runs the loop again; RunUntil and Run repeat RunOnce.
 */
#include "simulator/sim_io.h"

#include <poll.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace zentrel {

void TSimIo::Watch(int fd, short events, Handler handler) { watches_[fd] = {events, std::move(handler)}; }

void TSimIo::SetEvents(int fd, short events) {
  auto it = watches_.find(fd);
  if (it != watches_.end()) it->second.events = events;
}

void TSimIo::Unwatch(int fd) { watches_.erase(fd); }

void TSimIo::RunOnce(int timeoutMs) {
  loop_.RunUntilIdle();
  std::vector<pollfd> fds;
  fds.push_back({loop_.WaitFd(), POLLIN, 0});
  for (const auto& [fd, e] : watches_) fds.push_back({fd, e.events, 0});
  int wait = timeoutMs;
  int64_t next = loop_.NextTimerDelayMs();
  // A negative timeout means no limit, so it becomes INT_MAX before the smaller of it and the next
  // timer is taken; a negative timer delay leaves the timeout as is.
  if (next >= 0) wait = static_cast<int>(std::min<int64_t>(wait < 0 ? INT_MAX : wait, next));
  int n = poll(fds.data(), fds.size(), wait);
  if (n > 0) {
    // Index 0 is the loop's wait fd, which the final RunUntilIdle serves.
    for (size_t i = 1; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      // A handler may unwatch fds, its own included.
      auto it = watches_.find(fds[i].fd);
      if (it == watches_.end()) continue;
      // The copy keeps the handler alive while it runs, even if it unwatches its own fd.
      Handler h = it->second.handler;
      h(fds[i].revents);
    }
  }
  loop_.RunUntilIdle();
}

bool TSimIo::RunUntil(const std::function<bool()>& pred, int64_t ms) {
  const int64_t end = loop_.NowMs() + ms;
  while (!pred()) {
    int64_t left = end - loop_.NowMs();
    if (left <= 0) return false;
    // Slices of at most 50 ms keep the predicate checked often when nothing happens.
    RunOnce(static_cast<int>(std::min<int64_t>(left, 50)));
  }
  return true;
}

void TSimIo::Run() {
  quit_ = false;
  while (!quit_) RunOnce(1000);
}

}  // namespace zentrel
