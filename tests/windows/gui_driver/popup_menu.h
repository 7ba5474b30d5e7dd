#pragma once
// The popup menus the MenuButtons drop: found as the program's menu window (#32768) and
// operated with the keyboard as a person would, since the menu tracks input in a modal loop.
#include <windows.h>

namespace gui_driver {

// The program's open popup menu, or null after `timeoutMs`.
HWND WaitForPopupMenu(DWORD processId, int timeoutMs);
// The position (separators not counted) of the item with command `itemId`, read from the menu
// itself where the system lets another process read it; otherwise `expected`, the position the
// window's rules give the item.
int MenuItemPosition(HWND menuWindow, UINT itemId, int expected);
// Moves to the item with the arrow keys (which pass over separators) and chooses it with Enter.
void ChooseMenuItem(HWND menuWindow, int position);
void CloseMenu(HWND menuWindow);

}  // namespace gui_driver
