/*
 * Renders the tank calibration window for TankWindowController. It owns the controller, forwards
 * button, list and key events to it, and implements the view calls the controller makes back:
 * texts, lists, charts, the capture cue, and the file and field dialogs. The two charts are
 * windows of a private class that paint chart_ through a pointer stored in their user data, so new
 * data only needs copying and invalidating. The layout is recorded at the designed size; the
 * window then gains a sizing border and cannot shrink below a minimum derived from that size.
 */
#include "ui/win32/tank_window.h"

#include <algorithm>
#include <cstdio>

#include "foundation/wide_text.h"
#include "tank/number_text.h"
#include "ui/win32/file_dialog.h"
#include "ui/win32/table_file_dialog.h"
#include "ui/win32/template_dialog.h"
#include "ui/win32/window_text.h"
#include "ui/win32/wrapped_list.h"

namespace zentrel::win32 {
namespace {

constexpr const wchar_t* kChartClass = L"ZentrelTankChart";
constexpr UINT_PTR kCueTimer = 1;
// How long CaptureCue's tint stays on the status line before the timer tick clears it.
constexpr UINT kCueMs = 1500;
constexpr COLORREF kTraceColour = RGB(30, 90, 200);
constexpr COLORREF kPointColour = RGB(220, 40, 40);
constexpr COLORREF kGridColour = RGB(200, 200, 200);
constexpr COLORREF kCueColour = RGB(150, 230, 150);

// Maps data values to pixels of area, with y growing upward so the minimum lands on the bottom
// edge; an empty or reversed range puts every value on the left or bottom edge. Example: area
// 40..240 wide, x from 0 to 100, x=25 gives 40 + 0.25·200 = 90.
struct Axes {
  RECT area;
  double xMin, xMax, yMin, yMax;
  POINT At(double x, double y) const {
    const double fx = xMax > xMin ? (x - xMin) / (xMax - xMin) : 0;
    const double fy = yMax > yMin ? (y - yMin) / (yMax - yMin) : 0;
    return {area.left + static_cast<LONG>(fx * (area.right - area.left)),
            area.bottom - static_cast<LONG>(fy * (area.bottom - area.top))};
  }
};

// Draws one line of text; DT_NOPREFIX keeps an ampersand in a label from becoming an underline.
void Text(HDC dc, const std::wstring& text, RECT r, UINT format) {
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_SINGLELINE | DT_NOPREFIX);
}

std::wstring Number(double v) { return WideFromUtf8(tank::NumberText(v, 0)); }

// Clears the client, draws three grid lines at quarter heights, the plot border, the y range at
// the left, the y title above, and the x range and title below, each offset by textHeight.
void DrawFrame(HDC dc, const RECT& client, const Axes& a, const wchar_t* xTitle, const wchar_t* yTitle, int textHeight) {
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HPEN grid = CreatePen(PS_SOLID, 1, kGridColour);
  HGDIOBJ old = SelectObject(dc, grid);
  for (int i = 1; i < 4; ++i) {
    const LONG y = a.area.top + (a.area.bottom - a.area.top) * i / 4;
    MoveToEx(dc, a.area.left, y, nullptr);
    LineTo(dc, a.area.right, y);
  }
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  // Rectangle leaves out its right and bottom edges, so one is added to draw the border on area's
  // last pixels.
  Rectangle(dc, a.area.left, a.area.top, a.area.right + 1, a.area.bottom + 1);
  SelectObject(dc, old);
  DeleteObject(grid);
  SetBkMode(dc, TRANSPARENT);
  const LONG labelRight = a.area.left - 3;
  Text(dc, Number(a.yMax), {0, a.area.top - textHeight / 2, labelRight, a.area.top + textHeight}, DT_RIGHT);
  Text(dc, Number(a.yMin), {0, a.area.bottom - textHeight / 2, labelRight, a.area.bottom + textHeight}, DT_RIGHT);
  Text(dc, yTitle, {a.area.left, a.area.top - textHeight - 1, a.area.right, a.area.top - 1}, DT_LEFT);
  const RECT below{a.area.left, a.area.bottom + 2, a.area.right, a.area.bottom + 2 + textHeight};
  Text(dc, Number(a.xMin), below, DT_LEFT);
  Text(dc, Number(a.xMax), below, DT_RIGHT);
  Text(dc, xTitle, below, DT_CENTER);
}

void DrawLine(HDC dc, const Axes& a, const std::vector<std::pair<double, double>>& points) {
  // Polyline needs at least two points; a stretch of one reading draws no line.
  if (points.size() < 2) return;
  std::vector<POINT> at;
  at.reserve(points.size());
  for (const auto& [x, y] : points) at.push_back(a.At(x, y));
  HPEN pen = CreatePen(PS_SOLID, 2, kTraceColour);
  HGDIOBJ old = SelectObject(dc, pen);
  Polyline(dc, at.data(), static_cast<int>(at.size()));
  SelectObject(dc, old);
  DeleteObject(pen);
}

void DrawMarks(HDC dc, const Axes& a, const std::vector<std::pair<double, double>>& marks) {
  HBRUSH brush = CreateSolidBrush(kPointColour);
  HPEN pen = CreatePen(PS_SOLID, 1, kPointColour);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  for (const auto& [x, y] : marks) {
    const POINT p = a.At(x, y);
    // A 9-pixel disc centred on the point: Ellipse excludes its right and bottom edges, hence -4
    // and +5.
    Ellipse(dc, p.x - 4, p.y - 4, p.x + 5, p.y + 5);
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

// Both charts: the level over time (kIdTankLevelChart) and litres against level.
void PaintChart(HWND hwnd, HDC dc, const TankChartData& d) {
  RECT client{};
  GetClientRect(hwnd, &client);
  HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(GetParent(hwnd), WM_GETFONT, 0, 0)));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  const int h = tm.tmHeight;
  // Margins are measured in text heights: three at the left for the y labels, a third more than
  // one at the top for the y title, and one and a half plus 2 pixels at the bottom for the x
  // labels. With h = 15 and a 400×300 client, the plot spans 45..390 across and 20..276 down.
  const RECT area{h * 3, h * 4 / 3, client.right - h * 2 / 3, client.bottom - h * 3 / 2 - 2};
  // The level chart plots level against seconds from zero; the other chart plots litres from zero
  // against level.
  if (GetDlgCtrlID(hwnd) == kIdTankLevelChart) {
    const Axes a{area, 0, d.secondsMax, d.levelMin, d.levelMax};
    DrawFrame(dc, client, a, L"время, с", L"уровень", h);
    // A lost link leaves a gap: each stretch of readings is its own line.
    for (const auto& stretch : TraceStretches(d)) DrawLine(dc, a, stretch);
    DrawMarks(dc, a, d.captured);
  } else {
    const Axes a{area, d.levelMin, d.levelMax, 0, d.litresMax};
    DrawFrame(dc, client, a, L"уровень", L"л", h);
    std::vector<std::pair<double, double>> curve;
    for (const tank::TablePoint& p : d.curve) curve.emplace_back(p.level, p.litres);
    DrawLine(dc, a, curve);
    // Each table point is also marked, so a table of a single point still shows although DrawLine
    // draws nothing.
    DrawMarks(dc, a, curve);
  }
  SelectObject(dc, oldFont);
}

LRESULT CALLBACK ChartProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The background is not erased, since WM_PAINT copies over the whole client; erasing first would
  // flicker.
  if (msg == WM_ERASEBKGND) return 1;
  if (msg != WM_PAINT) return DefWindowProcW(hwnd, msg, wParam, lParam);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client{};
  GetClientRect(hwnd, &client);
  // Drawn off screen first: a reading every second or two would otherwise flicker.
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1));
  HGDIOBJ old = SelectObject(memory, bitmap);
  // Until OnInitDialog stores the chart pointer the user data is zero, and nothing is drawn into
  // the bitmap before it is copied.
  if (const auto* data = reinterpret_cast<const TankChartData*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
    PaintChart(hwnd, memory, *data);
  BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  EndPaint(hwnd, &ps);
  return 0;
}

bool RegisterChartClass() {
  // Registered once per process on first use; a failed registration is kept as 0, so every later
  // call reports failure without retrying.
  static const ATOM registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // Any resize repaints the whole chart, since its margins and scale depend on the client size.
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ChartProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kChartClass;
    return RegisterClassExW(&wc);
  }();
  return registered != 0;
}

// Tells the controller whether a key went to a text entry; the class name is compared without
// regard to case.
bool IsEdit(HWND window) {
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  return _wcsicmp(name, L"Edit") == 0;
}

// The certificate's four fields before it is written; OK takes what is typed.
class CertificateFieldsDialog : public TemplateDialog {
public:
  explicit CertificateFieldsDialog(const tank::TankIdentity& identity)
      : TemplateDialog(kCertificateFieldsTemplate), identity_(identity) {}
  bool Run(HWND owner) { return RunModal(owner) == IDOK; }
  const tank::TankIdentity& Identity() const { return identity_; }

private:
  // Pairs each entry's control id with the identity member it edits, so both handlers copy all
  // four fields with one loop.
  static constexpr std::pair<int, std::string tank::TankIdentity::*> kFields[] = {
      {kIdCertVehicle, &tank::TankIdentity::vehicle},
      {kIdCertTank, &tank::TankIdentity::tankName},
      {kIdCertTechnician, &tank::TankIdentity::technician},
      {kIdCertCustomer, &tank::TankIdentity::customer}};

  void OnInitDialog() override {
    for (const auto& [id, field] : kFields) SetWindowTextUtf8(Item(id), identity_.*field);
  }
  bool OnCommand(int id, int, HWND) override {
    if (id == kIdOk) {
      // Only OK copies the entries back; after a cancel the caller never reads the identity.
      for (const auto& [field, member] : kFields) identity_.*member = WindowTextUtf8(Item(field));
      EndDialog(Hwnd(), IDOK);
      return true;
    }
    if (id == kIdCancel) {
      EndDialog(Hwnd(), IDCANCEL);
      return true;
    }
    return false;
  }

  tank::TankIdentity identity_;
};

}  // namespace

// The cue brush lives as long as the object, since WM_CTLCOLORSTATIC hands it out on every repaint
// of the status line.
TankWindow::TankWindow(ISensorBackend& sensor, TankWindowOptions options)
    : ResizableDialog(kTankTemplate, kTankLayout), cueBrush_(CreateSolidBrush(kCueColour)) {
  controller_ = std::make_unique<TankWindowController>(sensor, static_cast<ITankWindowView&>(*this), std::move(options));
}

TankWindow::~TankWindow() {
  // A window still open is destroyed first; the controller hears OnClose here only if Close never
  // ran.
  if (IsOpen()) DestroyWindow(Hwnd());
  if (!closed_) controller_->OnClose();
  DeleteObject(cueBrush_);
}

HWND TankWindow::Create(HWND owner) {
  if (!RegisterChartClass()) return nullptr;
  return TemplateDialog::Create(owner);
}

CustomControl TankWindow::CustomControlOf(int id) const {
  switch (id) {
    case kIdTankLevelChart:
    case kIdTankCurve:
      return {kChartClass, 0, WS_EX_CLIENTEDGE};
    case kIdTankPoints:
      return {L"LISTBOX", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case kIdTankChecks:
      // A finding is one long sentence: its row wraps to show it whole.
      return {L"LISTBOX", kWrappedListStyle, WS_EX_CLIENTEDGE};
    default:
      return {};
  }
}

void TankWindow::OnInitDialog() {
  // Recorded at the designed size with the frame the template gives; the sizing border comes
  // after, so this window places its controls in proportion but leaves the main window's shared
  // fonts alone.
  ResizableDialog::OnInitDialog();
  HWND hwnd = Hwnd();
  prompts_.SetOwner(hwnd);
  RECT window{};
  GetWindowRect(hwnd, &window);
  // Its font does not shrink: never smaller than designed (at two thirds its texts were cut).
  const LayoutSize minimum = FixedFontMinimumSize(window.right - window.left, window.bottom - window.top);
  minimum_ = {minimum.width, minimum.height};
  // Only now does the frame gain a sizing border and minimise and maximise boxes; SWP_FRAMECHANGED
  // recomputes the frame without moving or sizing the window.
  SetWindowLongW(hwnd, GWL_STYLE, GetWindowLongW(hwnd, GWL_STYLE) | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  // The modal frame goes, and WS_EX_APPWINDOW gives this owned window its own taskbar button.
  SetWindowLongW(hwnd, GWL_EXSTYLE, (GetWindowLongW(hwnd, GWL_EXSTYLE) & ~WS_EX_DLGMODALFRAME) | WS_EX_APPWINDOW);
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  for (int id : {kIdTankLevelChart, kIdTankCurve})
    SetWindowLongPtrW(Item(id), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&chart_));
  // The controller starts last, once every control exists and the charts can reach their data.
  controller_->Start();
}

bool TankWindow::PreTranslate(const MSG& msg) {
  // Only key presses aimed at this window or one of its controls count; keys for other windows
  // pass through.
  if (!IsOpen() || msg.message != WM_KEYDOWN || (msg.hwnd != Hwnd() && !IsChild(Hwnd(), msg.hwnd))) return false;
  uint32_t code = 0;
  if (msg.wParam == VK_SPACE) code = kKeySpacePressed;
  if (msg.wParam == VK_RETURN) code = kKeyEnterPressed;
  return code && controller_->OnKey(code, IsEdit(msg.hwnd));
}

bool TankWindow::OnCommand(int id, int code, HWND) {
  if (id == IDOK) return true;  // Enter presses nothing here
  if (id == IDCANCEL) {
    Close();
    return true;
  }
  // A selection in the point list reaches the controller as a row index, or as nullopt when LB_ERR
  // says no row is selected.
  if (id == kIdTankPoints && code == LBN_SELCHANGE) {
    const LRESULT row = SendMessageW(Item(kIdTankPoints), LB_GETCURSEL, 0, 0);
    controller_->OnPointSelected(row == LB_ERR ? std::nullopt : std::optional<size_t>(static_cast<size_t>(row)));
    return true;
  }
  if (code != BN_CLICKED) return false;
  switch (id) {
    case kIdTankBegin: controller_->OnBegin(); return true;
    case kIdTankResume: controller_->OnResume(); return true;
    case kIdTankCapture: controller_->OnCapture(); return true;
    case kIdTankDelete: controller_->OnDeleteLast(); return true;
    case kIdTankRedo: controller_->OnRedoLast(); return true;
    case kIdTankCorrect: controller_->OnCorrectLitres(); return true;
    case kIdTankExport: controller_->OnExport(); return true;
    case kIdTankCertificate: controller_->OnCertificate(); return true;
    case kIdTankDemoPour: controller_->OnDemoPour(); return true;
    case kIdTankClose: Close(); return true;
    default: return false;
  }
}

INT_PTR TankWindow::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
  switch (msg) {
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      // The minimum track size comes from the designed size worked out in OnInitDialog; the
      // message is not passed on to ResizableDialog.
      info->ptMinTrackSize = {minimum_.cx, minimum_.cy};
      handled = true;
      return 0;
    }
    case WM_CLOSE:
      Close();
      handled = true;
      return 0;
    case WM_MEASUREITEM:
      if (wParam != kIdTankChecks) break;
      MeasureWrappedRow(Item(kIdTankChecks), *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
      handled = true;
      return TRUE;
    case WM_DRAWITEM:
      if (wParam != kIdTankChecks) break;
      DrawWrappedRow(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      handled = true;
      return TRUE;
    case WM_TIMER:
      if (wParam == kCueTimer) {
        // The cue fires once: the timer stops at its first tick, and the status line repaints in
        // its normal colour.
        KillTimer(Hwnd(), kCueTimer);
        cueShown_ = false;
        InvalidateRect(Item(kIdTankStatus), nullptr, TRUE);
        handled = true;
        return 0;
      }
      break;
    case WM_CTLCOLORSTATIC:
      // While the cue is shown, the status text's background and the returned brush both paint the
      // control in the cue colour.
      if (cueShown_ && reinterpret_cast<HWND>(lParam) == Item(kIdTankStatus)) {
        SetBkColor(reinterpret_cast<HDC>(wParam), kCueColour);
        handled = true;
        return reinterpret_cast<INT_PTR>(cueBrush_);
      }
      break;
    case Prompts::kShowMessage:
      prompts_.ShowNext();
      handled = true;
      return 0;
    default:
      break;
  }
  return ResizableDialog::OnMessage(msg, wParam, lParam, handled);
}

void TankWindow::Close() {
  // Set before DestroyWindow, so a repeated Close or the destructor does not call OnClose again.
  if (!closed_) controller_->OnClose();
  closed_ = true;
  DestroyWindow(Hwnd());
}

// ---- ITankWindowView --------------------------------------------------------------------------

void TankWindow::SetText(int id, const std::string& text) { SetWindowTextUtf8(Item(id), text); }

std::string TankWindow::Text(int id) const { return ItemTextUtf8(Hwnd(), id); }

void TankWindow::SetEnabled(int id, bool enabled) {
  if (HWND w = Item(id)) EnableWindow(w, enabled);
}

void TankWindow::SetVisible(int id, bool visible) {
  if (HWND w = Item(id)) ShowWindow(w, visible ? SW_SHOWNA : SW_HIDE);
}

void TankWindow::ShowPoints(const std::vector<std::string>& rows, std::optional<size_t> selected) {
  HWND list = Item(kIdTankPoints);
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  // With the same row count, each row is replaced in place so the list keeps its scroll position.
  // A different count refills the list and scrolls the last row into view.
  if (count != static_cast<LRESULT>(rows.size())) {
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const std::string& row : rows)
      SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromUtf8(row).c_str()));
    if (!rows.empty()) SendMessageW(list, LB_SETTOPINDEX, rows.size() - 1, 0);
  } else {
    for (size_t i = 0; i < rows.size(); ++i) {
      // Deleting and then inserting at i leaves the other rows' indices unchanged.
      SendMessageW(list, LB_DELETESTRING, i, 0);
      SendMessageW(list, LB_INSERTSTRING, i, reinterpret_cast<LPARAM>(WideFromUtf8(rows[i]).c_str()));
    }
  }
  // Without a selection, (WPARAM)-1 clears the list's selection.
  SendMessageW(list, LB_SETCURSEL, selected ? static_cast<WPARAM>(*selected) : static_cast<WPARAM>(-1), 0);
}

void TankWindow::ShowChecks(const std::vector<std::string>& rows) {
  // Refilled only when a finding changed: every refresh would scroll the list back down.
  if (rows == checks_) return;
  checks_ = rows;
  FillWrappedList(Item(kIdTankChecks), rows);
}

void TankWindow::OnLayoutChanged() { RefitWrappedRows(Item(kIdTankChecks)); }

void TankWindow::ShowCharts(const TankChartData& data) {
  // The charts read chart_ through their stored pointer, so a copy and an invalidate are enough;
  // FALSE skips erasing, since the charts paint every pixel.
  chart_ = data;
  for (int id : {kIdTankLevelChart, kIdTankCurve}) InvalidateRect(Item(id), nullptr, FALSE);
}

void TankWindow::CaptureCue() {
  // Beeps, tints the status line through WM_CTLCOLORSTATIC, and starts the timer that removes the
  // tint; a second cue restarts the same timer.
  MessageBeep(MB_ICONASTERISK);
  cueShown_ = true;
  InvalidateRect(Item(kIdTankStatus), nullptr, TRUE);
  SetTimer(Hwnd(), kCueTimer, kCueMs, nullptr);
}

void TankWindow::Inform(const std::string& text) { prompts_.Inform(text); }

void TankWindow::InformDone(const std::string& text) { prompts_.InformDone(text); }

std::string TankWindow::AskTableFileName(const std::string& proposedName, size_t& typeIndex, std::string& shownPath) {
  const std::wstring path = win32::AskTableFileName(Hwnd(), proposedName, typeIndex);
  if (path.empty()) return {};
  shownPath = Utf8FromWide(path);
  return shownPath;  // paths are UTF-8 inside the program on every platform
}

bool TankWindow::AskCertificateFields(tank::TankIdentity& identity) {
  CertificateFieldsDialog dialog(identity);
  // The caller's identity changes only when the dialog ends with OK.
  if (!dialog.Run(Hwnd())) return false;
  identity = dialog.Identity();
  return true;
}

std::string TankWindow::AskDocumentFileName(const std::string& proposedName, std::string& shownPath) {
  FileDialogRequest request = SaveDialog(FileFilter({L"Страница HTML (*.html)", L"*.html"}), WideFromUtf8(proposedName));
  request.defaultExtension = L"html";
  const std::wstring path = AskFileName(Hwnd(), request).path;
  if (path.empty()) return {};
  shownPath = Utf8FromWide(path);
  return shownPath;  // paths are UTF-8 inside the program on every platform
}

// Shown from this window's own queue, so the box and its action go with the window.
void TankWindow::OfferToOpen(const std::string& text, std::function<void()> open) {
  prompts_.InformDoneWithAction(text, kOpenDocumentButton, std::move(open));
}

}  // namespace zentrel::win32
