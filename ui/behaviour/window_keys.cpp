#include "ui/behaviour/window_keys.h"

namespace zentrel {
namespace {

constexpr WindowShortcut kShortcuts[] = {
    {WindowKeyAction::OpenGuide, kVkF1, false},
    {WindowKeyAction::OpenLog, 'O', true},
    {WindowKeyAction::OpenTankSession, 'T', true},
};

}  // namespace

WindowKeyAction MainWindowKeyAction(uint32_t virtualKey, bool ctrlHeld, bool shiftHeld) {
  if (virtualKey == kVkReturn) return WindowKeyAction::Swallow;
  if (virtualKey == kVkF1) return WindowKeyAction::OpenGuide;
  if (virtualKey == 'O' && ctrlHeld && !shiftHeld) return WindowKeyAction::OpenLog;
  if (virtualKey == 'T' && ctrlHeld && !shiftHeld) return WindowKeyAction::OpenTankSession;
  return WindowKeyAction::None;
}

std::span<const WindowShortcut> MainWindowShortcuts() { return kShortcuts; }

}  // namespace zentrel
