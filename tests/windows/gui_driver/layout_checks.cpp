#include "tests/windows/gui_driver/layout_checks.h"

#include "tests/windows/gui_driver/waiting.h"
#include "tests/windows/gui_driver/window_query.h"

namespace gui_driver {

namespace {

std::string RectText(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

}  // namespace

std::string ControlOutsideItsParent(HWND root) {
  for (HWND control : DescendantsOf(root)) {
    if (!IsWindowVisible(control)) continue;
    RECT r{};
    GetWindowRect(control, &r);
    const RECT area = ClientRectOnScreen(GetParent(control));
    const bool inside = r.left >= area.left && r.top >= area.top && r.right <= area.right && r.bottom <= area.bottom;
    if (!inside || r.right <= r.left || r.bottom <= r.top)
      return Describe(control) + " at " + RectText(r) + " in its parent's client area " + RectText(area);
  }
  return {};
}

SIZE WindowSize(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return {r.right - r.left, r.bottom - r.top};
}

void ResizeWindow(HWND window, int width, int height) {
  SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Pause(500);  // the layout and painting follow in the program's own loop
}

}  // namespace gui_driver
