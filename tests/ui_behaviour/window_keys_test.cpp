#include "ui/behaviour/window_keys.h"

#include <gtest/gtest.h>

#include "ui/behaviour/dialog_templates.h"
#include "ui/behaviour/window_title.h"

namespace zentrel {
namespace {

TEST(WindowKeys, EnterIsSwallowedF1OpensTheGuideCtrlOOpensALogCtrlTASession) {
  const struct {
    const char* name;
    uint32_t key;
    bool ctrl, shift;
    WindowKeyAction action;
  } cases[] = {
      {"Enter", kVkReturn, false, false, WindowKeyAction::Swallow},
      {"Ctrl+Enter", kVkReturn, true, false, WindowKeyAction::Swallow},
      {"F1", kVkF1, false, false, WindowKeyAction::OpenGuide},
      {"Shift+F1", kVkF1, false, true, WindowKeyAction::OpenGuide},
      {"Ctrl+O", 'O', true, false, WindowKeyAction::OpenLog},
      {"O", 'O', false, false, WindowKeyAction::None},
      {"Ctrl+Shift+O", 'O', true, true, WindowKeyAction::None},
      {"F2", kVkF1 + 1, false, false, WindowKeyAction::None},
      {"Ctrl+P", 'P', true, false, WindowKeyAction::None},
      {"Ctrl+T", 'T', true, false, WindowKeyAction::OpenTankSession},
      {"T", 'T', false, false, WindowKeyAction::None},
      {"Ctrl+Shift+T", 'T', true, true, WindowKeyAction::None},
  };
  for (const auto& c : cases) EXPECT_EQ(MainWindowKeyAction(c.key, c.ctrl, c.shift), c.action) << c.name;
}

// The shortcuts a renderer puts on its menu items are the keys the rule answers to.
TEST(WindowKeys, EachMenuShortcutRunsItsAction) {
  ASSERT_EQ(MainWindowShortcuts().size(), 3u);
  for (const WindowShortcut& s : MainWindowShortcuts())
    EXPECT_EQ(MainWindowKeyAction(s.virtualKey, s.ctrl, false), s.action) << s.virtualKey;
}

TEST(WindowTitle, CaptionAndTheProjectsVersion) {
  EXPECT_EQ(MainWindowTitle(), std::string(kMainTemplate.caption) + " " + ZENTREL_TEST_PROJECT_VERSION);
}

}  // namespace
}  // namespace zentrel
