#pragma once
// An event window that records what the loop delivered to it.
#include <thread>
#include <utility>
#include <vector>

#include "foundation/message_loop.h"

namespace zentrel::testing {

struct Recorder : IEventTarget {
  std::vector<std::pair<uint32_t, intptr_t>> messages;
  std::vector<uint32_t> timers;
  std::thread::id lastThread;
  void OnMessage(uint32_t msg, uintptr_t, intptr_t l) override {
    messages.emplace_back(msg, l);
    lastThread = std::this_thread::get_id();
  }
  void OnTimerExpired(uint32_t id) override { timers.push_back(id); }
};

}  // namespace zentrel::testing
