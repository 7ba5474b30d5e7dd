#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/file_lock.h"

namespace zentrel {
namespace {

std::string HolderOf(int fd) {
  char text[32] = {};
  const ssize_t n = pread(fd, text, sizeof text - 1, 0);
  std::string holder(text, n > 0 ? static_cast<size_t>(n) : 0);
  while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\0')) holder.pop_back();
  return holder.find_first_not_of("0123456789") == std::string::npos ? holder : std::string();
}

}  // namespace

FileLock::~FileLock() {
  if (handle_ != -1) close(static_cast<int>(handle_));
}

void FileLock::Unlock() {
  if (handle_ != -1) close(static_cast<int>(handle_));
  handle_ = -1;
}

FileLock::Result FileLock::Lock(const std::string& lockPath, std::string& detail) {
  const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    detail = "cannot open " + lockPath + ": " + std::strerror(errno);
    return Result::Failed;
  }
  // flock, not fcntl locks: bound to this open file, not to the process.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    detail = e == EWOULDBLOCK ? HolderOf(fd) : "cannot lock " + lockPath + ": " + std::strerror(e);
    close(fd);
    return e == EWOULDBLOCK ? Result::HeldElsewhere : Result::Failed;
  }
  const std::string pid = std::to_string(getpid()) + "\n";
  if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
    // The lock holds without the ID; only the message of a refused second user is poorer.
  }
  if (handle_ != -1) close(static_cast<int>(handle_));
  handle_ = fd;
  return Result::Locked;
}

}  // namespace zentrel
