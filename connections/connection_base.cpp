#include "connections/connection_base.h"

#include <cstring>

namespace zentrel {

int CConnectionBase::Flush() {
  if (staged_ == 0) return 1;
  int accepted = 0;
  int r = Write(staging_, static_cast<uint32_t>(staged_), accepted);
  if (r <= 0) return r;
  if (accepted >= staged_) {
    staged_ = 0;
  } else if (accepted > 0) {
    std::memmove(staging_, staging_ + accepted, static_cast<size_t>(staged_ - accepted));
    staged_ -= accepted;
  }
  return r;
}

int CConnectionBase::Append(uint32_t length, const void* data) {
  if (static_cast<int64_t>(staged_) + length > kStagingSize) {
    if (Flush() < 0) return -1;
  }
  if (static_cast<int64_t>(staged_) + length > kStagingSize) {
    length = static_cast<uint32_t>(kStagingSize - staged_);  // the rest is dropped
  }
  if (length) std::memcpy(staging_ + staged_, data, length);
  staged_ += static_cast<int32_t>(length);
  return 1;
}

}  // namespace zentrel
