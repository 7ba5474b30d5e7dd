#include "ui/win32/wrapped_list.h"

#include <algorithm>

#include "foundation/wide_text.h"

namespace zentrel::win32 {
namespace {

constexpr int kPad = 2;
// A list box keeps a row's height in a byte.
constexpr int kHighestRow = 255;

// The room a row's text has: the list's inside less the padding, and the scroll bar's place
// kept whether it shows or not, so heights do not change when it appears.
RECT TextRoom(HWND list) {
  RECT client{};
  GetClientRect(list, &client);
  // The client area leaves the bar out only while it shows (the style bit says whether it does).
  const bool barShown = (GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL) != 0;
  RECT room{kPad, kPad, client.right - kPad - (barShown ? 0 : GetSystemMetrics(SM_CXVSCROLL)), kPad};
  room.right = std::max(room.right, room.left + 1);
  return room;
}

std::wstring RowText(HWND list, int row) {
  const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
  if (length == LB_ERR || length <= 0) return {};
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}

}  // namespace

int WrappedRowHeight(HWND list, const std::wstring& text) {
  RECT r = TextRoom(list);
  HDC dc = GetDC(list);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(list, dc);
  const int lines = std::max<int>(r.bottom - r.top, tm.tmHeight);
  return std::min(lines + 2 * kPad, kHighestRow);
}

void FillWrappedList(HWND list, const std::vector<std::string>& rows) {
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (const std::string& row : rows)
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromUtf8(row).c_str()));
  if (!rows.empty()) SendMessageW(list, LB_SETTOPINDEX, rows.size() - 1, 0);
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

void MeasureWrappedRow(HWND list, MEASUREITEMSTRUCT& item) {
  // The row's text is in the list already when it is measured.
  const std::wstring text = RowText(list, static_cast<int>(item.itemID));
  item.itemHeight = static_cast<UINT>(WrappedRowHeight(list, text));
}

void DrawWrappedRow(const DRAWITEMSTRUCT& item) {
  if (item.itemID == static_cast<UINT>(-1)) return;
  HDC dc = item.hDC;
  FillRect(dc, &item.rcItem, GetSysColorBrush(COLOR_WINDOW));
  const std::wstring text = RowText(item.hwndItem, static_cast<int>(item.itemID));
  RECT r = item.rcItem;
  InflateRect(&r, -kPad, -kPad);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(IsWindowEnabled(item.hwndItem) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_WORDBREAK | DT_NOPREFIX);
  // A faint line between findings: each is a sentence of its own.
  if (item.itemID > 0) {
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, item.rcItem.left, item.rcItem.top, nullptr);
    LineTo(dc, item.rcItem.right, item.rcItem.top);
    SelectObject(dc, old);
    DeleteObject(pen);
  }
}

void RefitWrappedRows(HWND list) {
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT row = 0; row < count; ++row) {
    const int height = WrappedRowHeight(list, RowText(list, static_cast<int>(row)));
    SendMessageW(list, LB_SETITEMHEIGHT, static_cast<WPARAM>(row), height);
  }
  InvalidateRect(list, nullptr, TRUE);
}

}  // namespace zentrel::win32
