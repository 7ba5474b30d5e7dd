/*
 * Builds each dialog template into a real window and checks it against the template. The first
 * test compares the dialog class, caption, the number, order, ids, pixel rectangles, classes and
 * texts of the controls. The second checks the keyboard styles each kind of control gets: radio
 * groups, the default button, edit styles and Tab stops. The last types into a digits-only entry.
 * PlainDialog adds nothing to TemplateDialog, so each window is only what the builder makes from
 * its template.
 */
#include "ui/win32/dialog_builder.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <string>
#include <vector>

#include "foundation/wide_text.h"
#include "tests/ui_win32/window_fixture.h"
#include "ui/win32/template_dialog.h"

namespace zentrel::win32::test {
namespace {

// A TemplateDialog with only its constructors, so the window holds just what the template
// describes.
class PlainDialog : public TemplateDialog {
public:
  using TemplateDialog::TemplateDialog;
};

// The templates both of the first two tests walk; those marked child are created under the
// fixture's parent_ window, the others as top-level windows.
const DialogTemplate* const kAllTemplates[] = {&kMainTemplate, &kMainParamTemplate, &kDuParamTemplate, &kRawTemplate,
                                               &kTarTemplate,  &kPwdTemplate,       &kLogReqTemplate,  &kSetupTemplate};

// The class name in upper case, so comparisons ignore case; the zeroed 64-wide buffer keeps the
// name terminated and cuts longer names.
std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  std::wstring s(name);
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towupper(c));
  return s;
}

// The same upper-casing for the expected class names, so both sides of the comparison match in
// case.
std::wstring Upper(const wchar_t* text) {
  std::wstring s(text);
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towupper(c));
  return s;
}

// The dialog's children in creation order, which is the template's order.
std::vector<HWND> Children(HWND dialog) {
  std::vector<HWND> out;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
  return out;
}

using DialogBuilderTest = WindowTest;

TEST_F(DialogBuilderTest, EveryControlIsMadeAsTheTemplateSays) {
  for (const DialogTemplate* tpl : kAllTemplates) {
    SCOPED_TRACE(testing::Message() << "template " << tpl->id);
    PlainDialog dialog(*tpl);
    // A child template needs a parent window to be created in, a top-level one takes none.
    HWND hwnd = dialog.Create(tpl->child ? parent_ : nullptr);
    ASSERT_NE(hwnd, nullptr);
    // "#32770" is the system's dialog class: the builder makes a standard dialog, not a window
    // class of its own.
    EXPECT_EQ(ClassOf(hwnd), L"#32770");
    if (tpl->caption) { EXPECT_EQ(WindowTextW(hwnd), WideFromUtf8(tpl->caption)); }
    const std::vector<HWND> children = Children(hwnd);
    // Equal counts are asserted before indexing, so controls[i] stays in range for every child.
    ASSERT_EQ(children.size(), tpl->controls.size());
    for (size_t i = 0; i < children.size(); ++i) {
      const CtlTemplate& c = tpl->controls[i];
      SCOPED_TRACE(testing::Message() << "control " << i << " id " << c.id);
      HWND control = children[i];
      // A control with kStaticId is expected back with the id 0xFFFF, the static id the dialog
      // manager reports.
      EXPECT_EQ(GetDlgCtrlID(control), c.id == kStaticId ? 0xFFFF : c.id);
      // The dialog manager converts the position and the size each on its own.
      RECT expected{c.x, c.y, c.cx, c.cy};
      // The rectangle holds the width and height in right and bottom, so MapDialogRect scales them
      // as lengths; adding left and top afterwards turns them into edges, e.g. left 15 and width
      // 75 pixels give right 90.
      MapDialogRect(hwnd, &expected);
      expected.right += expected.left;
      expected.bottom += expected.top;
      const RECT actual = ClientRectOf(control);
      EXPECT_EQ(actual.left, expected.left);
      EXPECT_EQ(actual.top, expected.top);
      EXPECT_EQ(actual.right, expected.right);
      EXPECT_EQ(actual.bottom, expected.bottom);
      // Custom controls register their own classes and set their own texts, so class and text are
      // only compared for the built-in kinds.
      if (c.kind != CtlKind::Custom) {
        EXPECT_EQ(ClassOf(control), Upper(StyleOfControl(c.kind, false).className));
        EXPECT_EQ(WindowTextW(control), WideFromUtf8(c.text));
      }
    }
  }
}

TEST_F(DialogBuilderTest, KeyboardStylesFollowTheKindOfControl) {
  for (const DialogTemplate* tpl : kAllTemplates) {
    SCOPED_TRACE(testing::Message() << "template " << tpl->id);
    PlainDialog dialog(*tpl);
    HWND hwnd = dialog.Create(tpl->child ? parent_ : nullptr);
    ASSERT_NE(hwnd, nullptr);
    const std::vector<HWND> children = Children(hwnd);
    ASSERT_EQ(children.size(), tpl->controls.size());
    // Whether the previous control was a radio button, so the first non-radio control after a
    // group is checked for WS_GROUP.
    bool afterRadio = false;
    for (size_t i = 0; i < children.size(); ++i) {
      const CtlKind kind = tpl->controls[i].kind;
      SCOPED_TRACE(testing::Message() << "control " << i);
      HWND control = children[i];
      const bool radio = kind == CtlKind::RadioFirst || kind == CtlKind::Radio;
      // Arrow keys move within a radio group only; the control after it starts the next group.
      if (kind == CtlKind::RadioFirst || (afterRadio && !radio)) { EXPECT_TRUE(HasStyle(control, WS_GROUP)); }
      if (kind == CtlKind::Radio) { EXPECT_FALSE(HasStyle(control, WS_GROUP)); }
      afterRadio = radio;
      // WM_GETDLGCODE returns what the control asks of the dialog manager; DLGC_DEFPUSHBUTTON
      // marks the default button that Enter presses.
      const LONG_PTR code = SendMessageW(control, WM_GETDLGCODE, 0, 0);
      // Enter presses nothing in the main window and its pages; a small dialog's OK is its default.
      if (tpl->sizable || tpl->child) {
        EXPECT_FALSE(code & DLGC_DEFPUSHBUTTON);
      } else if (kind == CtlKind::DefaultButton) {
        EXPECT_TRUE(code & DLGC_DEFPUSHBUTTON);
      }
      if (kind == CtlKind::EditPassword) { EXPECT_TRUE(HasStyle(control, ES_PASSWORD)); }
      if (kind == CtlKind::Edit) { EXPECT_FALSE(HasStyle(control, ES_PASSWORD)); }
      if (kind == CtlKind::EditDigits) { EXPECT_TRUE(HasStyle(control, ES_NUMBER)); }
      if (kind == CtlKind::EditReadOnlyCentre) { EXPECT_TRUE(HasStyle(control, ES_READONLY | ES_CENTER)); }
      // Only these kinds are Tab stops; a plain radio button is not, its group being reached
      // through its first button.
      const bool reachedByTab = kind == CtlKind::Edit || kind == CtlKind::EditPassword || kind == CtlKind::EditDigits ||
                                kind == CtlKind::PushButton || kind == CtlKind::DefaultButton ||
                                kind == CtlKind::MenuButton || kind == CtlKind::RadioFirst || kind == CtlKind::CheckBox;
      if (kind != CtlKind::Custom) { EXPECT_EQ(HasStyle(control, WS_TABSTOP), reachedByTab); }
    }
  }
}

TEST_F(DialogBuilderTest, DigitEntriesRefuseLetters) {
  PlainDialog dialog(kLogReqTemplate);
  HWND hwnd = dialog.Create(nullptr);
  ASSERT_NE(hwnd, nullptr);
  HWND count = GetDlgItem(hwnd, 1250);
  // Each character arrives as WM_CHAR, as typing sends it; the entry keeps the digits and drops
  // the 'x', leaving "42".
  for (wchar_t c : std::wstring(L"4x2")) SendMessageW(count, WM_CHAR, c, 0);
  EXPECT_EQ(WindowTextW(count), L"42");
}

}  // namespace
}  // namespace zentrel::win32::test
