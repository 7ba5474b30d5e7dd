#pragma once
// The system's open and save dialogs as every Win32 window asks them: room for long paths, the
// documents folder unless another is given, and a save that asks before replacing a file.
#include <windows.h>

#include <initializer_list>
#include <string>
#include <utility>

namespace zentrel::win32 {

enum class FileDialog { Open, Save };

struct FileDialogRequest {
  FileDialog kind = FileDialog::Save;
  std::wstring filter;                       // pairs "label\0pattern\0", ended by one more \0
  std::wstring proposedName;
  std::wstring startFolder;                  // the documents folder when empty
  const wchar_t* title = nullptr;            // the system's own title when null
  const wchar_t* defaultExtension = nullptr; // added to a typed name without one; none when null
};

struct FileDialogAnswer {
  std::wstring path;   // empty when cancelled
  int typeIndex = 0;   // the file type chosen in the filter, 0 for the first
};

inline FileDialogRequest SaveDialog(std::wstring filter, std::wstring proposedName) {
  FileDialogRequest request;
  request.filter = std::move(filter);
  request.proposedName = std::move(proposedName);
  return request;
}
inline FileDialogRequest OpenDialog(std::wstring filter, std::wstring startFolder = {}) {
  FileDialogRequest request;
  request.kind = FileDialog::Open;
  request.filter = std::move(filter);
  request.startFolder = std::move(startFolder);
  return request;
}

FileDialogAnswer AskFileName(HWND owner, const FileDialogRequest& request);

// A filter from its parts: name, pattern, name, pattern...
std::wstring FileFilter(std::initializer_list<const wchar_t*> parts);

}  // namespace zentrel::win32
