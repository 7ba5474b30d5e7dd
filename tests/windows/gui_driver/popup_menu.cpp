#include "tests/windows/gui_driver/popup_menu.h"

#include "tests/windows/gui_driver/control_input.h"
#include "tests/windows/gui_driver/waiting.h"
#include "tests/windows/gui_driver/window_query.h"

namespace gui_driver {

namespace {

constexpr UINT kGetMenuHandle = 0x01E1;  // MN_GETHMENU

HWND OpenMenuWindow(DWORD processId) {
  for (HWND w : TopWindowsOf(processId))
    if (ClassOf(w) == "#32768") return w;
  return nullptr;
}

}  // namespace

HWND WaitForPopupMenu(DWORD processId, int timeoutMs) {
  HWND menu = nullptr;
  WaitUntil([&] { return (menu = OpenMenuWindow(processId)) != nullptr; }, timeoutMs);
  return menu;
}

int MenuItemPosition(HWND menuWindow, UINT itemId, int expected) {
  DWORD_PTR handle = 0;
  SendMessageTimeoutW(menuWindow, kGetMenuHandle, 0, 0, SMTO_ABORTIFHUNG, 5000, &handle);
  HMENU menu = reinterpret_cast<HMENU>(handle);
  const int count = menu ? GetMenuItemCount(menu) : -1;
  int position = 0;
  for (int i = 0; i < count; ++i) {
    if (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) continue;
    if (GetMenuItemID(menu, i) == itemId) return position;
    ++position;
  }
  return expected;
}

void ChooseMenuItem(HWND menuWindow, int position) {
  for (int i = 0; i <= position; ++i) PostKey(menuWindow, VK_DOWN);
  PostKey(menuWindow, VK_RETURN);
  Pause(200);
}

void CloseMenu(HWND menuWindow) {
  PostKey(menuWindow, VK_ESCAPE);
  Pause(200);
}

}  // namespace gui_driver
