#include "ui/win32/fuel_panel.h"

#include <commctrl.h>

#include <algorithm>
#include <cwchar>
#include <optional>

#include "foundation/wide_text.h"
#include "tank/number_text.h"
#include "ui/win32/window_text.h"

namespace zentrel::win32 {

namespace {

// Control ids after the first one given.
enum Offset : int { kSource, kNote, kEvents, kTotals, kSourceLabel, kFirstParameter };

constexpr int kGap = 6;

int TextWidth(HWND control, HFONT font, const std::wstring& text) {
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return size.cx;
}

}  // namespace

CFuelPanel::CFuelPanel(CFuelReportView& view, Hooks hooks) : view_(view), hooks_(std::move(hooks)) {}

HWND CFuelPanel::Add(const wchar_t* cls, const std::wstring& text, DWORD style, int id, DWORD exStyle) {
  HWND control = CreateWindowExW(exStyle, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, parent_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(firstId_ + id)), GetModuleHandleW(nullptr),
                                 nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  return control;
}

void CFuelPanel::Create(HWND parent, int firstId, HFONT font, int lineHeight) {
  parent_ = parent;
  firstId_ = firstId;
  font_ = font;
  lineHeight_ = lineHeight;
  sourceLabel_ = Add(L"STATIC", L"Таблица:", SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE, kSourceLabel);
  source_ = Add(WC_COMBOBOXW, L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, kSource);
  for (const FuelSourceChoice& c : view_.SourceChoices()) {
    // A plain combo box cannot grey an item out: the one not at hand says so when chosen.
    SendMessageW(source_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromUtf8(c.label).c_str()));
  }
  // Wraps onto a second line, as the Qt panel's does: the hint must not be cut.
  note_ = Add(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, kNote);
  for (int p = 0; p < CFuelReportView::kParameterCount; ++p) {
    labels_.push_back(Add(L"STATIC", L"", SS_RIGHT | SS_NOPREFIX | SS_CENTERIMAGE, kFirstParameter + 3 * p));
    boxes_.push_back(Add(L"EDIT", L"", ES_RIGHT | ES_AUTOHSCROLL | WS_TABSTOP, kFirstParameter + 3 * p + 1, WS_EX_CLIENTEDGE));
    units_.push_back(Add(L"STATIC", L"", SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE, kFirstParameter + 3 * p + 2));
  }
  events_ = Add(WC_LISTVIEWW, L"", LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | LVS_SINGLESEL | WS_TABSTOP, kEvents,
                WS_EX_CLIENTEDGE);
  ListView_SetExtendedListViewStyle(events_, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_GRIDLINES);
  for (int column = 0; column < CFuelReportView::kEventColumns; ++column) {
    const std::wstring title = WideFromUtf8(view_.EventColumnTitle(column));
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    c.fmt = CFuelReportView::RightAligned(column) ? LVCFMT_RIGHT : LVCFMT_LEFT;
    // Wide enough for a time ("2025-01-01 00:00:00") or the title, whichever is longer.
    c.cx = std::max(ListView_GetStringWidth(events_, title.c_str()),
                    column == 1 || column == 2 ? ListView_GetStringWidth(events_, L"0000-00-00 00:00:00") : 0) +
           2 * lineHeight_;
    c.pszText = const_cast<wchar_t*>(title.c_str());
    ListView_InsertColumn(events_, column, &c);
  }
  totals_ = Add(L"STATIC", L"", SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE | SS_ENDELLIPSIS, kTotals);
  Refresh();
}

// The first row holds the table's note in two lines; the parameters' row and the totals one each.
int CFuelPanel::FixedHeight() const { return FirstRowHeight() + 2 * (lineHeight_ + 10) + 2 * kGap; }

int CFuelPanel::FirstRowHeight() const { return std::max(lineHeight_ + 10, 2 * lineHeight_ + 4); }

int CFuelPanel::SmallestWidth() const {
  int width = 0;
  for (int p = 0; p < CFuelReportView::kParameterCount; ++p) {
    const FuelParameterField f = view_.Field(p);
    width += TextWidth(parent_, font_, WideFromUtf8(f.label + ":")) + 4 * lineHeight_ +
             TextWidth(parent_, font_, WideFromUtf8(f.unit)) + 4 * kGap;
  }
  return width;
}

void CFuelPanel::Layout(const RECT& area) {
  const int row = lineHeight_ + 10;
  const int width = area.right - area.left;
  int y = area.top;
  const int labelWidth = TextWidth(parent_, font_, L"Таблица:") + 4;
  int comboWidth = 0;
  for (const FuelSourceChoice& c : view_.SourceChoices())
    comboWidth = std::max(comboWidth, TextWidth(parent_, font_, WideFromUtf8(c.label)));
  comboWidth += 2 * lineHeight_ + GetSystemMetrics(SM_CXVSCROLL);
  MoveWindow(sourceLabel_, area.left, y, labelWidth, row, TRUE);
  MoveWindow(source_, area.left + labelWidth + kGap, y, comboWidth, row * 5, TRUE);
  const int noteLeft = area.left + labelWidth + comboWidth + 3 * kGap;
  MoveWindow(note_, noteLeft, y, std::max(0, static_cast<int>(area.right) - noteLeft), FirstRowHeight(), TRUE);
  y += FirstRowHeight() + kGap;
  int x = area.left;
  for (int p = 0; p < CFuelReportView::kParameterCount; ++p) {
    const FuelParameterField f = view_.Field(p);
    const int lw = TextWidth(parent_, font_, WideFromUtf8(f.label + ":")) + 2;
    const int uw = TextWidth(parent_, font_, WideFromUtf8(f.unit)) + 2;
    const int bw = 4 * lineHeight_;
    MoveWindow(labels_[static_cast<size_t>(p)], x, y, lw, row, TRUE);
    MoveWindow(boxes_[static_cast<size_t>(p)], x + lw + kGap / 2, y + 1, bw, row - 2, TRUE);
    MoveWindow(units_[static_cast<size_t>(p)], x + lw + bw + kGap, y, uw, row, TRUE);
    x += lw + bw + uw + 3 * kGap;
  }
  y += row + kGap;
  const int listHeight = std::max(0, static_cast<int>(area.bottom) - y - row - kGap);
  MoveWindow(events_, area.left, y, width, listHeight, TRUE);
  MoveWindow(totals_, area.left, area.bottom - row, width, row, TRUE);
}

bool CFuelPanel::OnCommand(int id, int code) {
  const int offset = id - firstId_;
  if (offset < 0 || offset >= kFirstParameter + 3 * CFuelReportView::kParameterCount) return false;
  if (offset == kSource && code == CBN_SELCHANGE) OnSourceChosen();
  if (offset >= kFirstParameter && (offset - kFirstParameter) % 3 == 1 && code == EN_KILLFOCUS)
    OnValueLeft((offset - kFirstParameter) / 3);
  return true;
}

bool CFuelPanel::OnNotify(const NMHDR& header, LPARAM lParam) {
  if (header.hwndFrom != events_) return false;
  if (header.code == LVN_GETDISPINFOW) FillCell(*reinterpret_cast<NMLVDISPINFOW*>(lParam));
  if (header.code == LVN_ITEMCHANGED) {
    const auto& change = *reinterpret_cast<const NMLISTVIEW*>(lParam);
    const UINT gained = change.uNewState & ~change.uOldState;
    if ((change.uChanged & LVIF_STATE) && (gained & LVIS_SELECTED) && change.iItem >= 0 && hooks_.eventChosen)
      hooks_.eventChosen(static_cast<size_t>(change.iItem));
  }
  // A click on the row already chosen shows it again after the chart was moved.
  if (header.code == NM_CLICK) {
    const auto& click = *reinterpret_cast<const NMITEMACTIVATE*>(lParam);
    if (click.iItem >= 0 && hooks_.eventChosen) hooks_.eventChosen(static_cast<size_t>(click.iItem));
  }
  return true;
}

void CFuelPanel::OnSourceChosen() {
  if (refreshing_) return;
  const auto chosen = static_cast<FuelTableSource>(SendMessageW(source_, CB_GETCURSEL, 0, 0));
  switch (chosen) {
    case FuelTableSource::None: view_.UseNoTable(); break;
    case FuelTableSource::Sensor:
      if (!view_.UseSensorTable() && hooks_.warn) hooks_.warn(view_.SourceNote());
      break;
    case FuelTableSource::File: {
      const std::wstring path = hooks_.askTableFile ? hooks_.askTableFile() : std::wstring();
      if (!path.empty()) {
        UseTableFile(path);
        return;
      }
      break;
    }
  }
  Refresh();
  if (hooks_.changed) hooks_.changed();
}

bool CFuelPanel::UseTableFile(const std::wstring& path) {
  std::string error;
  const bool ok = view_.UseTableFile(Utf8FromWide(path), error);
  if (!ok && hooks_.warn) hooks_.warn(error);
  Refresh();
  if (hooks_.changed) hooks_.changed();
  return ok;
}

void CFuelPanel::EnterValue(int parameter, const std::wstring& text) {
  SetWindowTextW(boxes_[static_cast<size_t>(parameter)], text.c_str());
  OnValueLeft(parameter);
}

void CFuelPanel::OnValueLeft(int parameter) {
  if (refreshing_) return;
  const std::string text = WindowTextUtf8(boxes_[static_cast<size_t>(parameter)]);
  // A decimal comma is what a Russian keyboard gives.
  const std::optional<double> value = ParseNumber(text, kTypedNumber);
  if (value && *value == view_.Value(parameter)) return;
  const std::string error = value ? view_.SetValue(parameter, *value)
                                  : view_.Field(parameter).label + ": введите число.";
  if (!error.empty() && hooks_.warn) hooks_.warn(error);
  Refresh();
  if (error.empty() && hooks_.changed) hooks_.changed();
}

void CFuelPanel::Refresh() {
  refreshing_ = true;
  SendMessageW(source_, CB_SETCURSEL, static_cast<WPARAM>(view_.SourceIndex()), 0);
  SetWindowTextIfChanged(note_, WideFromUtf8(view_.SourceNote()));
  for (int p = 0; p < CFuelReportView::kParameterCount; ++p) {
    const FuelParameterField f = view_.Field(p);
    SetWindowTextIfChanged(labels_[static_cast<size_t>(p)], WideFromUtf8(f.label + ":"));
    SetWindowTextIfChanged(boxes_[static_cast<size_t>(p)], WideFromUtf8(tank::LitresText(view_.Value(p))));
    SetWindowTextIfChanged(units_[static_cast<size_t>(p)], WideFromUtf8(f.unit));
  }
  for (int column = 3; column <= 5; ++column) {
    std::wstring title = WideFromUtf8(view_.EventColumnTitle(column));
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT;
    c.pszText = title.data();
    ListView_SetColumn(events_, column, &c);
  }
  ListView_SetItemCountEx(events_, static_cast<int>(view_.EventCount()), 0);
  InvalidateRect(events_, nullptr, TRUE);
  SetWindowTextIfChanged(totals_, WideFromUtf8(view_.Totals()));
  refreshing_ = false;
}

void CFuelPanel::FillCell(NMLVDISPINFOW& info) {
  if (!(info.item.mask & LVIF_TEXT) || info.item.iItem < 0) return;
  cellText_ = WideFromUtf8(view_.EventCell(static_cast<size_t>(info.item.iItem), info.item.iSubItem));
  info.item.pszText = const_cast<wchar_t*>(cellText_.c_str());
}

std::wstring CFuelPanel::Note() const { return WindowTextW(note_); }
std::wstring CFuelPanel::Totals() const { return WindowTextW(totals_); }
std::wstring CFuelPanel::ValueText(int parameter) const { return WindowTextW(boxes_[static_cast<size_t>(parameter)]); }

}  // namespace zentrel::win32
