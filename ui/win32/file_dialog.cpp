#include "ui/win32/file_dialog.h"

#include <commdlg.h>

#include <algorithm>

#include "ui/win32/prompts.h"

namespace zentrel::win32 {

namespace {

// A name longer than the buffer would make the dialog fail as if cancelled.
constexpr size_t kLongestPath = 32767;

}  // namespace

FileDialogAnswer AskFileName(HWND owner, const FileDialogRequest& request) {
  std::wstring name = request.proposedName;
  name.resize(std::max(name.size(), kLongestPath) + 1, L'\0');
  const std::wstring folder = request.startFolder.empty() ? DocumentsFolder() : request.startFolder;
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = request.filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name.data();
  ofn.nMaxFile = static_cast<DWORD>(name.size());
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  ofn.lpstrTitle = request.title;
  ofn.lpstrDefExt = request.defaultExtension;
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
  FileDialogAnswer answer;
  if (request.kind == FileDialog::Save) {
    ofn.Flags |= OFN_OVERWRITEPROMPT;
    if (!GetSaveFileNameW(&ofn)) return answer;
  } else {
    ofn.Flags |= OFN_FILEMUSTEXIST;
    if (!GetOpenFileNameW(&ofn)) return answer;
  }
  answer.path = name.c_str();
  answer.typeIndex = ofn.nFilterIndex > 0 ? static_cast<int>(ofn.nFilterIndex) - 1 : 0;
  return answer;
}

std::wstring FileFilter(std::initializer_list<const wchar_t*> parts) {
  std::wstring filter;
  for (const wchar_t* part : parts) filter.append(part).push_back(L'\0');
  filter.push_back(L'\0');
  return filter;
}

}  // namespace zentrel::win32
