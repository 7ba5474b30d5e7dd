#pragma once
// Showing, hiding, enabling and disabling a control without stranding the keyboard: a control
// that goes away or greys out while it has the focus hands it on to the next control of its
// window first, or no key would reach the window any more.
#include <windows.h>

namespace zentrel::win32 {

void SetControlVisible(HWND control, bool visible);
void SetControlEnabled(HWND control, bool enabled);

}  // namespace zentrel::win32
