/*
 * Builds the save dialog's type filter from TableFileTypes() and passes back the chosen path
 * together with the index of the filter in use.
 */
#include "ui/win32/table_file_dialog.h"

#include "foundation/wide_text.h"
#include "ui/behaviour/tank_window_rules.h"
#include "ui/win32/file_dialog.h"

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
  // The extra terminator ends the list: one type gives label, NUL, *.csv, NUL, NUL.
  filter += L'\0';
  FileDialogRequest request = SaveDialog(filter, WideFromUtf8(proposedName));
  request.defaultExtension = L"csv";
  const FileDialogAnswer answer = AskFileName(owner, request);
  typeIndex = static_cast<size_t>(answer.typeIndex);
  return answer.path;
}

}  // namespace zentrel::win32
