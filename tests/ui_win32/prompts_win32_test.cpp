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

}  // namespace
}  // namespace zentrel::win32::test
