#pragma once
// The program's dialogs and message boxes: top-level dialog windows (#32770) of its process.
#include <windows.h>

#include <string>

namespace gui_driver {

// A shown dialog of the process with this exact caption, or null.
HWND FindDialog(DWORD processId, const std::string& caption);
HWND WaitForDialog(DWORD processId, const std::string& caption, int timeoutMs);

// A shown message box of the process (a dialog without entry fields), or null.
HWND FindMessageBox(DWORD processId);
HWND WaitForMessageBox(DWORD processId, int timeoutMs);
// The message's text: its static texts joined by line breaks.
std::string MessageBoxText(HWND box);
// Presses the box's button with this id (IDOK, IDCANCEL, IDYES, ...); it must be there.
void AnswerMessageBox(HWND box, int buttonId);

}  // namespace gui_driver
