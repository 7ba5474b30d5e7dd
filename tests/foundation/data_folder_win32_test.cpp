// Where the folders are on Windows when nothing overrides them, and the portable installation.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "foundation/data_folder.h"
#include "foundation/wide_text.h"
#include "tests/foundation/data_folder_fixture.h"

namespace zentrel {
namespace {

using testing::DataFolderTest;
using testing::ScopedEnv;

std::string ExecutableFolder() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring text(path, n);
  return Utf8FromWide(text.substr(0, text.find_last_of(L"\\/") + 1));
}

TEST_F(DataFolderTest, ApplicationDataFolders) {
  ScopedEnv roaming("APPDATA", "C:\\Users\\техник\\AppData\\Roaming");
  ScopedEnv local("LOCALAPPDATA", "C:\\Users\\техник\\AppData\\Local");
  EXPECT_EQ(SettingsFolder(), "C:\\Users\\техник\\AppData\\Roaming\\ZentrelTool\\");
  EXPECT_EQ(StateFolder(), "C:\\Users\\техник\\AppData\\Local\\ZentrelTool\\");
}

TEST_F(DataFolderTest, SettingsFileBesideTheProgramMakesItPortable) {
  ScopedEnv roaming("APPDATA", "C:\\elsewhere");
  const std::string folder = ExecutableFolder();
  const std::wstring marker = WideFromUtf8(folder + "zentrel_tool_setup.ini");
  { std::ofstream(marker.c_str()) << "\r\n"; }
  const std::string settings = SettingsFolder();
  const std::string state = StateFolder();
  DeleteFileW(marker.c_str());
  EXPECT_EQ(settings, folder);
  EXPECT_EQ(state, folder);
  EXPECT_EQ(SettingsFolder(), "C:\\elsewhere\\ZentrelTool\\");  // the marker gone, so is the mode
}

}  // namespace
}  // namespace zentrel
