#pragma once
// The program's message loop on Windows. The thread's queue carries the windows' messages and
// the program's own loop (its message-only windows), so a plain GetMessage loop runs both.
#include <windows.h>

namespace zentrel::win32 {

class MainDialog;

// One message: the main window's keys first (null when there is none), then the dialog keyboard
// (Tab, arrows, Esc) of the top window it is for, then the normal way.
void DeliverMessage(MainDialog* main, const MSG& msg);
// Until WM_QUIT, or until `window` is gone when one is given.
void RunMessageLoop(MainDialog* main, HWND window);

}  // namespace zentrel::win32
