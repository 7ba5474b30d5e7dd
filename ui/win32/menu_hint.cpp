/*
 * Shows a tracking tooltip beside the highlighted item of one popup menu. Create makes the tooltip
 * with a single tool. Track names the menu and its hint function while the menu is open.
 * OnMenuSelect, fed the owner's WM_MENUSELECT, finds the item's screen rectangle and moves and
 * shows the tip there. Hide turns it off. text_ holds the wide text the tool's lpszText points
 * into.
 */
#include "ui/win32/menu_hint.h"

#include <commctrl.h>

#include "foundation/wide_text.h"

namespace zentrel::win32 {

namespace {

// Each call describes the same tool: same owner and uId 1, so add, update and activate all act on
// one tip. lpszText points into the caller's string, which must outlive the send.
TOOLINFOW ToolOf(HWND owner, std::wstring& text) {
  TOOLINFOW info{};
  info.cbSize = sizeof(info);
  info.uFlags = TTF_TRACK | TTF_ABSOLUTE;
  info.hwnd = owner;
  info.uId = 1;
  info.lpszText = text.data();
  return info;
}

}  // namespace

MenuHint::~MenuHint() {
  if (tip_) DestroyWindow(tip_);
}

void MenuHint::Create(HWND owner) {
  owner_ = owner;
  tip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0, 0, 0,
                         owner, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!tip_) return;
  // Setting a maximum width makes long hints wrap onto several lines.
  SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, 360);
  TOOLINFOW info = ToolOf(owner_, text_);
  SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

void MenuHint::Track(HMENU menu, HintFor hints) {
  menu_ = menu;
  hints_ = std::move(hints);
  if (!menu) Hide();
}

void MenuHint::OnMenuSelect(WPARAM wParam, LPARAM lParam) {
  const UINT item = LOWORD(wParam), flags = HIWORD(wParam);
  const HMENU menu = reinterpret_cast<HMENU>(lParam);
  // Any other menu, a submenu, the menu closing or no hint function hides the tip.
  if (!tip_ || !menu_ || menu != menu_ || (flags == 0xFFFF && !menu) || (flags & MF_POPUP) || !hints_) {
    Hide();
    return;
  }
  text_ = WideFromUtf8(hints_(item));
  RECT r{};
  int position = -1;
  // The item is found by id; with duplicates the last position wins.
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i)
    if (GetMenuItemID(menu, i) == item) position = i;
  // No window: the system finds the popup showing the menu.
  if (text_.empty() || position < 0 || !GetMenuItemRect(nullptr, menu, static_cast<UINT>(position), &r)) {
    Hide();
    return;
  }
  TOOLINFOW info = ToolOf(owner_, text_);
  SendMessageW(tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
  // TTF_ABSOLUTE places the tip at screen coordinates, as GetMenuItemRect gives them: 4 pixels
  // right of the item, level with its top.
  SendMessageW(tip_, TTM_TRACKPOSITION, 0, MAKELPARAM(r.right + 4, r.top));
  SendMessageW(tip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&info));
  shown_ = true;
}

void MenuHint::Hide() {
  if (!tip_ || !shown_) return;
  TOOLINFOW info = ToolOf(owner_, text_);
  SendMessageW(tip_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&info));
  shown_ = false;
}

}  // namespace zentrel::win32
