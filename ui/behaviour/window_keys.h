#pragma once
// The main window's own keys, pressed anywhere inside it, for every renderer. Keys are Windows
// virtual-key codes (a renderer of another toolkit maps its keys to them).
#include <cstdint>
#include <span>

namespace zentrel {

enum class WindowKeyAction {
  None,       // the key goes on to the focused control
  Swallow,    // Enter: a focused page button must not write to the sensor
  OpenGuide,  // F1, whatever the modifiers
  OpenLog,    // Ctrl+O, at any time: the actions menu is there only with a sensor
  OpenTankSession,  // Ctrl+T, at any time, for the same reason
};
WindowKeyAction MainWindowKeyAction(uint32_t virtualKey, bool ctrlHeld, bool shiftHeld);

// The shortcut each menu action answers to, for renderers that put it on their menu items.
struct WindowShortcut {
  WindowKeyAction action;
  uint32_t virtualKey;
  bool ctrl;
};
std::span<const WindowShortcut> MainWindowShortcuts();

constexpr uint32_t kVkReturn = 0x0D;
constexpr uint32_t kVkF1 = 0x70;

}  // namespace zentrel
