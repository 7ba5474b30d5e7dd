// The program's message loop inside Qt's: posted messages and loop timers are delivered while Qt
// runs its own event loop, including timers a GUI handler sets without waking the loop.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <functional>
#include <QTimer>
#include <thread>

#include "foundation/message_loop.h"
#include "ui/qt/loop_bridge.h"

namespace zentrel::test {
namespace {

// Runs Qt's own blocking event loop (as the program's exec does) until pred holds; the limit is
// only a guard against a hang.
bool RunQtUntil(const std::function<bool()>& pred) {
  QEventLoop qt;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &qt, [&] {
    if (pred()) qt.quit();
  });
  check.start(5);
  QTimer::singleShot(20000, &qt, &QEventLoop::quit);
  qt.exec();
  return pred();
}

struct Recorder : IEventTarget {
  void OnMessage(uint32_t msg, uintptr_t wParam, intptr_t) override {
    messages.push_back(msg);
    params.push_back(wParam);
  }
  void OnTimerExpired(uint32_t id) override { timers.push_back(id); }
  std::vector<uint32_t> messages, timers;
  std::vector<uintptr_t> params;
};

TEST(LoopBridge, DeliversPostedMessagesAndTimersInsideQt) {
  TMessageLoop loop;  // the precise clock: real time
  TMessageLoop::Scope scope(loop);
  CLoopBridge bridge(loop);
  Recorder rec;
  EventHandle w = loop.CreateEventWindow(&rec);
  const uint32_t msg = TMessageLoop::RegisterMessage("Updt notify");

  loop.PostMessage(w, msg, 0x0D, 0);
  ASSERT_TRUE(RunQtUntil([&] { return !rec.messages.empty(); }));
  EXPECT_EQ(rec.params.front(), 0x0Du);

  // A GUI handler sets a loop timer; nothing wakes the loop's fd for it.
  QTimer::singleShot(0, [&] { loop.SetTimer(w, 7, 20); });
  ASSERT_TRUE(RunQtUntil([&] { return !rec.timers.empty(); }));
  EXPECT_EQ(rec.timers.front(), 7u);

  // Messages posted from another thread arrive on this one, in order.
  std::thread([&] {
    for (uintptr_t i = 1; i <= 3; ++i) loop.PostMessage(w, msg, i, 0);
  }).join();
  ASSERT_TRUE(RunQtUntil([&] { return rec.params.size() == 4; }));
  EXPECT_EQ(rec.params, (std::vector<uintptr_t>{0x0D, 1, 2, 3}));
  loop.DestroyEventWindow(w);
}

TEST(LoopBridge, NestedRunsAreRefused) {
  TMessageLoop loop;
  TMessageLoop::Scope scope(loop);
  CLoopBridge bridge(loop);
  struct Nested : IEventTarget {
    CLoopBridge* bridge = nullptr;
    int depth = 0, maxDepth = 0, count = 0;
    void OnMessage(uint32_t, uintptr_t, intptr_t) override {
      ++count;
      ++depth;
      maxDepth = std::max(maxDepth, depth);
      bridge->RunNow();  // as a handler spinning a nested Qt loop would
      --depth;
    }
    void OnTimerExpired(uint32_t) override {}
  } target;
  target.bridge = &bridge;
  EventHandle w = loop.CreateEventWindow(&target);
  loop.PostMessage(w, 1, 0, 0);
  loop.PostMessage(w, 1, 0, 0);
  bridge.RunNow();
  EXPECT_EQ(target.count, 2);
  EXPECT_EQ(target.maxDepth, 1);
  loop.DestroyEventWindow(w);
}

}  // namespace
}  // namespace zentrel::test
