#include "ui/win32/control_state.h"

namespace zentrel::win32 {

namespace {

void PassFocusOn(HWND control) {
  if (GetFocus() != control) return;
  // The top dialog walks its own controls and those of its pages.
  HWND dialog = GetAncestor(control, GA_ROOT);
  if (dialog) SendMessageW(dialog, WM_NEXTDLGCTL, 0, FALSE);
}

}  // namespace

void SetControlVisible(HWND control, bool visible) {
  // The control's own flag: IsWindowVisible is false for every control of a hidden window.
  if (!control || ((GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0) == visible) return;
  if (!visible) PassFocusOn(control);
  ShowWindow(control, visible ? SW_SHOWNA : SW_HIDE);
}

void SetControlEnabled(HWND control, bool enabled) {
  if (!control || (IsWindowEnabled(control) != FALSE) == enabled) return;
  if (!enabled) PassFocusOn(control);
  EnableWindow(control, enabled);
}

}  // namespace zentrel::win32
