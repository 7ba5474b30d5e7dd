#pragma once
// TCollection: a growable array of pointers that does not own what they point to. It grows and
// shrinks by a fixed step so that a list filled and emptied around one size does not reallocate
// on every change.
#include <cstdint>

#include "foundation/object.h"

namespace zentrel {

class TCollection : public TObject {
public:
  // A capacity of 0 or less means 32; the step equals the capacity. A failed allocation leaves
  // the collection invalid with error 14.
  explicit TCollection(int32_t capacity = 0);
  ~TCollection() override;

  // The first position holding the item (by address), or -1 with error 0x20000006.
  int32_t Find(const void* item);
  // Inserts before `position`; a position beyond the count appends. Returns the position used,
  // -1 when the array cannot grow, or a negative position unchanged with error 87.
  int32_t Insert(void* item, int32_t position);
  int32_t Append(void* item) { return Insert(item, count_); }
  // Removes the item at `position` (a negative position means the last item). Returns the
  // position removed, or -1: 0x20000006 when empty, 87 when the position is beyond the count.
  int32_t Remove(int32_t position);
  // Reallocates the array to `capacity` pointers (0 frees it); new slots are zero.
  bool Resize(int32_t capacity);

  void* At(int32_t position) const {
    return position >= 0 && position < count_ ? items_[position] : nullptr;
  }
  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  int32_t Step() const { return step_; }

private:
  void** items_ = nullptr;
  int32_t capacity_ = 0;
  int32_t count_ = 0;
  int32_t step_ = 0;
};

}  // namespace zentrel
