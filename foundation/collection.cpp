#include "foundation/collection.h"

#include <cstdlib>
#include <cstring>

#include "foundation/error_codes.h"

namespace zentrel {

namespace {
constexpr int32_t kDefaultStep = 32;
}

TCollection::TCollection(int32_t capacity) {
  if (capacity <= 0) capacity = kDefaultStep;
  step_ = capacity;
  items_ = static_cast<void**>(std::calloc(static_cast<size_t>(capacity), sizeof(void*)));
  if (!items_) {
    Invalidate(kErrOutOfMemory);
    return;
  }
  capacity_ = capacity;
}

TCollection::~TCollection() { std::free(items_); }

int32_t TCollection::Find(const void* item) {
  if (!items_) return -1;
  SetError(0);
  for (int32_t i = 0; i < count_; ++i) {
    if (items_[i] == item) return i;
  }
  SetError(kErrNotFound);
  return -1;
}

int32_t TCollection::Insert(void* item, int32_t position) {
  if (!items_) return -1;
  if (position < 0) {
    SetError(kErrInvalidParameter);
    return position;
  }
  if (position > count_) position = count_;
  if (count_ >= capacity_ && !Resize(capacity_ + step_)) return -1;
  std::memmove(items_ + position + 1, items_ + position,
               static_cast<size_t>(count_ - position) * sizeof(void*));
  items_[position] = item;
  ++count_;
  return position;
}

int32_t TCollection::Remove(int32_t position) {
  if (!items_) return -1;
  if (count_ == 0) {
    SetError(kErrNotFound);
    return -1;
  }
  if (position < 0) position = count_ - 1;
  if (position >= count_) {
    SetError(kErrInvalidParameter);
    return -1;
  }
  std::memmove(items_ + position, items_ + position + 1,
               static_cast<size_t>(count_ - position - 1) * sizeof(void*));
  --count_;
  items_[count_] = nullptr;
  // Shrinking only once two steps are free keeps a list that hovers around a step boundary
  // from reallocating on every insert and remove. A failed shrink keeps the larger array.
  if (count_ < capacity_ - 2 * step_) Resize(capacity_ - step_);
  return position;
}

bool TCollection::Resize(int32_t capacity) {
  if (capacity == capacity_) return true;
  if (capacity < count_) {
    SetError(kErrInvalidParameter);
    return false;
  }
  if (capacity == 0) {
    std::free(items_);
    items_ = nullptr;
    capacity_ = 0;
    return true;
  }
  auto* grown = static_cast<void**>(std::realloc(items_, static_cast<size_t>(capacity) * sizeof(void*)));
  if (!grown) {
    SetError(kErrOutOfMemory);
    return false;
  }
  if (capacity > capacity_) {
    std::memset(grown + capacity_, 0, static_cast<size_t>(capacity - capacity_) * sizeof(void*));
  }
  items_ = grown;
  capacity_ = capacity;
  return true;
}

}  // namespace zentrel
