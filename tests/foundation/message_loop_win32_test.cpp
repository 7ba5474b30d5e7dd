// The Windows loop's socket watch: WinSock's notices arrive as the same event words as on Linux.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "foundation/message_loop.h"
#include "tests/foundation/loop_recorder.h"

namespace zentrel {
namespace {

using testing::Recorder;

// A connected loopback pair; WinSock has no socketpair.
struct LoopbackPair {
  SOCKET a = INVALID_SOCKET;
  SOCKET b = INVALID_SOCKET;
  LoopbackPair() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener, 1);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    a = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    connect(a, reinterpret_cast<sockaddr*>(&address), sizeof address);
    b = accept(listener, nullptr, nullptr);
    closesocket(listener);
  }
  ~LoopbackPair() {
    if (a != INVALID_SOCKET) closesocket(a);
    if (b != INVALID_SOCKET) closesocket(b);
  }
};

TEST(MessageLoopWin32, SocketWatchPostsReadThenClose) {
  TMessageLoop loop;
  Recorder r;
  EventHandle h = loop.CreateEventWindow(&r);
  LoopbackPair pair;
  ASSERT_NE(pair.a, INVALID_SOCKET);
  ASSERT_NE(pair.b, INVALID_SOCKET);
  const int fd = static_cast<int>(pair.a);
  ASSERT_TRUE(loop.SelectSocket(fd, h, 9, kFdRead | kFdClose));
  ASSERT_EQ(send(pair.b, "abc", 3, 0), 3);
  ASSERT_TRUE(loop.RunUntil([&] { return !r.messages.empty(); }, 5000));
  EXPECT_EQ(r.messages[0].first, 9u);
  EXPECT_EQ(SelectEvent(r.messages[0].second), kFdRead);
  EXPECT_EQ(SelectError(r.messages[0].second), 0);
  char buf[8];
  ASSERT_EQ(recv(pair.a, buf, sizeof buf, 0), 3);
  closesocket(pair.b);
  pair.b = INVALID_SOCKET;
  ASSERT_TRUE(loop.RunUntil(
      [&] { return !r.messages.empty() && SelectEvent(r.messages.back().second) == kFdClose; }, 5000));
  loop.SelectSocket(fd, h, 9, 0);
}

TEST(MessageLoopWin32, NoticeForAnEndedWatchIsDropped) {
  TMessageLoop loop;
  Recorder r;
  EventHandle h = loop.CreateEventWindow(&r);
  LoopbackPair pair;
  const int fd = static_cast<int>(pair.a);
  ASSERT_TRUE(loop.SelectSocket(fd, h, 9, kFdRead | kFdClose));
  ASSERT_EQ(send(pair.b, "abc", 3, 0), 3);
  Sleep(100);  // WinSock has queued its notice by now
  loop.DestroyEventWindow(h);
  loop.RunFor(200);
  EXPECT_TRUE(r.messages.empty());
}

TEST(MessageLoopWin32, TwoLoopsOnOneThreadKeepTheirOwnMessages) {
  TMessageLoop first;
  TMessageLoop second;
  Recorder a;
  Recorder b;
  EventHandle ha = first.CreateEventWindow(&a);
  EventHandle hb = second.CreateEventWindow(&b);
  first.PostMessage(ha, 1, 0, 0);
  second.PostMessage(hb, 2, 0, 0);
  first.RunUntilIdle();
  ASSERT_EQ(a.messages.size(), 1u);
  EXPECT_TRUE(b.messages.empty());  // waits for its own loop
  second.RunUntilIdle();
  EXPECT_EQ(b.messages.size(), 1u);
}

// A plain Win32 message pump (what a modal dialog runs) still delivers posted messages, messages
// from other threads and timers: the loop's window does the work when nobody runs the loop.
TEST(MessageLoopWin32, ForeignMessagePumpRunsPostedMessagesAndTimers) {
  TMessageLoop loop;  // real time
  Recorder r;
  EventHandle h = loop.CreateEventWindow(&r);
  loop.PostMessage(h, 1, 0, 0);
  loop.SetTimer(h, 7, 50);
  std::thread poster([&] { loop.PostMessage(h, 2, 0, 0); });
  poster.join();
  const DWORD start = GetTickCount();
  MSG message;
  while ((r.messages.size() < 2 || r.timers.empty()) && GetTickCount() - start < 5000) {
    if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageW(&message);
    } else {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    }
  }
  ASSERT_EQ(r.messages.size(), 2u);
  EXPECT_EQ(r.messages[0].first, 1u);
  EXPECT_EQ(r.messages[1].first, 2u);
  EXPECT_EQ(r.timers, (std::vector<uint32_t>{7}));
}

// The window program's own pump is such a pump: a socket's notice must reach its watcher there
// too, not wait in the loop's queue for the next timer (a server's answer would wait minutes).
TEST(MessageLoopWin32, ForeignMessagePumpDeliversSocketNotices) {
  TMessageLoop loop;
  Recorder r;
  EventHandle h = loop.CreateEventWindow(&r);
  LoopbackPair pair;
  ASSERT_NE(pair.a, INVALID_SOCKET);
  ASSERT_NE(pair.b, INVALID_SOCKET);
  ASSERT_TRUE(loop.SelectSocket(static_cast<int>(pair.a), h, 9, kFdRead | kFdClose));
  ASSERT_EQ(send(pair.b, "abc", 3, 0), 3);
  const DWORD start = GetTickCount();
  MSG message;
  while (r.messages.empty() && GetTickCount() - start < 5000) {
    if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageW(&message);
    } else {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    }
  }
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].first, 9u);
  EXPECT_EQ(SelectEvent(r.messages[0].second), kFdRead);
  loop.SelectSocket(static_cast<int>(pair.a), h, 9, 0);
}

}  // namespace
}  // namespace zentrel
