#pragma once
// The main window's own keys, pressed anywhere inside it, for every renderer. Keys are Windows
// virtual-key codes (a renderer of another toolkit maps its keys to them).
#include <cstdint>
#include <span>
#include <string>

namespace zentrel {

enum class WindowKeyAction {
  None,       // the key goes on to the focused control
  Swallow,    // Enter on a page button (it must not write to the sensor); Esc (the close box quits)
  Connect,    // Enter in the connection's entries or on "Подключиться к датчику"
  OpenGuide,  // F1, whatever the modifiers
  OpenLog,    // Ctrl+O, at any time: the actions menu is there only with a sensor
  OpenTankSession,  // Ctrl+T, at any time, for the same reason
};
// `focusedId`: the template id of the focused control (0 when it has none).
WindowKeyAction MainWindowKeyAction(uint32_t virtualKey, bool ctrlHeld, bool shiftHeld, int focusedId = 0);
// Esc closes every window other than the main one (the log, tank and history windows).
bool ClosesSecondaryWindow(uint32_t virtualKey);

// The shortcut each menu action answers to, for renderers that put it on their menu items.
struct WindowShortcut {
  WindowKeyAction action;
  uint32_t virtualKey;
  bool ctrl;
};
std::span<const WindowShortcut> MainWindowShortcuts();
// The key as a menu shows it: "Ctrl+O", "F1".
std::string ShortcutText(const WindowShortcut& shortcut);
// The shortcut text of an action, empty when it has none.
std::string ShortcutTextOf(WindowKeyAction action);

constexpr uint32_t kVkReturn = 0x0D;
constexpr uint32_t kVkEscape = 0x1B;
constexpr uint32_t kVkHome = 0x24;
constexpr uint32_t kVkF1 = 0x70;

}  // namespace zentrel
