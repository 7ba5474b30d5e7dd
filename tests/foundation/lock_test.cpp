#include "foundation/lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "foundation/handle.h"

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

class TPipeEnd : public THandleObject {
public:
  TPipeEnd() : THandleObject("pipe") {}
  bool Create() override {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    other = fds[1];
    SetHandle(fds[0]);
    SetActive(true);
    return true;
  }
  bool Destroy() override {
    SetActive(false);
    return CloseHandle();
  }
  int other = -1;
};

bool IsOpenFd(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

TEST(HandleTest, CloseClearsFieldAndSecondCloseIsHarmless) {
  TPipeEnd end;
  EXPECT_FALSE(end.HasHandle());
  ASSERT_TRUE(end.Create());
  int fd = end.Handle();
  ASSERT_TRUE(IsOpenFd(fd));
  EXPECT_TRUE(end.Destroy());
  EXPECT_EQ(end.Handle(), THandleObject::kInvalidFd);
  EXPECT_FALSE(end.IsActive());
  EXPECT_FALSE(IsOpenFd(fd));
  // The number may be reused by someone else now; a second close must not touch it.
  int reused = dup(end.other);
  EXPECT_TRUE(end.Destroy());
  EXPECT_TRUE(IsOpenFd(reused));
  close(reused);
  close(end.other);
}

TEST(HandleTest, DestructionClosesTheHandle) {
  int fd = -1;
  int other = -1;
  {
    TPipeEnd end;
    ASSERT_TRUE(end.Create());
    fd = end.Handle();
    other = end.other;
  }
  EXPECT_FALSE(IsOpenFd(fd));
  close(other);
}

}  // namespace
}  // namespace zentrel
