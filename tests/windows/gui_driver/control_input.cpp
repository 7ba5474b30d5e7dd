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
  RECT r{};
  GetClientRect(control, &r);
  return ClickWithMouseAt(control, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

HWND FocusedControl(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
  return info.hwndFocus;
}

bool ClickWithMouseAt(HWND window, POINT point) {
  if (!IsUsable(window) || !BringToFront(window)) return false;
  ClientToScreen(window, &point);
  SetCursorPos(point.x, point.y);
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
  // One event at a time with its scan code, as a keyboard delivers them.
  auto send = [](WORD key, DWORD flags) {
    INPUT event{};
    event.type = INPUT_KEYBOARD;
    event.ki.wVk = key;
    event.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    event.ki.dwFlags = flags;
    const bool sent = SendInput(1, &event, sizeof event) == 1;
    Pause(30);
    return sent;
  };
  bool sent = true;
  for (WORD k : keys) sent = send(k, 0) && sent;
  for (auto k = keys.rbegin(); k != keys.rend(); ++k) sent = send(*k, KEYEVENTF_KEYUP) && sent;
  Pause(200);
  return sent;
}

}  // namespace gui_driver
