/*
 * Owns a malloc'd byte block and reports a failed allocation through the object's error code
 * instead of throwing.
 */
#include "foundation/buffer.h"

#include <cstdlib>

#include "foundation/error_codes.h"

namespace zentrel {

TBuffer::TBuffer(size_t size) {
  // Size 0 allocates nothing: Data stays null and Size stays 0.
  if (size == 0) return;
  data_ = static_cast<uint8_t*>(std::malloc(size));
  if (!data_) {
    Invalidate(kErrOutOfMemory);
    return;
  }
  size_ = size;
}

TBuffer::~TBuffer() { std::free(data_); }

bool TBuffer::Resize(size_t size) {
  if (size == size_) return true;
  if (size == 0) {
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
    return true;
  }
  auto* grown = static_cast<uint8_t*>(std::realloc(data_, size));
  // On failure realloc leaves the old block, and size_ is not touched.
  if (!grown) {
    SetError(kErrOutOfMemory);
    return false;
  }
  data_ = grown;
  size_ = size;
  return true;
}

}  // namespace zentrel
