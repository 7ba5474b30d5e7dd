#pragma once
// Turns a dialog template (plain data in dialog units) into the in-memory template the Win32
// dialog manager builds windows from, so every dialog is a real dialog (class #32770) whose
// controls the system places in dialog units of its own font.
#include <windows.h>

#include <functional>
#include <vector>

#include "ui/behaviour/dialog_templates.h"

namespace zentrel::win32 {

// The window class and styles of a control the dialog supplies itself (CtlKind::Custom).
struct CustomControl {
  const wchar_t* className = L"STATIC";
  DWORD style = 0;
  DWORD exStyle = 0;
};
using CustomControlFor = std::function<CustomControl(int id)>;

// The dialog's font: the shell's dialog face, which has Cyrillic wherever the program runs.
inline constexpr const wchar_t* kDialogFace = L"MS Shell Dlg";

struct ControlStyle {
  const wchar_t* className;
  DWORD style;
  DWORD exStyle;
};
// Window class and styles of a template control (not Custom). A push button in a window where
// Enter must press nothing (the main window and its pages) is never a default button.
ControlStyle StyleOfControl(CtlKind kind, bool enterPressesNothing);

// Frame of the dialog: main window (sizing border, minimise and maximise), page (borderless child
// that the parent's keyboard handling tabs into), or modal small dialog.
DWORD DialogStyle(const DialogTemplate& tpl);
DWORD DialogExStyle(const DialogTemplate& tpl);

// The DLGTEMPLATE with its items, WORD-aligned as DialogBoxIndirect and CreateDialogIndirect
// want it. The control after a radio group starts a new group.
std::vector<WORD> BuildDialogTemplate(const DialogTemplate& tpl, const CustomControlFor& custom);

}  // namespace zentrel::win32
