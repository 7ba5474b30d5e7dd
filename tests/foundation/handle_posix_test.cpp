#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/handle.h"

namespace zentrel {
namespace {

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
