#include "foundation/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "foundation/message_loop.h"

namespace zentrel {
namespace {

// Waits in real time for something another thread does.
bool WaitFor(const std::function<bool()>& pred, int64_t ms = 3000) {
  TMessageLoop loop;
  return loop.RunUntil(pred, ms);
}

// A worker with three events; each handler records its number. What the worker does at start and
// in a handler is set per test.
class RecordingThread : public TThread {
public:
  explicit RecordingThread(uint32_t terminationTimeout = kInfinite)
      : TThread("rec", terminationTimeout, false) {
    a_ = new TEvent(this, 1);
    b_ = new TEvent(this, 2);
    c_ = new TEvent(this, 3);
  }
  ~RecordingThread() override { Destroy(); }

  std::vector<uint32_t> Served() {
    std::lock_guard lock(mutex_);
    return served_;
  }

  TEvent* a_;
  TEvent* b_;
  TEvent* c_;
  std::function<bool()> onStart = [] { return true; };
  std::function<bool(uint32_t)> onEvent = [](uint32_t) { return true; };
  std::atomic<int> beforeDestroyCalls{0};

protected:
  bool AfterCreate() override { return onStart(); }
  void BeforeDestroy() override { ++beforeDestroyCalls; }
  int DoEvent(uint32_t number) override {
    if (number >= 1 && number <= 3) {
      {
        std::lock_guard lock(mutex_);
        served_.push_back(number);
      }
      return onEvent(number) ? 1 : -1;
    }
    return TThread::DoEvent(number);
  }

public:
  TEvent* Exit() const { return ExitEvent(); }

private:
  std::mutex mutex_;
  std::vector<uint32_t> served_;
};

TEST(Thread, EventsSignalledTogetherAreServedInRegistrationOrder) {
  RecordingThread t;
  // Signalled in reverse order before the loop first waits.
  t.onStart = [&] { return t.c_->Set() && t.b_->Set() && t.a_->Set(); };
  ASSERT_TRUE(t.Create());
  ASSERT_TRUE(WaitFor([&] { return t.Served().size() == 3; }));
  EXPECT_EQ(t.Served(), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_TRUE(t.Destroy());
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(t.beforeDestroyCalls.load(), 1);
}

TEST(Thread, ExitEventOutranksEventsSignalledWithIt) {
  RecordingThread t;
  t.onStart = [&] { return t.c_->Set() && t.a_->Set() && t.Exit()->Set(); };
  ASSERT_TRUE(t.Create());
  ASSERT_TRUE(WaitFor([&] { return !t.IsActive(); }));
  EXPECT_TRUE(t.Served().empty());
  EXPECT_EQ(t.ExitCode(), kThreadExitNormal);
  EXPECT_TRUE(t.Destroy());  // the worker already ended normally
}

TEST(Thread, DestroyFromTheWorkerIsRefusedAndTheLoopGoesOn) {
  RecordingThread t;
  std::atomic<int> result{-1};
  std::atomic<uint32_t> error{0};
  t.onEvent = [&](uint32_t n) {
    if (n == 1) {
      result = t.Destroy() ? 1 : 0;
      error = t.Error();
    }
    return true;
  };
  ASSERT_TRUE(t.Create());
  ASSERT_TRUE(t.a_->Set());
  ASSERT_TRUE(WaitFor([&] { return result.load() != -1; }));
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(error.load(), static_cast<uint32_t>(EDEADLK));
  // Still serving.
  ASSERT_TRUE(t.b_->Set());
  ASSERT_TRUE(WaitFor([&] { return t.Served().size() == 2; }));
  EXPECT_TRUE(t.IsActive());
  EXPECT_TRUE(t.Destroy());
  EXPECT_FALSE(t.IsActive());
}

TEST(Thread, SignalledEventStaysSetUntilTheLoopResetsIt) {
  RecordingThread t;
  ASSERT_TRUE(t.Create());
  // Several sets before the worker looks still serve the event once per reset.
  std::atomic<int> count{0};
  t.onEvent = [&](uint32_t) {
    ++count;
    return true;
  };
  ASSERT_TRUE(t.b_->Set());
  ASSERT_TRUE(WaitFor([&] { return count.load() >= 1; }));
  ASSERT_TRUE(t.b_->Set());
  ASSERT_TRUE(WaitFor([&] { return count.load() >= 2; }));
  EXPECT_TRUE(t.Destroy());
  EXPECT_EQ(count.load(), 2);
  EXPECT_FALSE(t.b_->Set());  // its descriptor is gone with the worker
}

TEST(Thread, AfterCreateFailureMakesCreateFailWithNoLoop) {
  RecordingThread t;
  t.onStart = [&] {
    t.a_->Set();
    return false;
  };
  EXPECT_FALSE(t.Create());
  EXPECT_FALSE(t.IsActive());
  EXPECT_TRUE(t.Served().empty());
  EXPECT_EQ(t.beforeDestroyCalls.load(), 0);
  EXPECT_TRUE(t.Destroy());
  // A later start works.
  t.onStart = [] { return true; };
  EXPECT_TRUE(t.Create());
  EXPECT_TRUE(t.IsActive());
  EXPECT_TRUE(t.Destroy());
}

TEST(Thread, CreateTwiceAndDestroyWithoutStart) {
  RecordingThread never;
  EXPECT_TRUE(never.Destroy());
  EXPECT_FALSE(never.IsActive());

  RecordingThread t;
  std::atomic<int> starts{0};
  t.onStart = [&] {
    ++starts;
    return true;
  };
  ASSERT_TRUE(t.Create());
  EXPECT_TRUE(t.Create());
  EXPECT_EQ(starts.load(), 1);
  EXPECT_TRUE(t.Destroy());
  EXPECT_TRUE(t.Destroy());
  // A new worker on the same object.
  ASSERT_TRUE(t.Create());
  EXPECT_EQ(starts.load(), 2);
  EXPECT_TRUE(t.Destroy());
}

TEST(Thread, HandlerReturningFalseEndsTheLoop) {
  RecordingThread t;
  t.onEvent = [](uint32_t n) { return n != 2; };
  ASSERT_TRUE(t.Create());
  t.a_->Set();
  ASSERT_TRUE(WaitFor([&] { return t.Served().size() == 1; }));
  EXPECT_TRUE(t.IsActive());
  t.b_->Set();
  ASSERT_TRUE(WaitFor([&] { return !t.IsActive(); }));
  EXPECT_EQ(t.Served(), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(t.beforeDestroyCalls.load(), 1);
  EXPECT_TRUE(t.Destroy());
}

TEST(Thread, UnknownEventNumberIsSkipped) {
  class WithStray : public RecordingThread {
  public:
    WithStray() { stray_ = new TEvent(this, 77); }
    TEvent* stray_;
  } t;
  ASSERT_TRUE(t.Create());
  t.stray_->Set();
  t.c_->Set();
  ASSERT_TRUE(WaitFor([&] { return t.Served().size() == 1; }));
  EXPECT_TRUE(t.IsActive());
  EXPECT_TRUE(t.Destroy());
}

TEST(Thread, TerminationTimeoutKeepsTheWorkerAndALaterDestroyEndsIt) {
  RecordingThread t(50);
  std::atomic<bool> release{false};
  std::atomic<bool> inHandler{false};
  t.onEvent = [&](uint32_t) {
    inHandler = true;
    while (!release.load()) std::this_thread::yield();
    return true;
  };
  ASSERT_TRUE(t.Create());
  t.a_->Set();
  ASSERT_TRUE(WaitFor([&] { return inHandler.load(); }));
  EXPECT_FALSE(t.Destroy());
  EXPECT_EQ(t.Error(), kErrNotPossible);
  EXPECT_TRUE(t.IsActive());
  release = true;
  EXPECT_TRUE(WaitFor([&] { return t.Destroy(); }));
  EXPECT_FALSE(t.IsActive());
}

TEST(Thread, EscapedExceptionIsAnAbnormalEndAndStillRunsBeforeDestroy) {
  RecordingThread t;
  t.onEvent = [](uint32_t) -> bool { throw std::runtime_error("boom"); };
  ASSERT_TRUE(t.Create());
  t.a_->Set();
  ASSERT_TRUE(WaitFor([&] { return !t.IsActive(); }));
  EXPECT_EQ(t.ExitCode(), 0u);
  EXPECT_EQ(t.beforeDestroyCalls.load(), 1);
  EXPECT_TRUE(t.Destroy());
}

TEST(Event, WithoutOwnerIsInvalid) {
  TEvent e(nullptr, 1);
  EXPECT_FALSE(e.IsValid());
  EXPECT_EQ(e.Error(), kErrNotPossible);
  EXPECT_FALSE(e.Create());
}

TEST(Event, CreateOffTheWorkerThreadIsRefused) {
  RecordingThread t;
  EXPECT_FALSE(t.a_->Create());
  EXPECT_EQ(t.a_->Error(), static_cast<uint32_t>(EDEADLK));
}

}  // namespace
}  // namespace zentrel
