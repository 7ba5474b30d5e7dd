#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "foundation/message_loop.h"
#include "tests/foundation/loop_recorder.h"

namespace zentrel {
namespace {

using testing::Recorder;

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
