#include "ui/behaviour/window_keys.h"

#include "ui/behaviour/dialog_templates.h"

namespace zentrel {
namespace {

constexpr WindowShortcut kShortcuts[] = {
    {WindowKeyAction::OpenGuide, kVkF1, false},
    {WindowKeyAction::OpenLog, 'O', true},
    {WindowKeyAction::OpenTankSession, 'T', true},
};

// The entries a connection is made from, and the button that makes it.
constexpr int kConnectOnEnter[] = {kIdTrackerId, kIdTrackerPassword, kIdSensorId, kIdSensorPassword, kIdConnect};

}  // namespace

WindowKeyAction MainWindowKeyAction(uint32_t virtualKey, bool ctrlHeld, bool shiftHeld, int focusedId) {
  if (virtualKey == kVkReturn) {
    for (int id : kConnectOnEnter)
      if (id == focusedId) return WindowKeyAction::Connect;
    return WindowKeyAction::Swallow;
  }
  // The main window is left by its close box, which asks while a link stands; a stray Esc
  // must not end the program.
  if (virtualKey == kVkEscape) return WindowKeyAction::Swallow;
  if (virtualKey == kVkF1) return WindowKeyAction::OpenGuide;
  if (virtualKey == 'O' && ctrlHeld && !shiftHeld) return WindowKeyAction::OpenLog;
  if (virtualKey == 'T' && ctrlHeld && !shiftHeld) return WindowKeyAction::OpenTankSession;
  return WindowKeyAction::None;
}

std::span<const WindowShortcut> MainWindowShortcuts() { return kShortcuts; }

std::string ShortcutText(const WindowShortcut& shortcut) {
  std::string key = shortcut.virtualKey >= kVkF1 && shortcut.virtualKey < kVkF1 + 12
                        ? "F" + std::to_string(shortcut.virtualKey - kVkF1 + 1)
                        : std::string(1, static_cast<char>(shortcut.virtualKey));
  return shortcut.ctrl ? "Ctrl+" + key : key;
}

std::string ShortcutTextOf(WindowKeyAction action) {
  for (const WindowShortcut& s : kShortcuts)
    if (s.action == action) return ShortcutText(s);
  return {};
}

bool ClosesSecondaryWindow(uint32_t virtualKey) { return virtualKey == kVkEscape; }

}  // namespace zentrel
