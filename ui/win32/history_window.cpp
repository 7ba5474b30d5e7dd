#include "ui/win32/history_window.h"

#include <commctrl.h>

#include <algorithm>

#include "foundation/wide_text.h"
#include "sensor_control/settings.h"
#include "sensor_history/history_hook.h"
#include "sensor_history/history_store.h"
#include "ui/behaviour/list_rules.h"
#include "ui/win32/control_state.h"
#include "ui/win32/file_dialog.h"
#include "ui/win32/window_text.h"

namespace zentrel::win32 {

namespace {

constexpr COLORREF kHighlight = RGB(255, 236, 150);
constexpr DWORD kListStyle = LVS_REPORT | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_TABSTOP | WS_BORDER;

// A JSON file to save or open, in the user's documents folder; the path (UTF-8), empty when
// cancelled. A save asks before replacing a file.
std::string AskJsonFileName(HWND owner, bool save, const std::string& proposed) {
  const std::wstring filter = FileFilter({L"Файлы JSON (*.json)", L"*.json", L"Все файлы (*.*)", L"*.*"});
  FileDialogRequest request = save ? SaveDialog(filter, WideFromUtf8(proposed)) : OpenDialog(filter);
  request.title = save ? L"Сохранить профиль" : L"Открыть профиль";
  if (save) request.defaultExtension = L"json";
  return Utf8FromWide(AskFileName(owner, request).path);
}

}  // namespace

// ---- list -----------------------------------------------------------------------------------

void WeightedList::Attach(HWND list, DWORD extendedStyle) {
  list_ = list;
  ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER | extendedStyle);
}

void WeightedList::SetColumns(const ColumnSet& columns) {
  if (!list_) return;
  while (columns_ > 0) ListView_DeleteColumn(list_, --columns_);
  for (int i = 0; i < static_cast<int>(columns.titles.size()); ++i) {
    std::wstring title = WideFromUtf8(columns.titles[static_cast<size_t>(i)]);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.pszText = title.data();
    column.iSubItem = i;
    SendMessageW(list_, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
  }
  columns_ = static_cast<int>(columns.titles.size());
  weights_ = columns.weights;
  givesWay_ = columns.givesWay;
  FitColumns();
}

void WeightedList::SetRows(const std::vector<std::vector<std::string>>& rows, const std::vector<bool>& highlighted) {
  if (!list_) return;
  highlighted_ = highlighted;
  SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
  ListView_DeleteAllItems(list_);
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    for (int c = 0; c < columns_ && c < static_cast<int>(rows[static_cast<size_t>(r)].size()); ++c) {
      std::wstring text = WideFromUtf8(rows[static_cast<size_t>(r)][static_cast<size_t>(c)]);
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.iItem = r;
      item.iSubItem = c;
      item.pszText = text.data();
      SendMessageW(list_, c == 0 ? LVM_INSERTITEMW : LVM_SETITEMTEXTW, static_cast<WPARAM>(r),
                   reinterpret_cast<LPARAM>(&item));
    }
  }
  SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
  FitColumns();  // the first column keeps its widest text whole
  InvalidateRect(list_, nullptr, TRUE);
}

void WeightedList::FitColumns() {
  if (!list_) return;
  RECT client{};
  GetClientRect(list_, &client);
  const bool barShown = (GetWindowLongW(list_, GWL_STYLE) & WS_VSCROLL) != 0;
  const int usable = client.right - (barShown ? 0 : GetSystemMetrics(SM_CXVSCROLL));
  // Each column's widest text, its title included. A list view's cell keeps about 6 px either
  // side of its text, a header item a little more; a check box takes its own room.
  const bool boxes = (ListView_GetExtendedListViewStyle(list_) & LVS_EX_CHECKBOXES) != 0;
  std::vector<int> texts(static_cast<size_t>(columns_), 0);
  const int rows = ListView_GetItemCount(list_);
  for (int c = 0; c < columns_; ++c) {
    wchar_t text[512] = {};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT;
    column.pszText = text;
    column.cchTextMax = 512;
    if (ListView_GetColumn(list_, c, &column)) texts[static_cast<size_t>(c)] = ListView_GetStringWidth(list_, text) + 16;
    for (int r = 0; r < rows; ++r) {
      ListView_GetItemText(list_, r, c, text, 512);
      const int box = c == 0 && boxes ? GetSystemMetrics(SM_CXSMICON) + 4 : 0;
      texts[static_cast<size_t>(c)] = std::max(texts[static_cast<size_t>(c)], ListView_GetStringWidth(list_, text) + 14 + box);
    }
  }
  // A list view cannot wrap: the column that gives way ends its long texts with an ellipsis
  // (a wider window shows them whole).
  const std::vector<int> widths = HistoryListColumnWidths(usable, weights_, texts, givesWay_);
  for (int i = 0; i < static_cast<int>(widths.size()); ++i) ListView_SetColumnWidth(list_, i, widths[static_cast<size_t>(i)]);
}

bool WeightedList::OnCustomDraw(NMLVCUSTOMDRAW& draw, LRESULT& result) const {
  if (draw.nmcd.hdr.hwndFrom != list_) return false;
  switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      result = CDRF_NOTIFYITEMDRAW;
      return true;
    case CDDS_ITEMPREPAINT: {
      const size_t row = static_cast<size_t>(draw.nmcd.dwItemSpec);
      if (row < highlighted_.size() && highlighted_[row]) draw.clrTextBk = kHighlight;
      result = CDRF_DODEFAULT;
      return true;
    }
    default:
      return false;
  }
}

int WeightedList::Rows() const { return list_ ? ListView_GetItemCount(list_) : 0; }

std::string WeightedList::Cell(int row, int column) const { return ListViewCellUtf8(list_, row, column); }

// ---- sizable frame --------------------------------------------------------------------------

void SizableFrame::Add(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  const DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)) | WS_THICKFRAME | WS_MAXIMIZEBOX;
  SetWindowLongW(window, GWL_STYLE, static_cast<LONG>(style));
  RECT outer = client;
  AdjustWindowRectEx(&outer, style, FALSE, static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)));
  initial_ = {outer.right - outer.left, outer.bottom - outer.top};
  // The client keeps its designed size inside the wider border.
  SetWindowPos(window, nullptr, 0, 0, initial_.cx, initial_.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void SizableFrame::OnGetMinMaxInfo(MINMAXINFO& info) const {
  if (initial_.cx == 0) return;
  const LayoutSize minimum = FixedFontMinimumSize(initial_.cx, initial_.cy);
  info.ptMinTrackSize = {minimum.width, minimum.height};
}

void SizableFrame::OnWindowPosChanging(HWND window, WINDOWPOS& pos) const {
  if (initial_.cx == 0 || (pos.flags & SWP_NOSIZE) || IsIconic(window)) return;
  const LayoutSize minimum = FixedFontMinimumSize(initial_.cx, initial_.cy);
  pos.cx = std::max(pos.cx, minimum.width);
  pos.cy = std::max(pos.cy, minimum.height);
}

// ---- history window -------------------------------------------------------------------------

HistoryWindow::HistoryWindow(ISensorBackend& sensor)
    : ResizableDialog(kHistoryTemplate, nullptr),
      controller_(sensor, AppSettings(), *this, history::HistoryFolder(), history::SystemUnixTime) {}

void HistoryWindow::Run(HWND owner, bool withProfile) {
  withProfile_ = withProfile;
  RunModal(owner);
}

CustomControl HistoryWindow::CustomControlOf(int id) const {
  if (id == kIdHistorySnapshots) return {WC_LISTVIEWW, kListStyle, WS_EX_CLIENTEDGE};
  if (id == kIdHistoryCompare) return {WC_LISTVIEWW, kListStyle | LVS_SINGLESEL, WS_EX_CLIENTEDGE};
  return {};
}

void HistoryWindow::OnInitDialog() {
  ResizableDialog::OnInitDialog();
  frame_.Add(Hwnd());
  prompts_.SetOwner(Hwnd());
  snapshots_.Attach(Item(kIdHistorySnapshots), 0);
  compare_.Attach(Item(kIdHistoryCompare), 0);
  snapshots_.SetColumns(SnapshotColumns());
  if (withProfile_) {
    if (!controller_.StartWithProfile()) {
      EndDialog(Hwnd(), IDCANCEL);
      return;
    }
  } else {
    controller_.Start();
  }
  started_ = true;
  SetFocus(snapshots_.Hwnd());
}

void HistoryWindow::OnLayoutChanged() {
  snapshots_.FitColumns();
  compare_.FitColumns();
}

void HistoryWindow::OnNotice(uint32_t bits) {
  if (started_) controller_.OnNotice(bits);
}

bool HistoryWindow::OnCommand(int id, int code, HWND) {
  if (code != BN_CLICKED) return false;
  switch (id) {
    case kIdHistoryRestore: controller_.OnRestore(); return true;
    case kIdHistorySaveProfile: controller_.OnSaveProfile(); return true;
    case kIdHistoryCompareProfile: controller_.OnCompareWithProfile(); return true;
    case kIdHistoryClose: controller_.OnCloseRequest(); return true;  // the button, Esc and the close box
    default: return false;
  }
}

INT_PTR HistoryWindow::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
  switch (msg) {
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->code == NM_CUSTOMDRAW) {
        LRESULT result = 0;
        if (compare_.OnCustomDraw(*reinterpret_cast<NMLVCUSTOMDRAW*>(lParam), result)) {
          handled = true;  // the dialog procedure hands the result on through DWLP_MSGRESULT
          return result;
        }
      }
      if (header->hwndFrom == snapshots_.Hwnd() && header->code == LVN_ITEMCHANGED) {
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
        if ((change->uChanged & LVIF_STATE) && ((change->uNewState ^ change->uOldState) & LVIS_SELECTED)) OnSelection();
      }
      return 0;
    }
    case WM_GETMINMAXINFO:
      frame_.OnGetMinMaxInfo(*reinterpret_cast<MINMAXINFO*>(lParam));
      handled = true;
      return 0;
    case WM_WINDOWPOSCHANGING:
      frame_.OnWindowPosChanging(Hwnd(), *reinterpret_cast<WINDOWPOS*>(lParam));
      return ResizableDialog::OnMessage(msg, wParam, lParam, handled);
    case Prompts::kShowMessage:
      prompts_.ShowNext();
      handled = true;
      return 0;
    default:
      return ResizableDialog::OnMessage(msg, wParam, lParam, handled);
  }
}

void HistoryWindow::OnSelection() {
  if (selecting_ || !started_) return;
  std::vector<int> rows;
  for (int row = ListView_GetNextItem(snapshots_.Hwnd(), -1, LVNI_SELECTED); row >= 0;
       row = ListView_GetNextItem(snapshots_.Hwnd(), row, LVNI_SELECTED))
    rows.push_back(row);
  controller_.OnSelectionChanged(rows);
}

void HistoryWindow::SetText(int id, const std::string& text) { SetWindowTextUtf8(Item(id), text); }

void HistoryWindow::SetEnabled(int id, bool enabled) { SetControlEnabled(Item(id), enabled); }

void HistoryWindow::ShowSnapshots(const std::vector<SnapshotRow>& rows) {
  std::vector<std::vector<std::string>> cells;
  for (const SnapshotRow& r : rows) cells.push_back({r.time, r.changed});
  selecting_ = true;
  snapshots_.SetRows(cells, {});
  selecting_ = false;
}

void HistoryWindow::SelectSnapshot(int row) {
  selecting_ = true;
  ListView_SetItemState(snapshots_.Hwnd(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  if (row >= 0) {
    ListView_SetItemState(snapshots_.Hwnd(), row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(snapshots_.Hwnd(), row, FALSE);
  }
  selecting_ = false;
}

void HistoryWindow::ShowComparison(const CompareContent& content) {
  compare_.SetColumns(CompareColumns(content));
  std::vector<std::vector<std::string>> cells;
  std::vector<bool> highlighted;
  for (const CompareRow& r : content.rows) {
    cells.push_back({r.name, r.description, r.left, r.right});
    highlighted.push_back(r.differs);
  }
  compare_.SetRows(cells, highlighted);
}

bool HistoryWindow::Ask(const std::string& question) { return prompts_.Ask(question); }

void HistoryWindow::Inform(const std::string& text) { prompts_.Inform(text); }

void HistoryWindow::InformDone(const std::string& text) { prompts_.InformDone(text); }

bool HistoryWindow::ChooseSettings(std::vector<SettingChoice>& choices) {
  return ProfileChoiceDialog(choices).Run(Hwnd());
}

std::string HistoryWindow::AskSaveFileName(const std::string& proposedName, std::string& shownPath) {
  shownPath = AskJsonFileName(Hwnd(), true, proposedName);
  return shownPath;
}

std::string HistoryWindow::AskOpenFileName(std::string& shownPath) {
  shownPath = AskJsonFileName(Hwnd(), false, {});
  return shownPath;
}

void HistoryWindow::CloseWindow() { EndDialog(Hwnd(), IDCANCEL); }

// ---- profile settings -----------------------------------------------------------------------

CustomControl ProfileChoiceDialog::CustomControlOf(int id) const {
  if (id == kIdProfileChoices) return {WC_LISTVIEWW, kListStyle | LVS_SINGLESEL, WS_EX_CLIENTEDGE};
  return {};
}

void ProfileChoiceDialog::OnInitDialog() {
  ResizableDialog::OnInitDialog();
  frame_.Add(Hwnd());
  // Space ticks the focused row's box, as a click on it does.
  list_.Attach(Item(kIdProfileChoices), LVS_EX_CHECKBOXES);
  list_.SetColumns(ChoiceColumns());
  std::vector<std::vector<std::string>> cells;
  for (const SettingChoice& c : choices_) cells.push_back({c.shownName, c.description, c.value});
  list_.SetRows(cells, {});
  for (int r = 0; r < static_cast<int>(choices_.size()); ++r)
    ListView_SetCheckState(list_.Hwnd(), r, choices_[static_cast<size_t>(r)].chosen);
  if (!choices_.empty()) ListView_SetItemState(list_.Hwnd(), 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  SetFocus(list_.Hwnd());
}

bool ProfileChoiceDialog::OnCommand(int id, int code, HWND) {
  if (code != BN_CLICKED) return false;
  if (id == kIdOk) {
    for (int r = 0; r < static_cast<int>(choices_.size()); ++r)
      choices_[static_cast<size_t>(r)].chosen = ListView_GetCheckState(list_.Hwnd(), r) != 0;
    EndDialog(Hwnd(), IDOK);
    return true;
  }
  if (id == kIdCancel) {
    EndDialog(Hwnd(), IDCANCEL);
    return true;
  }
  return false;
}

INT_PTR ProfileChoiceDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
  if (msg == WM_GETMINMAXINFO) {
    frame_.OnGetMinMaxInfo(*reinterpret_cast<MINMAXINFO*>(lParam));
    handled = true;
    return 0;
  }
  if (msg == WM_WINDOWPOSCHANGING) frame_.OnWindowPosChanging(Hwnd(), *reinterpret_cast<WINDOWPOS*>(lParam));
  return ResizableDialog::OnMessage(msg, wParam, lParam, handled);
}

}  // namespace zentrel::win32
