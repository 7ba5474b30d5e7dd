#include "foundation/message_loop.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/foundation/loop_recorder.h"

namespace zentrel {
namespace {

using testing::Recorder;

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

}  // namespace
}  // namespace zentrel
