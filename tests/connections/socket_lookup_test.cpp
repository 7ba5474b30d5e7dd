// Host names are looked up on a worker thread and the result posted to the loop, so a resolver
// that takes its time (the network is down) never holds up the loop: timers and messages go on.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "connections/line_buffer.h"
#include "connections/socket.h"
#include "foundation/clock.h"
#include "foundation/message_loop.h"

namespace zentrel {
namespace {

using ClientSocket = CNBConnectionSocketTempl<CRxBuffer, CNBClientSocketBase>;
constexpr uint32_t kAllEvents = kFdRead | kFdWrite | kFdConnect | kFdClose;
constexpr int kResolverFailure = -2;  // a resolver's code, as a failed look-up leaves it

// A resolver that holds every look-up until the test opens the gate.
struct GatedResolver {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  int calls = 0;
  int returned = 0;
  std::thread::id thread;
  int result = 0;
  in_addr address{};

  int Resolve(in_addr& found) {
    std::unique_lock lock(mutex);
    ++calls;
    thread = std::this_thread::get_id();
    changed.notify_all();
    // Bounded, so a look-up made on the loop's own thread fails the test instead of hanging it.
    changed.wait_for(lock, std::chrono::seconds(3), [&] { return open; });
    found = address;
    ++returned;
    changed.notify_all();
    return result;
  }
  void Open(int code) {
    std::lock_guard lock(mutex);
    result = code;
    open = true;
    changed.notify_all();
  }
  // Every look-up that started has returned.
  bool WaitAllReturned() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(5), [&] { return returned == calls; });
  }
  bool WaitFor(int& counter, int value) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(5), [&] { return counter >= value; });
  }
};

// Hands every socket notice back to the socket, as the connection's owner does; counts timers.
struct Owner : IEventTarget {
  explicit Owner(ClientSocket& s) : socket(s) {}
  void OnMessage(uint32_t msg, uintptr_t fd, intptr_t word) override {
    if (msg != kSocketMessage) {
      ++plainMessages;
      return;
    }
    if (!socket.IsOpen() || static_cast<int>(fd) != socket.Handle()) return;
    events.push_back(SelectEvent(static_cast<uint32_t>(word)));
    results.push_back(socket.HandleEvent(word));
  }
  void OnTimerExpired(uint32_t) override { ++timers; }
  static constexpr uint32_t kSocketMessage = 0xC200;
  ClientSocket& socket;
  std::vector<uint32_t> events;
  std::vector<int> results;
  int plainMessages = 0;
  int timers = 0;
};

class SocketLookupTest : public ::testing::Test {
protected:
  SocketLookupTest() : scope_(loop_), owner_(socket_) {
    window_ = loop_.CreateEventWindow(&owner_);
    SetHostResolver([this](const std::string& host, in_addr& found) {
      hosts_.push_back(host);
      return gate_.Resolve(found);
    });
  }
  ~SocketLookupTest() override {
    gate_.Open(kResolverFailure);  // a look-up still held must end before the gate goes
    gate_.WaitAllReturned();
    SetHostResolver(nullptr);
    socket_.Close();
    loop_.DestroyEventWindow(window_);
  }
  int Connect(const std::string& address) {
    return socket_.Connect(address, window_, Owner::kSocketMessage, kAllEvents);
  }
  // The worker and the kernel answer in real time, whatever the loop's clock says.
  bool WaitForNotice(int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (owner_.results.empty() && std::chrono::steady_clock::now() < end) loop_.RunOnce(10);
    return !owner_.results.empty();
  }

  TManualClock clock_;
  TMessageLoop loop_{&clock_};
  TMessageLoop::Scope scope_;
  GatedResolver gate_;
  std::vector<std::string> hosts_;  // written by the worker only while the test waits for it
  ClientSocket socket_;
  Owner owner_;
  EventHandle window_ = 0;
};

TEST_F(SocketLookupTest, SlowLookupLeavesTheLoopRunningAndItsFailureArrivesAsTheConnectNotice) {
  ASSERT_EQ(Connect("config.zentrel.test:5455"), 1);
  EXPECT_TRUE(socket_.IsOpen());  // its handle names the notice that ends the look-up
  EXPECT_TRUE(socket_.IsLookingUp());
  ASSERT_TRUE(gate_.WaitFor(gate_.calls, 1));
  EXPECT_NE(gate_.thread, std::this_thread::get_id());

  // The resolver still holds the look-up: the loop delivers messages and 10 s of timers.
  loop_.PostMessage(window_, 0xC201, 0, 0);
  loop_.SetTimer(window_, 1, 10'000);
  loop_.RunUntilIdle();
  EXPECT_TRUE(loop_.AdvanceToNextTimer());
  EXPECT_EQ(owner_.plainMessages, 1);
  EXPECT_EQ(owner_.timers, 1);
  EXPECT_TRUE(owner_.results.empty());

  gate_.Open(kResolverFailure);
  ASSERT_TRUE(WaitForNotice());
  EXPECT_EQ(owner_.events, (std::vector<uint32_t>{kFdConnect}));
  EXPECT_EQ(owner_.results, (std::vector<int>{-1}));
  EXPECT_FALSE(socket_.IsOpen());
  EXPECT_EQ(socket_.LastError(), kResolverFailure);
  EXPECT_EQ(socket_.LastErrorText().rfind("поиск адреса сервера: ", 0), 0u) << socket_.LastErrorText();
  EXPECT_EQ(hosts_, (std::vector<std::string>{"config.zentrel.test"}));
}

TEST_F(SocketLookupTest, LookedUpAddressIsTheOneConnected) {
  gate_.address.s_addr = htonl(INADDR_LOOPBACK);
  gate_.Open(0);
  // Port 1 on the loopback: nobody listens, so the connect notice reports the refusal.
  ASSERT_EQ(Connect("config.zentrel.test:1"), 1);
  ASSERT_TRUE(WaitForNotice());
  EXPECT_EQ(owner_.events.front(), kFdConnect);
  EXPECT_EQ(owner_.results.front(), -1);
  EXPECT_EQ(socket_.Address().sin_addr.s_addr, htonl(INADDR_LOOPBACK));
  EXPECT_EQ(ntohs(socket_.Address().sin_port), 1);
  EXPECT_EQ(socket_.LastErrorText().rfind("подключение: ", 0), 0u) << socket_.LastErrorText();
}

TEST_F(SocketLookupTest, CloseDuringTheLookupDropsItsResult) {
  ASSERT_EQ(Connect("config.zentrel.test:5455"), 1);
  ASSERT_TRUE(gate_.WaitFor(gate_.calls, 1));
  socket_.Close();
  EXPECT_FALSE(socket_.IsLookingUp());
  gate_.Open(kResolverFailure);
  ASSERT_TRUE(gate_.WaitFor(gate_.returned, 1));
  EXPECT_FALSE(WaitForNotice(500));
  EXPECT_TRUE(owner_.results.empty());
  EXPECT_EQ(socket_.LastError(), 0);  // nothing was reported for the dropped look-up
}

TEST_F(SocketLookupTest, DottedAddressNeedsNoLookup) {
  ASSERT_EQ(Connect("127.0.0.1:1"), 1);
  EXPECT_FALSE(socket_.IsLookingUp());
  ASSERT_TRUE(WaitForNotice());
  EXPECT_EQ(gate_.calls, 0);
}

}  // namespace
}  // namespace zentrel
