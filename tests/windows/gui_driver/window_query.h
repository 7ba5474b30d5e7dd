#pragma once
// Reading another process's windows: the top-level windows it shows, its controls by id, their
// class and text. Texts are UTF-8.
#include <windows.h>

#include <string>
#include <vector>

namespace gui_driver {

std::string ClassOf(HWND window);
// WM_GETTEXT, answered by the program's thread (it is pumped even inside modal loops).
std::string TextOf(HWND window);
bool IsShown(HWND window);
bool IsUsable(HWND window);  // shown and enabled, so a person could press or type into it
// The process's visible top-level windows (dialogs, message boxes, popup menus, tooltips).
std::vector<HWND> TopWindowsOf(DWORD processId);
// Every child window under `root`, at any depth.
std::vector<HWND> DescendantsOf(HWND root);
// The control with this id under `root`: the shown one when several share the id (pages reuse
// ids), else the first one; null when there is none.
HWND FindControl(HWND root, int id);
// Class, id and text of a window for failure messages.
std::string Describe(HWND window);
// The window's client area in screen coordinates.
RECT ClientRectOnScreen(HWND window);

}  // namespace gui_driver
