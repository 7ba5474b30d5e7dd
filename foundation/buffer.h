#pragma once
// TBuffer: an owned block of bytes whose allocation failure is an error code, not an exception.
#include <cstddef>
#include <cstdint>

#include "foundation/object.h"

namespace zentrel {

class TBuffer : public TObject {
public:
  // Size 0 makes an empty buffer; a failed allocation leaves it invalid with error 14.
  explicit TBuffer(size_t size = 0);
  ~TBuffer() override;

  // The same size does nothing; 0 frees the block; otherwise the block is reallocated, keeping
  // its bytes. On failure the error is 14 and the old block stays.
  bool Resize(size_t size);

  uint8_t* Data() { return data_; }
  const uint8_t* Data() const { return data_; }
  size_t Size() const { return size_; }

private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace zentrel
