#include "tests/windows/gui_driver/dialog_windows.h"

#include "tests/windows/gui_driver/control_input.h"
#include "tests/windows/gui_driver/step_failure.h"
#include "tests/windows/gui_driver/waiting.h"
#include "tests/windows/gui_driver/window_query.h"

namespace gui_driver {

namespace {

bool IsDialog(HWND w) { return ClassOf(w) == "#32770"; }

bool HasEntryFields(HWND dialog) {
  for (HWND child : DescendantsOf(dialog)) {
    const std::string c = ClassOf(child);
    if (c == "Edit" || c == "ComboBox" || c == "ComboBoxEx32" || c == "SysListView32") return true;
  }
  return false;
}

// A message is complete once its buttons are there; a dialog still being built has none yet.
bool HasButtons(HWND dialog) {
  for (HWND child : DescendantsOf(dialog))
    if (ClassOf(child) == "Button" && IsWindowVisible(child)) return true;
  return false;
}

}  // namespace

HWND FindDialog(DWORD processId, const std::string& caption) {
  for (HWND w : TopWindowsOf(processId))
    if (IsDialog(w) && TextOf(w) == caption) return w;
  return nullptr;
}

HWND WaitForDialog(DWORD processId, const std::string& caption, int timeoutMs) {
  HWND found = nullptr;
  WaitUntil([&] { return (found = FindDialog(processId, caption)) != nullptr; }, timeoutMs);
  return found;
}

HWND FindMessageBox(DWORD processId) {
  for (HWND w : TopWindowsOf(processId))
    if (IsDialog(w) && !HasEntryFields(w) && HasButtons(w)) return w;
  return nullptr;
}

HWND WaitForMessageBox(DWORD processId, int timeoutMs) {
  HWND found = nullptr;
  WaitUntil([&] { return (found = FindMessageBox(processId)) != nullptr; }, timeoutMs);
  return found;
}

std::string MessageBoxText(HWND box) {
  std::string text;
  for (HWND child : DescendantsOf(box)) {
    if (ClassOf(child) != "Static") continue;
    std::string part = TextOf(child);
    if (part.empty()) continue;
    if (!text.empty()) text += "\n";
    text += part;
  }
  return text;
}

void AnswerMessageBox(HWND box, int buttonId) {
  HWND button = GetDlgItem(box, buttonId);
  std::string controls;
  for (HWND child : DescendantsOf(box)) controls += " " + Describe(child);
  Expect(button != nullptr, "button " + std::to_string(buttonId) + " in the message box \"" + MessageBoxText(box) + "\"",
         "only" + controls);
  Click(button);
}

}  // namespace gui_driver
