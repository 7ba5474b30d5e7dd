/*
 * Checks how GuidePath finds the guide's index.html from the program's folder. Each test builds a
 * bin and share/doc/zentrel-tool/guide tree under the temporary folder and creates the files it
 * needs. With no file the result is empty, with only the installed one that one is found, and with
 * both the copy under bin wins.
 */
#include "ui/win32/guide.h"

#include <gtest/gtest.h>

#include <string>

namespace zentrel::win32::test {
namespace {

// A folder tree under the temporary folder, removed afterwards.
class GuideTree : public testing::Test {
protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // The process id in the folder name keeps test processes running at once apart.
    root_ = std::wstring(temp) + L"zentrel-guide-" + std::to_wstring(GetCurrentProcessId());
    for (const wchar_t* dir : {L"", L"\\bin", L"\\share", L"\\share\\doc", L"\\share\\doc\\zentrel-tool",
                               L"\\share\\doc\\zentrel-tool\\guide", L"\\bin\\guide"})
      CreateDirectoryW((root_ + dir).c_str(), nullptr);
  }
  void TearDown() override {
    // Files go first and folders deepest first, since RemoveDirectoryW removes only empty folders.
    for (const wchar_t* file : {L"\\bin\\guide\\index.html", L"\\share\\doc\\zentrel-tool\\guide\\index.html"})
      DeleteFileW((root_ + file).c_str());
    for (const wchar_t* dir : {L"\\bin\\guide", L"\\share\\doc\\zentrel-tool\\guide", L"\\share\\doc\\zentrel-tool",
                               L"\\share\\doc", L"\\share", L"\\bin", L""})
      RemoveDirectoryW((root_ + dir).c_str());
  }
  void Touch(const wchar_t* relative) {
    // CREATE_ALWAYS makes an empty file, or empties one already there.
    HANDLE h = CreateFileW((root_ + relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
  }
  std::wstring root_;
};

TEST_F(GuideTree, NoneWhenNoPlaceHasIt) { EXPECT_EQ(GuidePath(root_ + L"\\bin"), L""); }

TEST_F(GuideTree, TheInstalledTreeIsFound) {
  Touch(L"\\share\\doc\\zentrel-tool\\guide\\index.html");
  EXPECT_EQ(GuidePath(root_ + L"\\bin"), root_ + L"\\share\\doc\\zentrel-tool\\guide\\index.html");
}

TEST_F(GuideTree, TheCopyBesideTheProgramComesFirst) {
  Touch(L"\\share\\doc\\zentrel-tool\\guide\\index.html");
  Touch(L"\\bin\\guide\\index.html");
  EXPECT_EQ(GuidePath(root_ + L"\\bin"), root_ + L"\\bin\\guide\\index.html");
}

}  // namespace
}  // namespace zentrel::win32::test
