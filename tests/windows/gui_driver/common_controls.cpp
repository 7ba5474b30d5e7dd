#include "tests/windows/gui_driver/common_controls.h"

#include <commctrl.h>

#include "foundation/wide_text.h"
#include "tests/windows/gui_driver/remote_memory.h"

namespace gui_driver {

namespace {

constexpr int kTextChars = 512;

LRESULT SendWithTimeout(HWND window, UINT message, WPARAM w, LPARAM l) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(window, message, w, l, SMTO_ABORTIFHUNG, 5000, &result)) return -1;
  return static_cast<LRESULT>(result);
}

// The structure goes first in the buffer, its text right behind it.
template <typename Item>
std::string ReadItemText(HANDLE process, HWND control, UINT message, WPARAM index, Item item) {
  RemoteBuffer buffer(process, sizeof(Item) + kTextChars * sizeof(wchar_t));
  if (!buffer.Valid()) return {};
  item.pszText = reinterpret_cast<LPWSTR>(buffer.At(sizeof(Item)));
  item.cchTextMax = kTextChars;
  const wchar_t empty = 0;
  if (!buffer.Write(0, &item, sizeof item) || !buffer.Write(sizeof(Item), &empty, sizeof empty)) return {};
  SendWithTimeout(control, message, index, buffer.At());
  std::wstring text(kTextChars, L'\0');
  if (!buffer.Read(sizeof(Item), text.data(), text.size() * sizeof(wchar_t))) return {};
  text.resize(wcsnlen(text.c_str(), text.size()));
  return zentrel::Utf8FromWide(text);
}

}  // namespace

int ListRowCount(HWND list) { return static_cast<int>(SendWithTimeout(list, LVM_GETITEMCOUNT, 0, 0)); }

int ListColumnCount(HWND list) {
  HWND header = reinterpret_cast<HWND>(SendWithTimeout(list, LVM_GETHEADER, 0, 0));
  return header ? static_cast<int>(SendWithTimeout(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

std::string ListCell(HANDLE process, HWND list, int row, int column) {
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.iSubItem = column;
  return ReadItemText(process, list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), item);
}

std::vector<std::string> TabTitles(HANDLE process, HWND tab) {
  std::vector<std::string> titles;
  const int count = static_cast<int>(SendWithTimeout(tab, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    titles.push_back(ReadItemText(process, tab, TCM_GETITEMW, static_cast<WPARAM>(i), item));
  }
  return titles;
}

int SelectedTab(HWND tab) { return static_cast<int>(SendWithTimeout(tab, TCM_GETCURSEL, 0, 0)); }

RECT TabRect(HANDLE process, HWND tab, int index) {
  RECT r{};
  RemoteBuffer buffer(process, sizeof r);
  if (buffer.Valid() && SendWithTimeout(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), buffer.At()) > 0)
    buffer.Read(0, &r, sizeof r);
  return r;
}

void SelectTab(HWND tab, int index) { SendWithTimeout(tab, TCM_SETCURFOCUS, static_cast<WPARAM>(index), 0); }

}  // namespace gui_driver
