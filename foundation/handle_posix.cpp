#include "foundation/handle.h"

#include <unistd.h>

#include <cerrno>

namespace zentrel {

bool THandleObject::CloseHandle() {
  if (handle_ == invalid_) return true;
  int fd = handle_;
  handle_ = invalid_;
  // Linux releases the descriptor even when close() reports EINTR, so it is never retried.
  if (::close(fd) != 0 && errno != EINTR) {
    SetError(static_cast<uint32_t>(errno));
    return false;
  }
  return true;
}

}  // namespace zentrel
