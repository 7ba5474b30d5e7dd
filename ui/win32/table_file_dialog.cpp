#include "ui/win32/table_file_dialog.h"

#include <commdlg.h>

#include <algorithm>

#include "foundation/wide_text.h"
#include "ui/behaviour/tank_window_rules.h"
#include "ui/win32/prompts.h"

namespace zentrel::win32 {

std::wstring AskTableFileName(HWND owner, const std::string& proposedName, size_t& typeIndex) {
  // "label\0*.ext\0" per type, ending with one more \0.
  std::wstring filter;
  for (const TableFileType& type : TableFileTypes()) {
    filter += WideFromUtf8(type.label);
    filter += L'\0';
    filter += L"*." + WideFromUtf8(type.extension);
    filter += L'\0';
  }
  filter += L'\0';
  std::wstring name = WideFromUtf8(proposedName);
  // Room for long paths: a name that does not fit would make the dialog fail like a cancel.
  name.resize(std::max<size_t>(name.size(), 32768) + 1, L'\0');
  const std::wstring folder = DocumentsFolder();
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = name.data();
  ofn.nMaxFile = static_cast<DWORD>(name.size());
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  ofn.lpstrDefExt = L"csv";
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
  ofn.nFilterIndex = 1;
  if (!GetSaveFileNameW(&ofn)) return {};
  typeIndex = ofn.nFilterIndex > 0 ? ofn.nFilterIndex - 1 : 0;
  return name.c_str();
}

}  // namespace zentrel::win32
