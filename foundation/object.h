#pragma once
// TObject: the root of the foundation classes. It carries a name, the last error code and a
// validity flag, and a reference count for TRef. Constructors never throw: an object that could
// not get what it needs is left invalid with an error code, and composite objects take over a
// member's failure with CheckMember.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace zentrel {

class TObject {
public:
  explicit TObject(std::string_view name = {});
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  // True when the new count is positive.
  bool AddRef();
  // True when the new count is 0 or less: the caller must destroy the object (TRef does).
  bool Release();
  int32_t RefCount() const { return count_.load(std::memory_order_relaxed); }

  // True when the member is valid; otherwise this object takes over the member's error and
  // becomes invalid. A null member counts as a failed allocation.
  bool CheckMember(const TObject& member);
  bool CheckMember(const TObject* member);

  const std::string& Name() const { return name_; }
  uint32_t Error() const { return error_; }
  void SetError(uint32_t error) { error_ = error; }
  bool IsValid() const { return valid_; }

protected:
  // Stores a copy of the name; a failed copy leaves the name empty and sets the error to 14.
  bool SetObjectName(std::string_view name);
  // Marks the object unusable with the reason.
  void Invalidate(uint32_t error) {
    error_ = error;
    valid_ = false;
  }

private:
  std::string name_;
  uint32_t error_ = 0;
  bool valid_ = true;
  std::atomic<int32_t> count_{0};
};

}  // namespace zentrel
