#include "ui/win32/report_list.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "foundation/wide_text.h"
#include "ui/win32/window_text.h"

namespace zentrel::win32 {

void ReportList::Attach(HWND list, const ListColumns& columns) {
  list_ = list;
  columns_ = &columns;
  ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER);
  for (int i = 0; i < static_cast<int>(columns.titles.size()); ++i) {
    std::wstring title = WideFromUtf8(columns.titles[i]);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.pszText = title.data();
    column.iSubItem = i;
    SendMessageW(list_, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
  }
  FitColumns();
}

void ReportList::FitColumns() {
  if (!list_) return;
  RECT client{};
  GetClientRect(list_, &client);
  // The client area leaves the bar out once it shows; the rule counts the bar's place in.
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  const bool barShown = (GetWindowLongW(list_, GWL_STYLE) & WS_VSCROLL) != 0;
  const std::vector<int> widths =
      ReportListColumnWidths(client.right + (barShown ? bar : 0), bar, columns_->weights, FirstColumnTextWidth());
  for (int i = 0; i < static_cast<int>(widths.size()); ++i) ListView_SetColumnWidth(list_, i, widths[i]);
}

int ReportList::FirstColumnTextWidth() const {
  // Its title, and its cells; a list not filled yet still keeps room for two digits.
  int widest = TextWidth(WideFromUtf8(columns_->titles[0]));
  widest = std::max(widest, TextWidth(L"50"));
  for (int row = 0; row < Rows(); ++row) widest = std::max(widest, TextWidth(WideFromUtf8(Cell(row, 0))));
  // The list view's own space either side of a cell's text.
  return widest + 4 * GetSystemMetrics(SM_CXEDGE) + 4;
}

int ReportList::TextWidth(const std::wstring& text) const {
  return static_cast<int>(SendMessageW(list_, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text.c_str())));
}

int ReportList::Rows() const { return list_ ? ListView_GetItemCount(list_) : 0; }

std::string ReportList::Cell(int row, int column) const { return ListViewCellUtf8(list_, row, column); }

void ReportList::SetCell(int row, int column, const std::string& text) {
  if (Cell(row, column) == text) return;
  std::wstring wide = WideFromUtf8(text);
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = wide.data();
  SendMessageW(list_, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void ReportList::Show(const ListContent& content) {
  if (!list_) return;
  if (ListNeedsRebuild(content.validCount, static_cast<size_t>(Rows()))) ListView_DeleteAllItems(list_);
  SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
  int row = 0;
  for (const ListRow& r : content.rows) {
    if (row >= Rows()) {
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.iItem = row;
      item.pszText = const_cast<wchar_t*>(L"");
      SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    for (int column = 0; column < static_cast<int>(r.cells.size()); ++column) SetCell(row, column, r.cells[column]);
    ++row;
  }
  FitColumns();  // the first column's widest cell may have changed
  SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list_, nullptr, FALSE);
}

}  // namespace zentrel::win32
