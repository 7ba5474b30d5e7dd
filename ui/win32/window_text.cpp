/*
 * Reads and writes window texts and list-view cells, converting between UTF-16 and UTF-8 at the
 * call; setting a text skips windows that already show it.
 */
#include "ui/win32/window_text.h"

#include <commctrl.h>

#include <iterator>

#include "foundation/wide_text.h"

namespace zentrel::win32 {

std::wstring WindowTextW(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(window, text.data(), length + 1);
  // The length may overstate, so the string is cut to what was copied; when the window is empty or
  // the call fails, it is cut to nothing.
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

std::string WindowTextUtf8(HWND window) { return Utf8FromWide(WindowTextW(window)); }

void SetWindowTextIfChanged(HWND window, const std::wstring& text) {
  if (window && WindowTextW(window) != text) SetWindowTextW(window, text.c_str());
}

void SetWindowTextUtf8(HWND window, const std::string& text) { SetWindowTextIfChanged(window, WideFromUtf8(text)); }

std::string ListViewCellUtf8(HWND list, int row, int column) {
  // A cell longer than 511 characters comes back cut to fit this buffer.
  wchar_t buffer[512] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = buffer;
  item.cchTextMax = static_cast<int>(std::size(buffer));
  SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return Utf8FromWide(buffer);
}

}  // namespace zentrel::win32
