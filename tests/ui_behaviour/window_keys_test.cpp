/*
 * Checks the main window's key rule and the texts built from it. MainWindowKeyAction takes a
 * virtual key, the Ctrl and Shift states and the id of the focused control, and returns the action
 * the window takes. Enter and Esc are swallowed unless Enter lands where connecting makes sense.
 * The menu shortcut list and its texts are checked against the same rule, so menus and keys cannot
 * disagree. ClosesSecondaryWindow and the window title are checked too.
 */
#include "ui/behaviour/window_keys.h"

#include <gtest/gtest.h>

#include "ui/behaviour/dialog_templates.h"
#include "ui/behaviour/window_title.h"

namespace zentrel {
namespace {

// Enter connects only when the focus is on the tracker ID, tracker password, sensor ID or the
// connect button. With no focused control (0), a page button or the disconnect button, Enter is
// swallowed, with or without Ctrl. Esc is always swallowed, so neither key closes the main window.
// F1 ignores Shift, while Ctrl+O and Ctrl+T need Ctrl without Shift.
TEST(WindowKeys, EnterConnectsFromTheEntriesEscNeverQuitsF1OpensTheGuideCtrlOCtrlT) {
  const struct {
    const char* name;
    uint32_t key;
    bool ctrl, shift;
    int focused;
    WindowKeyAction action;
  } cases[] = {
      {"Enter", kVkReturn, false, false, 0, WindowKeyAction::Swallow},
      {"Ctrl+Enter", kVkReturn, true, false, 0, WindowKeyAction::Swallow},
      {"Enter on a page button", kVkReturn, false, false, kIdExportTable, WindowKeyAction::Swallow},
      {"Enter in the tracker ID", kVkReturn, false, false, kIdTrackerId, WindowKeyAction::Connect},
      {"Enter in the tracker password", kVkReturn, false, false, kIdTrackerPassword, WindowKeyAction::Connect},
      {"Enter in the sensor ID", kVkReturn, false, false, kIdSensorId, WindowKeyAction::Connect},
      {"Enter on Подключиться", kVkReturn, false, false, kIdConnect, WindowKeyAction::Connect},
      {"Enter on Отключиться", kVkReturn, false, false, kIdDisconnect, WindowKeyAction::Swallow},
      {"Esc", kVkEscape, false, false, 0, WindowKeyAction::Swallow},
      {"Esc in the tracker ID", kVkEscape, false, false, kIdTrackerId, WindowKeyAction::Swallow},
      {"F1", kVkF1, false, false, 0, WindowKeyAction::OpenGuide},
      {"Shift+F1", kVkF1, false, true, 0, WindowKeyAction::OpenGuide},
      {"Ctrl+O", 'O', true, false, 0, WindowKeyAction::OpenLog},
      {"O", 'O', false, false, 0, WindowKeyAction::None},
      {"Ctrl+Shift+O", 'O', true, true, 0, WindowKeyAction::None},
      {"F2", kVkF1 + 1, false, false, 0, WindowKeyAction::None},
      {"Ctrl+P", 'P', true, false, 0, WindowKeyAction::None},
      {"Ctrl+T", 'T', true, false, 0, WindowKeyAction::OpenTankSession},
      {"T", 'T', false, false, 0, WindowKeyAction::None},
      {"Ctrl+Shift+T", 'T', true, true, 0, WindowKeyAction::None},
  };
  // Each case passes its focused control id, 0 meaning none, as the fourth argument.
  for (const auto& c : cases)
    EXPECT_EQ(MainWindowKeyAction(c.key, c.ctrl, c.shift, c.focused), c.action) << c.name;
  // Secondary windows close on Esc, unlike the main window, which swallows it.
  EXPECT_TRUE(ClosesSecondaryWindow(kVkEscape));
  EXPECT_FALSE(ClosesSecondaryWindow(kVkHome));
}

// The shortcuts a renderer puts on its menu items are the keys the rule answers to.
TEST(WindowKeys, EachMenuShortcutRunsItsAction) {
  // Exactly three shortcuts are expected, matching the three actions named in the text test below;
  // adding a shortcut means changing this count.
  ASSERT_EQ(MainWindowShortcuts().size(), 3u);
  // The call leaves out the focused control and relies on the function's default for it, so each
  // shortcut must work whatever holds the focus.
  for (const WindowShortcut& s : MainWindowShortcuts())
    EXPECT_EQ(MainWindowKeyAction(s.virtualKey, s.ctrl, false), s.action) << s.virtualKey;
}

TEST(WindowKeys, ShortcutsAreNamedAsMenusShowThem) {
  EXPECT_EQ(ShortcutTextOf(WindowKeyAction::OpenLog), "Ctrl+O");
  EXPECT_EQ(ShortcutTextOf(WindowKeyAction::OpenTankSession), "Ctrl+T");
  EXPECT_EQ(ShortcutTextOf(WindowKeyAction::OpenGuide), "F1");
  // An action without a key of its own, such as Connect, gets an empty text, so a menu shows no
  // shortcut for it.
  EXPECT_EQ(ShortcutTextOf(WindowKeyAction::Connect), "");
}

TEST(WindowTitle, CaptionAndTheProjectsVersion) {
  // The title is the main dialog template's caption, one space, then the version macro the test
  // build defines.
  EXPECT_EQ(MainWindowTitle(), std::string(kMainTemplate.caption) + " " + ZENTREL_TEST_PROJECT_VERSION);
}

}  // namespace
}  // namespace zentrel
