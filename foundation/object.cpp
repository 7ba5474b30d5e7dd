#include "foundation/object.h"

#include <new>
#include <stdexcept>

#include "foundation/error_codes.h"

namespace zentrel {

TObject::TObject(std::string_view name) {
  if (!SetObjectName(name)) valid_ = false;
}

bool TObject::AddRef() { return count_.fetch_add(1, std::memory_order_relaxed) + 1 > 0; }

bool TObject::Release() { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1 <= 0; }

bool TObject::CheckMember(const TObject& member) {
  if (member.IsValid()) return true;
  Invalidate(member.Error());
  return false;
}

bool TObject::CheckMember(const TObject* member) {
  if (!member) {
    Invalidate(kErrOutOfMemory);
    return false;
  }
  return CheckMember(*member);
}

bool TObject::SetObjectName(std::string_view name) {
  // Copying a name is the one allocation every object makes; its failure must not escape a
  // constructor, so it becomes the object's error instead.
  try {
    name_.assign(name);
    return true;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  name_.clear();
  error_ = kErrOutOfMemory;
  return false;
}

}  // namespace zentrel
