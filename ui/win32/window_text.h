#pragma once
// Texts of Win32 windows as the rest of the program keeps them: UTF-8 in, UTF-8 out, wide only
// at the call. Setting a text that is already shown does nothing, so an edit keeps its caret
// and no change notification fires.
#include <windows.h>

#include <string>

namespace zentrel::win32 {

std::wstring WindowTextW(HWND window);
std::string WindowTextUtf8(HWND window);
void SetWindowTextUtf8(HWND window, const std::string& text);
void SetWindowTextIfChanged(HWND window, const std::wstring& text);
// One cell of a list view in report mode.
std::string ListViewCellUtf8(HWND list, int row, int column);

}  // namespace zentrel::win32
