#include "foundation/message_loop.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

namespace zentrel {
namespace {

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

TEST(MessageLoop, PostsFromAnotherThreadArriveOnLoopThreadInOrder) {
  TMessageLoop loop;
  Recorder r;
  EventHandle h = loop.CreateEventWindow(&r);
  std::thread poster([&] {
    for (int i = 0; i < 1000; ++i) loop.PostMessage(h, 7, 0, i);
  });
  poster.join();
  loop.RunUntilIdle();
  ASSERT_EQ(r.messages.size(), 1000u);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(r.messages[i].second, i);
  EXPECT_EQ(r.lastThread, std::this_thread::get_id());
}

TEST(MessageLoop, MessageForDestroyedWindowIsDropped) {
  TMessageLoop loop;
  Recorder r;
  EventHandle h = loop.CreateEventWindow(&r);
  EXPECT_TRUE(loop.PostMessage(h, 1, 0, 0));
  loop.DestroyEventWindow(h);
  loop.RunUntilIdle();
  EXPECT_TRUE(r.messages.empty());
  EXPECT_FALSE(loop.PostMessage(h, 1, 0, 0));
}

TEST(MessageLoop, TimerFiresOnceAndTenMinutesPassInVirtualTime) {
  TManualClock clock;
  TMessageLoop loop(&clock);
  Recorder r;
  EventHandle h = loop.CreateEventWindow(&r);
  loop.SetTimer(h, 2, 600'000);
  loop.SetTimer(h, 1, 10);
  loop.RunUntilIdle();
  EXPECT_TRUE(r.timers.empty());
  EXPECT_TRUE(loop.AdvanceToNextTimer());
  EXPECT_EQ(r.timers, (std::vector<uint32_t>{1}));
  loop.RunFor(700'000);
  EXPECT_EQ(r.timers, (std::vector<uint32_t>{1, 2}));
  EXPECT_FALSE(loop.AdvanceToNextTimer());
}

TEST(MessageLoop, RestartingATimerMovesItsDeadline) {
  TManualClock clock;
  TMessageLoop loop(&clock);
  Recorder r;
  EventHandle h = loop.CreateEventWindow(&r);
  loop.SetTimer(h, 0, 100);
  clock.Advance(90);
  loop.SetTimer(h, 0, 100);
  clock.Advance(20);
  loop.RunUntilIdle();
  EXPECT_TRUE(r.timers.empty());
  clock.Advance(80);
  loop.RunUntilIdle();
  EXPECT_EQ(r.timers.size(), 1u);
}

TEST(MessageLoop, RegisteredMessagesAreStablePerName) {
  uint32_t a = TMessageLoop::RegisterMessage("Updt notify");
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(a, TMessageLoop::RegisterMessage("Updt notify"));
  EXPECT_NE(a, TMessageLoop::RegisterMessage("CConnectionWnd_Msg"));
}

TEST(MessageLoop, SocketWatchPostsReadThenClose) {
  TMessageLoop loop;
  Recorder r;
  EventHandle h = loop.CreateEventWindow(&r);
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  loop.SelectSocket(sv[0], h, 9, kFdRead | kFdClose);
  ASSERT_EQ(write(sv[1], "abc", 3), 3);
  loop.RunUntilIdle();
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(SelectEvent(r.messages[0].second), kFdRead);
  char buf[8];
  ASSERT_EQ(read(sv[0], buf, sizeof buf), 3);
  close(sv[1]);
  loop.RunUntil([&] { return r.messages.size() == 2; }, 1000);
  ASSERT_EQ(r.messages.size(), 2u);
  EXPECT_EQ(SelectEvent(r.messages[1].second), kFdClose);
  loop.SelectSocket(sv[0], h, 9, 0);
  close(sv[0]);
}

}  // namespace
}  // namespace zentrel
