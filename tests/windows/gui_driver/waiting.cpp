#include "tests/windows/gui_driver/waiting.h"

#include <windows.h>

namespace gui_driver {

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
  for (;;) {
    if (done()) return true;
    if (GetTickCount64() >= deadline) return false;
    Sleep(20);
  }
}

void Pause(int ms) { Sleep(static_cast<DWORD>(ms)); }

}  // namespace gui_driver
