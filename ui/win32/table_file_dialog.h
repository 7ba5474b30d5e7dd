#pragma once
// The save dialog of a calibration table: the file types of TableFileTypes(), the type chosen by
// the filter in use.
#include <windows.h>

#include <string>

namespace zentrel::win32 {

// The chosen path (empty when cancelled) and the index of the chosen type.
std::wstring AskTableFileName(HWND owner, const std::string& proposedName, size_t& typeIndex);

}  // namespace zentrel::win32
