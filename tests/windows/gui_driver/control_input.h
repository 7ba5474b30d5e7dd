#pragma once
// Acting on another process's controls. Clicks and keys are posted, never sent: a click that
// opens a menu, a dialog or a message box runs a modal loop in the program, and a sent message
// would wait for it to end.
#include <windows.h>

#include <string>
#include <vector>

namespace gui_driver {

// Presses a button as a click would (BM_CLICK); the button must be shown and enabled.
void Click(HWND button);
// Replaces an edit's text; the edit itself sends EN_CHANGE to its dialog, as for typing.
void SetEditText(HWND edit, const std::string& text);
// Types the text into the control character by character (WM_CHAR), so the control's own
// filters (digits only, length) apply as to a person typing.
void TypeText(HWND control, const std::string& text);
// A key press and release posted to the window (WM_KEYDOWN, WM_KEYUP).
void PostKey(HWND window, WORD virtualKey);

// Real input through the system's input queue, as a person's hands give it: the window's
// top-level window is brought to the front first. False when it could not be made the
// foreground window.
bool BringToFront(HWND window);
bool ClickWithMouse(HWND control);
// A left click at a point of the window, in its client coordinates.
bool ClickWithMouseAt(HWND window, POINT point);
// The control that has the keyboard focus in the window's thread, or null.
HWND FocusedControl(HWND window);
// Presses `keys` in order and releases them in reverse (a chord such as Ctrl+Shift+F6).
bool PressKeys(HWND window, const std::vector<WORD>& keys);

}  // namespace gui_driver
