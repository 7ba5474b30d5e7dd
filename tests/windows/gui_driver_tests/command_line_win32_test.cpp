// The driver starts the program with paths that may hold spaces, quotes and trailing
// backslashes: each argument must reach the program as it was given.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "tests/windows/gui_driver/gui_process.h"

namespace gui_driver {
namespace {

// How the program's runtime splits its command line.
std::vector<std::wstring> SplitAsTheProgramDoes(const std::wstring& commandLine) {
  int count = 0;
  LPWSTR* parts = CommandLineToArgvW(commandLine.c_str(), &count);
  std::vector<std::wstring> args(parts, parts + count);
  LocalFree(parts);
  return args;
}

TEST(QuoteArgument, EveryArgumentComesBackAsGiven) {
  const std::wstring cases[] = {
      L"--demo",
      L"Z:\\tmp\\data",
      L"C:\\Program Files\\ZentrelTool\\data",
      L"C:\\folder with space\\",  // a trailing backslash before the closing quote
      L"say \"hi\"",
      L"a\\\"b",  // a backslash right before a quote
      L"tab\there",
      L"\\\\server\\share\\",
      L"Данные техника",
  };
  for (const std::wstring& arg : cases) {
    SCOPED_TRACE(std::string(arg.begin(), arg.end()));
    const std::vector<std::wstring> split = SplitAsTheProgramDoes(L"program.exe " + QuoteArgument(arg) + L" next");
    ASSERT_EQ(split.size(), 3u);
    EXPECT_EQ(split[1], arg);
    EXPECT_EQ(split[2], L"next");
  }
}

TEST(QuoteArgument, AnEmptyArgumentStaysAnArgument) {
  const std::vector<std::wstring> split = SplitAsTheProgramDoes(L"program.exe " + QuoteArgument(L"") + L" next");
  ASSERT_EQ(split.size(), 3u);
  EXPECT_EQ(split[1], L"");
}

}  // namespace
}  // namespace gui_driver
