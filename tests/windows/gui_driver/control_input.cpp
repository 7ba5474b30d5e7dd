#include "tests/windows/gui_driver/control_input.h"

#include "foundation/wide_text.h"
#include "tests/windows/gui_driver/step_failure.h"
#include "tests/windows/gui_driver/waiting.h"
#include "tests/windows/gui_driver/window_query.h"

namespace gui_driver {

void Click(HWND button) {
  Expect(IsUsable(button), "a shown, enabled control to click", Describe(button));
  PostMessageW(button, BM_CLICK, 0, 0);
}

void SetEditText(HWND edit, const std::string& text) {
  Expect(IsUsable(edit), "a shown, enabled edit", Describe(edit));
  std::wstring wide = zentrel::WideFromUtf8(text);
  DWORD_PTR result = 0;
  SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()), SMTO_ABORTIFHUNG, 5000, &result);
}

void TypeText(HWND control, const std::string& text) {
  Expect(IsUsable(control), "a shown, enabled control to type into", Describe(control));
  for (wchar_t c : zentrel::WideFromUtf8(text)) PostMessageW(control, WM_CHAR, c, 1);
  Pause(100);
}

void PostKey(HWND window, WORD virtualKey) {
  const UINT scan = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
  PostMessageW(window, WM_KEYDOWN, virtualKey, 1 | (scan << 16));
  PostMessageW(window, WM_KEYUP, virtualKey, 1 | (scan << 16) | 0xC0000000u);
}

bool BringToFront(HWND window) {
  HWND top = GetAncestor(window, GA_ROOT);
  if (GetForegroundWindow() == top) return true;
  SetForegroundWindow(top);
  return WaitUntil([top] { return GetForegroundWindow() == top; }, 3000);
}

bool ClickWithMouse(HWND control) {
  if (!IsUsable(control) || !BringToFront(control)) return false;
  RECT r{};
  GetWindowRect(control, &r);
  SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  INPUT clicks[2] = {};
  clicks[0].type = clicks[1].type = INPUT_MOUSE;
  clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  bool sent = SendInput(2, clicks, sizeof(INPUT)) == 2;
  Pause(200);
  return sent;
}

bool PressKeys(HWND window, const std::vector<WORD>& keys) {
  if (!BringToFront(window)) return false;
  std::vector<INPUT> events;
  for (WORD k : keys) {
    INPUT down{};
    down.type = INPUT_KEYBOARD;
    down.ki.wVk = k;
    events.push_back(down);
  }
  for (auto k = keys.rbegin(); k != keys.rend(); ++k) {
    INPUT up{};
    up.type = INPUT_KEYBOARD;
    up.ki.wVk = *k;
    up.ki.dwFlags = KEYEVENTF_KEYUP;
    events.push_back(up);
  }
  bool sent = SendInput(static_cast<UINT>(events.size()), events.data(), sizeof(INPUT)) == events.size();
  Pause(200);
  return sent;
}

}  // namespace gui_driver
