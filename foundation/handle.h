#pragma once
// THandleObject: the base of every class that owns one file descriptor (the serial port, the
// worker thread's events). The descriptor field is cleared before the descriptor is closed, so a
// second close of the same object does nothing and never closes a number reused meanwhile.
#include <cstdint>
#include <string_view>

#include "foundation/log_object.h"

namespace zentrel {

class THandleObject : public TFriendlyLogObject {
public:
  static constexpr int kInvalidFd = -1;

  explicit THandleObject(std::string_view name = {}, int invalidValue = kInvalidFd)
      : TFriendlyLogObject(name), invalid_(invalidValue), handle_(invalidValue) {}
  ~THandleObject() override { CloseHandle(); }

  // Defined by each derived class: Create sets the active flag on success, Destroy clears it.
  virtual bool Create() = 0;
  virtual bool Destroy() = 0;

  int Handle() const { return handle_; }
  bool HasHandle() const { return handle_ != invalid_; }
  bool IsActive() const { return active_; }

protected:
  // Takes ownership of `fd`, closing any descriptor held before.
  void SetHandle(int fd) {
    CloseHandle();
    handle_ = fd;
  }
  // Gives up ownership without closing.
  int ReleaseHandle() {
    int fd = handle_;
    handle_ = invalid_;
    return fd;
  }
  void SetActive(bool active) { active_ = active; }

  // True when there was nothing to close or close() succeeded; otherwise the error is kept.
  bool CloseHandle();

private:
  int invalid_;
  int handle_;
  bool active_ = false;
};

}  // namespace zentrel
