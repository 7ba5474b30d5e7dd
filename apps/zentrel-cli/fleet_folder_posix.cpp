#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "apps/zentrel-cli/fleet_folder.h"

namespace zentrel::cli {

FolderLock::~FolderLock() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

FolderLock::Result FolderLock::Lock(const std::string& folder, std::string& error) {
  const std::string path = folder + "/.fleet.lock";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return Result::Failed;
  }
  // flock, not fcntl locks: held by this open file alone, so a second run in this same process
  // (the tests) is refused as another process would be.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    close(fd);
    error = e == EWOULDBLOCK ? "another fleet run is using this folder" : "cannot lock " + path + ": " + std::strerror(e);
    return e == EWOULDBLOCK ? Result::HeldElsewhere : Result::Failed;
  }
  if (handle_ >= 0) close(static_cast<int>(handle_));
  handle_ = fd;
  return Result::Locked;
}

unsigned OutputFileMode(const std::string& jobsFile) {
  const mode_t mask = umask(077);
  umask(mask);
  unsigned mode = 0666 & ~static_cast<unsigned>(mask);
  struct stat st {};
  if (stat(jobsFile.c_str(), &st) == 0) mode &= static_cast<unsigned>(st.st_mode) | 0600;
  return mode | 0600;
}

void NarrowNewFileModes(unsigned mode) {
  const mode_t mask = umask(077);
  umask(mask | (0777 & ~static_cast<mode_t>(mode)));
}

}  // namespace zentrel::cli
