/*
 * Shows one log in a top-level window: a summary line, the chart with a readout under it, a
 * virtual table of the entries beside it, the fuel panel below, and rows of buttons to change the
 * view and to save. CLogWindow owns the LogViewData and builds the model, the fuel view, the chart
 * and the fuel panel over it, in member order, so each refers to the ones before it. The window
 * takes the object over at WM_NCCREATE and deletes it at WM_NCDESTROY. The free functions at the
 * end find the object from a window handle through Of and forward queries and saves to it.
 */
#include "ui/win32/log_window.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

#include "foundation/wide_text.h"
#include "ui/behaviour/document_files.h"
#include "ui/behaviour/fuel_report_view.h"
#include "ui/behaviour/log_view_model.h"
#include "ui/behaviour/notice_rules.h"
#include "ui/behaviour/resize_layout.h"
#include "ui/win32/file_dialog.h"
#include "ui/win32/fuel_panel.h"
#include "ui/win32/log_chart.h"
#include "ui/win32/prompts.h"
#include "ui/win32/window_text.h"
#include "ui/win32/window_object.h"

namespace zentrel::win32 {

namespace {

// Of also compares against this class name before it trusts the window's user data as a CLogWindow
// pointer.
constexpr wchar_t kWindowClass[] = L"ZentrelLogWindow";

// Command ids of the controls: kIdChart and the rest take consecutive values after 100; the fuel
// panel numbers its own controls from 200.
enum ControlId : int {
  kIdSummary = 100,
  kIdChart,
  kIdReadout,
  kIdTable,
  kIdShowAll,
  kIdOpen,
  kIdSaveEntries,
  kIdSaveRaw,
  kIdSaveCsv,
  kIdSavePng,
  kIdSaveFuel,
  kIdSaveFuelPage,
  kIdFuelFirst = 200,  // the fuel panel's controls from here on
};

// One button: its command id and its label.
struct ButtonSpec {
  int id;
  const wchar_t* text;
};
// Left: the view and other logs; right: the fuel report and the four ways to save this log.
constexpr ButtonSpec kLeftButtons[] = {{kIdShowAll, L"Весь лог"}, {kIdOpen, L"Открыть лог..."}};
// Listed in their order from left to right; Layout places them from the right edge inward,
// starting with the last.
constexpr ButtonSpec kRightButtons[] = {{kIdSaveFuelPage, L"Сохранить отчёт..."},
                                        {kIdSaveFuel, L"Отчёт о топливе..."},
                                        {kIdSaveEntries, L"Сохранить данные лога..."},
                                        {kIdSaveRaw, L"Сохранить сырые данные..."},
                                        {kIdSaveCsv, L"Сохранить CSV..."},
                                        {kIdSavePng, L"Сохранить график PNG..."}};
// Pixels around the client area's edge and between neighbouring controls.
constexpr int kMargin = 8;
constexpr int kGap = 6;
// The chart is never narrower or lower than this; the window's smallest size follows.
constexpr int kSmallestChartWidth = 300;
constexpr int kSmallestChartHeight = 200;
// The fuel report's list shows this many rows; the chart takes the rest of the height.
constexpr int kFuelRows = 6;

// The system's message-box font, deleted by the window's destructor; nullptr when the metrics
// cannot be read, and then the measuring code falls back to DEFAULT_GUI_FONT.
HFONT MessageFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
    return CreateFontIndirectW(&metrics.lfMessageFont);
  return nullptr;
}

// The file types the save dialog offers for the form.
std::wstring SaveFilter(const std::vector<SaveChoice>& choices) {
  // Win32 filter form: every label and pattern ends with a NUL, and one more NUL ends the list;
  // the dialog's type index then counts the choices in this same order.
  std::wstring filter;
  for (const SaveChoice& c : choices) filter += WideFromUtf8(c.label) + L'\0' + WideFromUtf8(c.pattern) + L'\0';
  return filter + L'\0';
}

// The window's first place: centred on its owner, on the owner's screen (the primary one without
// an owner).
LayoutRect PlaceOnOwner(HWND owner) {
  // The first outer size in pixels, before CentredOn fits it to the work area.
  constexpr int kWidth = 1100, kHeight = 800;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  // With a null owner, MONITOR_DEFAULTTOPRIMARY picks the primary monitor.
  GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& work = monitor.rcWork;
  // Without an owner the window is centred on the work area itself.
  RECT ownerRect = work;
  if (owner) GetWindowRect(owner, &ownerRect);
  return CentredOn({ownerRect.left, ownerRect.top, ownerRect.right, ownerRect.bottom}, kWidth, kHeight,
                   {work.left, work.top, work.right, work.bottom});
}

// The caption is the title of the owner's top-level window, or the program's name when there is no
// owner.
void Warn(HWND owner, const std::string& text) {
  const std::wstring caption = owner ? WindowTextW(GetAncestor(owner, GA_ROOT)) : std::wstring(L"ZentrelTool");
  MessageBoxW(owner, MessageBoxText(text).c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
}

class CLogWindow {
public:
  // Members are built in declaration order: the model over data_, the fuel view over the model,
  // the chart whose hover refreshes the readout, then the panel whose callbacks redraw the chart,
  // show an event's span, ask for a table file and warn.
  explicit CLogWindow(LogViewData data)
      : data_(std::move(data)),
        model_(data_),
        fuel_(model_, data_.sensorTable),
        chart_(model_, [this] { ShowReadout(); }),
        fuelPanel_(fuel_, {[this] { chart_.Redraw(); }, [this](size_t row) { ShowEvent(row); },
                           [this] { return AskTableFile(); }, [this](const std::string& text) { Warn(hwnd_, text); }}) {}
  ~CLogWindow() {
    if (font_) DeleteObject(font_);
  }

  HWND Create(HWND owner);
  bool Query(LogWindowView& view) const;
  // Set when the window takes the object over (at WM_NCCREATE); it frees it at WM_NCDESTROY.
  void ReportOwnership(bool* taken) { ownershipTaken_ = taken; }
  bool SaveAs(LogFileKind kind, const std::wstring& path);
  bool SaveFuelReportAs(const std::wstring& csvPath);
  bool SaveFuelPageAs(const std::wstring& path) const;
  bool UseTableFile(const std::wstring& path) { return fuelPanel_.UseTableFile(path); }

  // Reading GWLP_USERDATA only after the class name matches means a handle of any other window
  // yields nullptr rather than a foreign pointer.
  static CLogWindow* Of(HWND hwnd) {
    wchar_t name[64] = {};
    // A class name longer than the 64-character buffer is cut off and so never matches.
    if (!hwnd || !GetClassNameW(hwnd, name, 64) || std::wstring_view(name) != kWindowClass) return nullptr;
    return reinterpret_cast<CLogWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }

  LRESULT OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

private:
  void CreateControls();
  void CreateTable();
  HWND AddControl(const wchar_t* cls, const std::wstring& text, DWORD style, int id, DWORD exStyle = 0);
  void Layout();
  int ButtonWidth(HWND button) const;
  int RowWidth(const std::vector<HWND>& row) const;
  // The buttons do not fit side by side in `width`: the view's go in a row above the saves.
  bool ButtonsInTwoRows(int width) const;
  // The smallest window that shows the table whole, the buttons side by side and a usable chart.
  POINT SmallestSize() const;
  void OnCommand(int id);
  void Save(LogFileKind kind);
  void ShowReadout();
  void FillCell(NMLVDISPINFOW& info);
  void OnRowChanged(const NMLISTVIEW& change);
  void ShowEvent(size_t row) { chart_.ShowSpan(fuel_.EventSpan(row)); }
  std::wstring AskTableFile();
  void SaveFuelReport();
  // "Сохранить отчёт...": the report's page, then the offer to open it.
  void SaveFuelPage();
  // The list's rows and its header, with the panel's own rows.
  int FuelHeight() const { return fuelPanel_.FixedHeight() + (kFuelRows + 2) * (lineHeight_ + 4); }

  // Declared first so it exists before the model, fuel view and chart that are built over it.
  LogViewData data_;
  CLogViewModel model_;
  CFuelReportView fuel_;
  CLogChart chart_;
  CFuelPanel fuelPanel_;
  HWND hwnd_ = nullptr;
  HFONT font_ = nullptr;
  HWND summary_ = nullptr;
  HWND readout_ = nullptr;
  HWND table_ = nullptr;
  HWND focus_ = nullptr;  // the control that had the keyboard when the window was left
  int tableWidth_ = 300;
  int lineHeight_ = 16;
  std::vector<HWND> leftButtons_;
  std::vector<HWND> rightButtons_;
  std::wstring cellText_;  // the list view keeps only a pointer to the text it is given
  bool* ownershipTaken_ = nullptr;
  Prompts prompts_;  // the offer to open a page written, shown after the click is handled
};

HWND CLogWindow::Create(HWND owner) {
  // The static initialiser registers the class once per process; a failed registration stays 0,
  // and every later Create returns nullptr.
  static const ATOM registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ObjectWindowProc<CLogWindow>;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    wc.lpszClassName = kWindowClass;
    return RegisterClassExW(&wc);
  }();
  if (!registered) return nullptr;
  // The list view class has to be initialised before CreateTable runs during WM_CREATE.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  const std::wstring title = WideFromUtf8(model_.Title());
  // The window is created with `this` as its creation parameter.
  const LayoutRect place = PlaceOnOwner(owner);
  // A control parent: Tab and the arrow keys move between the controls, as in a dialog.
  return CreateWindowExW(WS_EX_CONTROLPARENT, kWindowClass, title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, place.left,
                         place.top, place.Width(), place.Height(), owner, nullptr, GetModuleHandleW(nullptr), this);
}

// Controls start as 10 by 10 pixels at the origin; Layout gives them their real places and sizes.
// A null font_ leaves the control on the system font.
HWND CLogWindow::AddControl(const wchar_t* cls, const std::wstring& text, DWORD style, int id, DWORD exStyle) {
  HWND control = CreateWindowExW(exStyle, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, hwnd_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  return control;
}

// Runs from WM_CREATE before the first Layout; the line height measured here is the unit for every
// control size and for the smallest window.
void CLogWindow::CreateControls() {
  font_ = MessageFont();
  HDC dc = GetDC(hwnd_);
  HGDIOBJ old = SelectObject(dc, font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  lineHeight_ = tm.tmHeight;
  SelectObject(dc, old);
  ReleaseDC(hwnd_, dc);

  summary_ = AddControl(L"STATIC", WideFromUtf8(model_.Summary()), SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, kIdSummary);
  // Creation order is also the Tab order among the WS_TABSTOP controls: chart, table, fuel panel,
  // then the buttons.
  chart_.Create(hwnd_, kIdChart, font_);
  readout_ = AddControl(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, kIdReadout);
  CreateTable();
  // The fuel view goes to the chart only after the chart window exists.
  chart_.SetFuel(&fuel_);
  fuelPanel_.Create(hwnd_, kIdFuelFirst, font_, lineHeight_);
  for (const ButtonSpec& b : kLeftButtons) leftButtons_.push_back(AddControl(L"BUTTON", b.text, BS_PUSHBUTTON | WS_TABSTOP, b.id));
  for (const ButtonSpec& b : kRightButtons) rightButtons_.push_back(AddControl(L"BUTTON", b.text, BS_PUSHBUTTON | WS_TABSTOP, b.id));
  // The raw form cannot be saved without raw data; Save checks this again.
  EnableWindow(GetDlgItem(hwnd_, kIdSaveRaw), model_.HasRaw());
}

void CLogWindow::CreateTable() {
  // LVS_OWNERDATA: the list keeps no text and asks through LVN_GETDISPINFOW for each cell it
  // shows, which FillCell answers.
  table_ = AddControl(WC_LISTVIEWW, L"", LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | WS_TABSTOP, kIdTable,
                      WS_EX_CLIENTEDGE);
  ListView_SetExtendedListViewStyle(table_, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_GRIDLINES);
  // The widest text of each column: the row number, a time, the largest numbers.
  uint32_t largestTime = 0, largestValue = 0;
  for (const LogEntry& e : data_.log.entries) largestTime = std::max(largestTime, e.time), largestValue = std::max(largestValue, e.value);
  // The row-number column is measured on the row count, so 12000 rows size it for "12000".
  const std::wstring widest[] = {std::to_wstring(model_.RowCount()), WideFromUtf8(model_.CellText(0, 0)),
                                 std::to_wstring(largestTime), std::to_wstring(largestValue)};
  const std::wstring titles[] = {L"№", WideFromUtf8(model_.ColumnTitle(0)), WideFromUtf8(model_.ColumnTitle(1)),
                                 WideFromUtf8(model_.ColumnTitle(2))};
  // The width starts with the vertical scroll bar, both client edges and 4 pixels; each column's
  // width is then added.
  tableWidth_ = GetSystemMetrics(SM_CXVSCROLL) + 2 * GetSystemMetrics(SM_CXEDGE) + 4;
  for (int column = 0; column < 4; ++column) {
    // A column is the wider of its widest text and its title, plus two line heights; a 40-pixel
    // text with 16-pixel lines gives 72.
    const int width = std::max(ListView_GetStringWidth(table_, widest[column].c_str()),
                               ListView_GetStringWidth(table_, titles[column].c_str())) + 2 * lineHeight_;
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    c.fmt = column == 1 ? LVCFMT_LEFT : LVCFMT_RIGHT;
    c.cx = width;
    c.pszText = const_cast<wchar_t*>(titles[column].c_str());
    ListView_InsertColumn(table_, column, &c);
    tableWidth_ += width;
  }
  // The first column of a list view cannot be right-aligned when inserted; set it after.
  LVCOLUMNW first{};
  first.mask = LVCF_FMT;
  first.fmt = LVCFMT_RIGHT;
  ListView_SetColumn(table_, 0, &first);
  // Only the row count is set; the rows' text is fetched on demand.
  ListView_SetItemCountEx(table_, static_cast<int>(model_.RowCount()), LVSICF_NOINVALIDATEALL);
}

void CLogWindow::FillCell(NMLVDISPINFOW& info) {
  // Only requests for text at a real row are answered.
  if (!(info.item.mask & LVIF_TEXT) || info.item.iItem < 0) return;
  const auto row = static_cast<size_t>(info.item.iItem);
  // Column 0 shows the 1-based row number; the model's columns follow, shifted by one. cellText_
  // keeps the text alive until the next call.
  cellText_ = info.item.iSubItem == 0 ? std::to_wstring(row + 1) : WideFromUtf8(model_.CellText(row, info.item.iSubItem - 1));
  info.item.pszText = const_cast<wchar_t*>(cellText_.c_str());
}

// The label's extent in the window's font, plus a line height and 8 pixels of padding.
int CLogWindow::ButtonWidth(HWND button) const {
  wchar_t text[128] = {};
  GetWindowTextW(button, text, 128);
  HDC dc = GetDC(button);
  HGDIOBJ old = SelectObject(dc, font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT));
  SIZE size{};
  GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
  SelectObject(dc, old);
  ReleaseDC(button, dc);
  return size.cx + lineHeight_ + 8;
}

int CLogWindow::RowWidth(const std::vector<HWND>& row) const {
  // Starting at -kGap makes n buttons add n-1 gaps: widths 80 and 100 give 80 + 6 + 100 = 186.
  int width = -kGap;
  for (HWND b : row) width += ButtonWidth(b) + kGap;
  return width;
}

bool CLogWindow::ButtonsInTwoRows(int width) const {
  // Four gaps keep the left group apart from the right one.
  return RowWidth(leftButtons_) + 4 * kGap + RowWidth(rightButtons_) > width;
}

POINT CLogWindow::SmallestSize() const {
  // A narrow window puts the view's buttons in a row above the saves: the two rows need not fit
  // side by side.
  const int buttons = std::max(RowWidth(leftButtons_), RowWidth(rightButtons_));
  // The widest of the longer button row, the smallest chart beside the full table, and the fuel
  // panel's own smallest width.
  const int widest = std::max({buttons, kSmallestChartWidth + kGap + tableWidth_, fuelPanel_.SmallestWidth()});
  // A second button row adds one button height and a gap.
  const int secondRow = ButtonsInTwoRows(widest) ? lineHeight_ + 12 + kGap : 0;
  RECT frame{0, 0, widest + 2 * kMargin,
             2 * kMargin + 3 * lineHeight_ + 3 * kGap + 16 + kSmallestChartHeight + FuelHeight() + secondRow};
  // The client size becomes an outer size with the window's current styles and no menu.
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)));
  return {frame.right - frame.left, frame.bottom - frame.top};
}

// From top to bottom: the summary, then the chart with its readout beside the table, then the fuel
// panel, then the buttons at the bottom.
void CLogWindow::Layout() {
  RECT client{};
  GetClientRect(hwnd_, &client);
  const int width = client.right - 2 * kMargin;
  const int buttonHeight = lineHeight_ + 12;
  MoveWindow(summary_, kMargin, kMargin, width, lineHeight_ + 2, TRUE);
  const int top = kMargin + lineHeight_ + 2 + kGap;
  const int savesTop = client.bottom - kMargin - buttonHeight;
  // In two rows the left buttons stand one row above the saves; otherwise both groups share the
  // bottom row.
  const int buttonsTop = ButtonsInTwoRows(width) ? savesTop - kGap - buttonHeight : savesTop;
  // The fuel report below the chart and the table, always as high.
  const int fuelHeight = FuelHeight();
  // The fuel panel's height is kept fixed, and only the middle band shrinks, down to 0 when the
  // window is too low.
  const int middleHeight = std::max(0, buttonsTop - kGap - top - fuelHeight - kGap);
  fuelPanel_.Layout({kMargin, top + middleHeight + kGap, kMargin + width, buttonsTop - kGap});
  // The table keeps the width its columns need; the chart takes the rest.
  const int tableWidth = std::min(tableWidth_, std::max(0, width - kGap - kSmallestChartWidth));
  const int chartWidth = std::max(0, width - tableWidth - kGap);
  const int readoutHeight = lineHeight_ + 4;
  // The chart ends 2 pixels above the readout, which takes the bottom of the middle band.
  MoveWindow(chart_.Handle(), kMargin, top, chartWidth, std::max(0, middleHeight - readoutHeight - 2), TRUE);
  MoveWindow(readout_, kMargin, top + middleHeight - readoutHeight, chartWidth, readoutHeight, TRUE);
  MoveWindow(table_, kMargin + chartWidth + kGap, top, tableWidth, middleHeight, TRUE);
  int x = kMargin;
  for (HWND b : leftButtons_) {
    const int w = ButtonWidth(b);
    MoveWindow(b, x, buttonsTop, w, buttonHeight, TRUE);
    x += w + kGap;
  }
  // The saves are placed from the right edge leftward, the last in the list first.
  x = client.right - kMargin;
  for (auto it = rightButtons_.rbegin(); it != rightButtons_.rend(); ++it) {
    const int w = ButtonWidth(*it);
    x -= w;
    MoveWindow(*it, x, savesTop, w, buttonHeight, TRUE);
    x -= kGap;
  }
}

void CLogWindow::ShowReadout() {
  // The entry under the pointer, else the one of the row clicked in the table.
  const std::optional<size_t> entry = chart_.Hovered() ? chart_.Hovered() : chart_.Marked();
  // Neither hovered nor marked empties the readout.
  SetWindowTextW(readout_, entry ? WideFromUtf8(model_.Readout(*entry)).c_str() : L"");
}

void CLogWindow::OnRowChanged(const NMLISTVIEW& change) {
  const UINT gained = change.uNewState & ~change.uOldState;
  // Only a row gaining the focus or the selection moves the mark; losing it leaves the mark where
  // it is.
  if (!(change.uChanged & LVIF_STATE) || !(gained & (LVIS_FOCUSED | LVIS_SELECTED))) return;
  if (change.iItem < 0 || static_cast<size_t>(change.iItem) >= model_.RowCount()) return;
  // A row maps to its entry through TimeIndexOfRow; the chart rings that entry and brings it into
  // view.
  chart_.Mark(model_.TimeIndexOfRow(static_cast<size_t>(change.iItem)));
  ShowReadout();
}

std::wstring CLogWindow::AskTableFile() {
  // The fuel panel's callback for picking a calibration table; a cancelled dialog gives an empty
  // path.
  return AskFileName(hwnd_, OpenDialog(FileFilter({L"Таблицы тарировки (*.csv; *.json)", L"*.csv;*.json",
                                                    L"Все файлы (*.*)", L"*.*"})))
      .path;
}

bool CLogWindow::SaveFuelReportAs(const std::wstring& csvPath) {
  const std::string path = Utf8FromWide(csvPath);
  // The picture is written only after the CSV succeeded, next to it at PicturePathFor's path,
  // captioned for the span now shown; false if either write fails.
  return fuel_.WriteReportCsv(path) &&
         chart_.SavePng(WideFromUtf8(CFuelReportView::PicturePathFor(path)), fuel_.PictureCaption(chart_.Shown()));
}

void CLogWindow::SaveFuelReport() {
  const std::wstring path =
      AskFileName(hwnd_, SaveDialog(FileFilter({L"CSV (*.csv)", L"*.csv"}), WideFromUtf8(fuel_.ProposedReportName())))
          .path;
  // A cancelled dialog saves nothing and warns of nothing.
  if (path.empty()) return;
  // The readout is brought up to date before the chart is pictured.
  ShowReadout();
  if (!SaveFuelReportAs(path)) Warn(hwnd_, SaveFailedMessage(Utf8FromWide(path)));
}

bool CLogWindow::SaveFuelPageAs(const std::wstring& path) const {
  // The page is stamped with the current time in seconds since the epoch.
  return WriteDocument(Utf8FromWide(path), Utf8FromWide(path), fuel_.PageHtml(static_cast<int64_t>(std::time(nullptr))),
                       "Отчёт о топливе")
      .written;
}

void CLogWindow::SaveFuelPage() {
  // SaveDocument drives these steps: ask for the name, write, warn on failure, and offer to open
  // the page.
  DocumentSaveSteps steps;
  steps.askFileName = [this](const std::string& name, std::string& shown) {
    FileDialogRequest request = SaveDialog(FileFilter({L"Страница HTML (*.html)", L"*.html"}), WideFromUtf8(name));
    request.defaultExtension = L"html";
    shown = Utf8FromWide(AskFileName(hwnd_, request).path);
    return shown;  // paths are UTF-8 inside the program on every platform
  };
  steps.inform = [this](const std::string& text) { Warn(hwnd_, text); };
  steps.offerToOpen = [this](const std::string& text, std::function<void()> open) {
    // The offer is queued with prompts_ and shown later through Prompts::kShowMessage.
    prompts_.InformDoneWithAction(text, kOpenDocumentButton, std::move(open));
  };
  steps.open = SystemDocumentOpener();
  SaveDocument(steps, fuel_.ProposedPageName(), "Отчёт о топливе",
               [this] { return fuel_.PageHtml(static_cast<int64_t>(std::time(nullptr))); });
}

// Fills a snapshot of the window's state for the caller; it always succeeds once the object is
// found.
bool CLogWindow::Query(LogWindowView& view) const {
  view.visibleStart = chart_.Shown().start;
  view.visibleEnd = chart_.Shown().end;
  view.tableRows = static_cast<size_t>(ListView_GetItemCount(table_));
  view.lineSegments = model_.Runs().size();
  view.markedEntry = chart_.Marked();
  view.chart = chart_.Handle();
  view.table = table_;
  GetClientRect(chart_.Handle(), &view.chartRect);
  // The RECT is passed as its two corner POINTs, converted from the chart's client coordinates to
  // this window's.
  MapWindowPoints(chart_.Handle(), hwnd_, reinterpret_cast<POINT*>(&view.chartRect), 2);
  view.plotRect = chart_.PlotRect();
  wchar_t text[256] = {};
  GetWindowTextW(readout_, text, 256);
  view.readout = text;
  view.fuelEvents = static_cast<size_t>(ListView_GetItemCount(fuelPanel_.Events()));
  view.fuelEventsList = fuelPanel_.Events();
  view.fuelSource = fuelPanel_.SourceBox();
  view.fuelNote = fuelPanel_.Note();
  view.fuelTotals = fuelPanel_.Totals();
  return true;
}

bool CLogWindow::SaveAs(LogFileKind kind, const std::wstring& path) {
  // The picture comes from the chart; every other form is written from data_ through WriteLogFile
  // with a UTF-8 path.
  if (kind == LogFileKind::Png) return chart_.SavePng(path);
  return WriteLogFile(data_, kind, Utf8FromWide(path));
}

void CLogWindow::Save(LogFileKind kind) {
  // Guards the raw form even if the button were somehow clicked while disabled.
  if (kind == LogFileKind::Raw && !model_.HasRaw()) return;
  const std::vector<SaveChoice> choices = SaveChoices(kind);
  const FileDialogAnswer answer =
      AskFileName(hwnd_, SaveDialog(SaveFilter(choices), WideFromUtf8(model_.ProposedName(kind))));
  const std::wstring& path = answer.path;
  const int chosen = answer.typeIndex;
  if (path.empty()) return;
  // The file type chosen in the dialog decides the form (the two CSV forms).
  kind = choices[static_cast<size_t>(std::clamp<int>(chosen, 0, static_cast<int>(choices.size()) - 1))].kind;
  if (kind == LogFileKind::Png) ShowReadout();
  if (!SaveAs(kind, path)) Warn(hwnd_, SaveFailedMessage(Utf8FromWide(path)));
}

void CLogWindow::OnCommand(int id) {
  switch (id) {
    case kIdShowAll: chart_.ShowEverything(); break;
    case IDCANCEL: PostMessageW(hwnd_, WM_CLOSE, 0, 0); break;  // Esc, as in every window but the main one
    case kIdOpen: {
      // A new log opens under this window's owner, as a sibling of this one, or under this window
      // when it has none.
      HWND owner = GetWindow(hwnd_, GW_OWNER);
      OpenLogFromDisk(owner ? owner : hwnd_);
      break;
    }
    case kIdSaveEntries: Save(LogFileKind::Entries); break;
    case kIdSaveRaw: Save(LogFileKind::Raw); break;
    case kIdSaveCsv: Save(LogFileKind::Csv); break;
    case kIdSavePng: Save(LogFileKind::Png); break;
    case kIdSaveFuel: SaveFuelReport(); break;
    case kIdSaveFuelPage: SaveFuelPage(); break;
    default: break;
  }
}

LRESULT CLogWindow::OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE:
      // The handle is stored here, at the first message, and Show learns through the flag that the
      // window now owns the object; clearing the pointer reports this only once.
      hwnd_ = hwnd;
      prompts_.SetOwner(hwnd);
      if (ownershipTaken_) *ownershipTaken_ = true;
      ownershipTaken_ = nullptr;
      break;
    case WM_NCDESTROY: {
      // The default handling runs first; after delete nothing of the object may be touched, so
      // only the saved result is returned.
      const LRESULT result = DefWindowProcW(hwnd, msg, wParam, lParam);
      delete this;  // the window owns its log
      return result;
    }
    case WM_CREATE:
      CreateControls();
      Layout();
      return 0;
    case WM_SIZE: Layout(); return 0;
    // The keyboard goes back to the control that had it, at first the chart, so the keys work
    // without a click.
    case WM_ACTIVATE:
      // On deactivation the focused child is remembered, so it gets the keyboard back on return.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(hwnd_, focus)) focus_ = focus;
      }
      break;
    case WM_SETFOCUS:
      // Falls back to the chart when the remembered control is gone or disabled.
      SetFocus(focus_ && IsWindow(focus_) && IsWindowEnabled(focus_) ? focus_ : chart_.Handle());
      return 0;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      // Holds the window at the size that keeps the table, the buttons and a usable chart.
      info->ptMinTrackSize = SmallestSize();
      return 0;
    }
    case WM_COMMAND:
      // The fuel panel claims its own commands first; the window then handles button clicks.
      if (fuelPanel_.OnCommand(LOWORD(wParam), HIWORD(wParam))) return 0;
      if (HIWORD(wParam) == BN_CLICKED) OnCommand(LOWORD(wParam));
      return 0;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (fuelPanel_.OnNotify(*header, lParam)) return 0;
      // The table's cell requests and row changes; all other notifications are ignored.
      if (header->hwndFrom == table_ && header->code == LVN_GETDISPINFOW) FillCell(*reinterpret_cast<NMLVDISPINFOW*>(lParam));
      if (header->hwndFrom == table_ && header->code == LVN_ITEMCHANGED) OnRowChanged(*reinterpret_cast<NMLISTVIEW*>(lParam));
      return 0;
    }
    // Destroying the window leads to WM_NCDESTROY, which deletes the object.
    case WM_CLOSE: DestroyWindow(hwnd_); return 0;
    // Shows the next queued prompt, after the click that queued it has been handled.
    case Prompts::kShowMessage: prompts_.ShowNext(); return 0;
    default: break;
  }
  return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

HWND Show(HWND owner, LogViewData data) {
  // The unique_ptr owns the object until the window takes it over; if WM_NCCREATE never arrived,
  // the object is freed here on return.
  auto window = std::make_unique<CLogWindow>(std::move(data));
  bool taken = false;
  window->ReportOwnership(&taken);
  HWND hwnd = window->Create(owner);
  // Once taken, the object is released even when Create returned nullptr, because WM_NCDESTROY
  // deletes it.
  if (taken) window.release();  // freed at WM_NCDESTROY, even when the creation failed later
  if (!hwnd) return nullptr;
  ShowWindow(hwnd, SW_SHOWNORMAL);
  UpdateWindow(hwnd);
  return hwnd;
}

}  // namespace

HWND ShowLogWindow(HWND owner, LogViewData data) { return Show(owner, std::move(data)); }

HWND OpenLogFile(HWND owner, const std::wstring& path) {
  LogViewData data;
  std::string error;
  // A file that cannot be loaded is reported to the user under the owner, and no window opens.
  if (!LoadLogFile(Utf8FromWide(path), data, error)) {
    Warn(owner, error);
    return nullptr;
  }
  return Show(owner, std::move(data));
}

HWND OpenLogFromDisk(HWND owner) {
  const std::wstring path =
      AskFileName(owner, OpenDialog(FileFilter({L"Текстовые файлы (*.txt)", L"*.txt", L"Все файлы (*.*)", L"*.*"}),
                                    WideFromUtf8(OpenLogStartFolder())))
          .path;
  // A cancelled dialog opens nothing and warns of nothing.
  return path.empty() ? nullptr : OpenLogFile(owner, path);
}

bool QueryLogWindow(HWND window, LogWindowView& view) {
  // Each public entry point resolves the handle through Of and returns false when it is not a log
  // window.
  const CLogWindow* log = CLogWindow::Of(window);
  return log && log->Query(view);
}

bool SaveLogWindowAs(HWND window, LogFileKind kind, const std::wstring& path) {
  CLogWindow* log = CLogWindow::Of(window);
  return log && log->SaveAs(kind, path);
}

bool SaveFuelReportAs(HWND window, const std::wstring& csvPath) {
  CLogWindow* log = CLogWindow::Of(window);
  return log && log->SaveFuelReportAs(csvPath);
}

bool SaveFuelPageAs(HWND window, const std::wstring& path) {
  const CLogWindow* log = CLogWindow::Of(window);
  return log && log->SaveFuelPageAs(path);
}

bool UseFuelTableFile(HWND window, const std::wstring& path) {
  CLogWindow* log = CLogWindow::Of(window);
  return log && log->UseTableFile(path);
}

}  // namespace zentrel::win32
