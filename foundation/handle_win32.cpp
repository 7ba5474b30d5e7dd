#include <windows.h>

#include "foundation/handle.h"

namespace zentrel {

// Kernel handles carry 32 significant bits on 64-bit Windows, so they travel as an int here.
bool THandleObject::CloseHandle() {
  if (handle_ == invalid_) return true;
  HANDLE handle = LongToHandle(handle_);
  handle_ = invalid_;
  if (!::CloseHandle(handle)) {
    SetError(GetLastError());
    return false;
  }
  return true;
}

}  // namespace zentrel
