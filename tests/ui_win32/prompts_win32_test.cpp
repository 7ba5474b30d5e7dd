#include "ui/win32/prompts.h"

#include <gtest/gtest.h>

#include "tests/ui_win32/window_fixture.h"

namespace zentrel::win32::test {
namespace {

TEST(MessageBoxText, LinesEndWithCrLf) {
  struct Case {
    const char* in;
    const wchar_t* out;
  } cases[] = {
      {"Пароль изменен!", L"Пароль изменен!"},
      {"a\rb", L"a\r\nb"},
      {"a\r\nb", L"a\r\nb"},
      {"a\nb\r", L"a\r\nb\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageBoxText(c.in), c.out) << c.in;
}

using PromptsTest = WindowTest;

// A result message waits for the notice being handled to end: it is shown from the owner's
// queue, not while the caller is still at work.
TEST_F(PromptsTest, ResultMessagesArePostedNotShownAtOnce) {
  Prompts prompts;
  prompts.SetOwner(parent_);
  prompts.Inform("Пароль изменен!");
  prompts.Inform("Пароль НЕ изменен!");
  EXPECT_EQ(prompts.Waiting(), 2u);
  MSG msg;
  int posted = 0;
  while (PeekMessageW(&msg, parent_, Prompts::kShowMessage, Prompts::kShowMessage, PM_REMOVE)) ++posted;
  EXPECT_EQ(posted, 2);
}

// Answers the question box from a timer, as a user would, noting what its buttons say.
struct BoxAnswer {
  static inline int button = IDCANCEL;
  static inline std::wstring cancelText, text;
  static void CALLBACK Press(HWND, UINT, UINT_PTR id, DWORD) {
    HWND box = FindWindowW(L"#32770", L"parent");
    if (!box) return;
    KillTimer(nullptr, id);
    cancelText = WindowTextW(GetDlgItem(box, IDCANCEL));
    text = WindowTextW(GetDlgItem(box, 0xFFFF));
    PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(button), 0);
  }
};

TEST_F(PromptsTest, QuestionsAreAnsweredWithRussianButtons) {
  Prompts prompts;
  prompts.SetOwner(parent_);  // the box takes its caption from its owner
  for (int button : {IDCANCEL, IDOK}) {
    BoxAnswer::button = button;
    SetTimer(nullptr, 0, 50, BoxAnswer::Press);
    EXPECT_EQ(prompts.Ask("Разорвать соединение с датчиком?"), button == IDOK);
    EXPECT_EQ(BoxAnswer::cancelText, L"Отмена");
    EXPECT_EQ(BoxAnswer::text, L"Разорвать соединение с датчиком?");
  }
}

}  // namespace
}  // namespace zentrel::win32::test
