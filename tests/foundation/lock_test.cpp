#include "foundation/lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>


namespace zentrel {
namespace {

TEST(LockTest, ReentrantForHolderExclusiveForOthers) {
  TCriticalSection section;
  std::atomic<bool> otherInside{false};
  std::atomic<bool> otherStarted{false};
  int shared = 0;
  std::thread other;
  {
    TLockGuard outer(section);
    ASSERT_TRUE(outer.Holds());
    {
      TLockGuard inner(section);  // the same thread again: must not deadlock
      ASSERT_TRUE(inner.Holds());
      shared = 1;
    }
    other = std::thread([&] {
      otherStarted = true;
      TLockGuard guard(section);
      otherInside = true;
      shared = 2;
    });
    while (!otherStarted) std::this_thread::yield();
    // Still held by the outer guard after the inner one let go: the other thread waits. A short
    // pause gives it the chance to break in if the lock were not held.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(otherInside);
    EXPECT_EQ(shared, 1);
  }
  other.join();
  EXPECT_TRUE(otherInside);
  EXPECT_EQ(shared, 2);
}

TEST(LockTest, NullLockGuardHoldsNothing) {
  TLockGuard guard(static_cast<TLockObject*>(nullptr));
  EXPECT_FALSE(guard.Holds());
}

class TFailingLock : public TLockObject {
public:
  bool Lock() override { return false; }
  void Unlock() override { ++unlocks; }
  int unlocks = 0;
};

TEST(LockTest, FailedLockIsNotUnlocked) {
  TFailingLock lock;
  {
    TLockGuard guard(lock);
    EXPECT_FALSE(guard.Holds());
  }
  EXPECT_EQ(lock.unlocks, 0);
}

}  // namespace
}  // namespace zentrel
