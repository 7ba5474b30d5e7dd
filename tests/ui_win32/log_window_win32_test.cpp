// The Windows log window on a thirty-day log: the table and the line, resizing, zoom and pan by
// the wheel, the rubber band, drags and keys, the read-out under the pointer, saving in every
// form, and opening saved files. Input arrives as posted messages, the way the system delivers a
// person's mouse and keys, and is handled by the window's own message loop.
#include "ui/win32/log_window.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/file.h"
#include "foundation/wide_text.h"
#include "sensor_data/log_csv.h"
#include "sensor_data/log_export.h"
#include "ui/behaviour/log_view_model.h"
#include "ui/win32/message_pump.h"
#include "window_fixture.h"

namespace zentrel::win32 {
namespace {

LogWindowView ViewOf(HWND window) {
  LogWindowView view;
  EXPECT_TRUE(QueryLogWindow(window, view));
  return view;
}

// Thirty days of two-minute values, four digits each, newest first.
LogViewData MonthLog() {
  LogViewData data;
  data.validity = kLogValid;
  data.log.utcTime = 500'000'000;
  data.log.sensorTime = 40'000'000;
  data.log.blocks = 720;
  for (uint32_t i = 0; i < 720 * 30; ++i)
    data.log.entries.push_back({40'000'000 - 120 * i, 2925 + (i * 7) % 1000});
  data.raw = "UTC:500000000\r";
  data.stationId = 12345;
  data.sensorId = "E123456";
  return data;
}

class TempFolder {
public:
  TempFolder() : path_(MakeTemporaryFolder("zentrel-logwin-")) {}
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(WideFromUtf8(path_)), ignored);
  }
  std::wstring File(const wchar_t* name) const { return WideFromUtf8(path_) + L"\\" + name; }

private:
  std::string path_;
};

std::string ReadFile(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The pixels of a PNG file as 32-bit BGRA rows; empty when it is not one.
struct Picture {
  UINT width = 0, height = 0;
  std::vector<uint32_t> pixels;
  size_t Count(COLORREF colour) const {
    const uint32_t bgra = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    size_t n = 0;
    for (uint32_t p : pixels) n += (p & 0xFFFFFF) == bgra;
    return n;
  }
};

Picture DecodePng(const std::wstring& path) {
  Picture picture;
  IWICImagingFactory* factory = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICFormatConverter* converter = nullptr;
  GUID format{};
  if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                 reinterpret_cast<void**>(&factory))) &&
      SUCCEEDED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                   &decoder)) &&
      SUCCEEDED(decoder->GetContainerFormat(&format)) && format == GUID_ContainerFormatPng &&
      SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
      SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                      WICBitmapPaletteTypeCustom)) &&
      SUCCEEDED(converter->GetSize(&picture.width, &picture.height))) {
    picture.pixels.resize(size_t{picture.width} * picture.height);
    if (FAILED(converter->CopyPixels(nullptr, picture.width * 4, picture.width * picture.height * 4,
                                     reinterpret_cast<BYTE*>(picture.pixels.data()))))
      picture.pixels.clear();
  }
  for (IUnknown* p : std::initializer_list<IUnknown*>{converter, frame, decoder, factory})
    if (p) p->Release();
  return picture;
}

// Answers this thread's dialogs as a person would, from a timer that their own loops deliver:
// a message box with OK, keeping its text; a file dialog with the next of `files` (an empty one
// cancels), keeping the name it proposed.
class DialogAnswers {
public:
  explicit DialogAnswers(std::vector<std::wstring> files = {}) : files_(std::move(files)) {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 50, &DialogAnswers::OnTimer);
  }
  ~DialogAnswers() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  const std::vector<std::wstring>& Messages() const { return messages_; }
  const std::vector<std::wstring>& Proposed() const { return proposed_; }

private:
  static constexpr int kFileNameCombo = 0x47C;  // the file dialogs' name field
  static constexpr int kFileNameEdit = 0x480;

  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (current_) EnumThreadWindows(GetCurrentThreadId(), &DialogAnswers::Answer, 0);
  }
  static BOOL CALLBACK Answer(HWND window, LPARAM) {
    wchar_t cls[32] = {};
    GetClassNameW(window, cls, 32);
    if (std::wstring_view(cls) != L"#32770" || !IsWindowVisible(window) || window == current_->answered_) return TRUE;
    current_->answered_ = window;  // the answer is posted: the dialog closes after this tick
    if (HWND message = GetDlgItem(window, 0xFFFF)) {
      current_->messages_.push_back(WindowTextW(message));
      PostMessageW(window, WM_COMMAND, IDOK, 0);
      return FALSE;
    }
    HWND name = GetDlgItem(window, kFileNameCombo);
    if (!name) name = GetDlgItem(window, kFileNameEdit);
    current_->proposed_.push_back(WindowTextW(name));
    std::wstring file;
    if (!current_->files_.empty()) {
      file = current_->files_.front();
      current_->files_.erase(current_->files_.begin());
    }
    if (!file.empty()) SetWindowTextW(name, file.c_str());
    PostMessageW(window, WM_COMMAND, file.empty() ? IDCANCEL : IDOK, 0);
    return FALSE;
  }

  static inline DialogAnswers* current_ = nullptr;
  UINT_PTR timer_ = 0;
  HWND answered_ = nullptr;
  std::vector<std::wstring> files_;
  std::vector<std::wstring> messages_;
  std::vector<std::wstring> proposed_;
};

// The log windows of this thread, in no particular order.
std::vector<HWND> LogWindows() {
  std::vector<HWND> found;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM list) {
        LogWindowView view;
        if (QueryLogWindow(window, view)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// Presses the window's button with this text, as a click does; false when there is none.
bool PressButton(HWND window, const std::wstring& text) {
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (WindowTextW(child) != text) continue;
    SendMessageW(child, BM_CLICK, 0, 0);
    return true;
  }
  return false;
}

class LogWindowWin32 : public test::WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    data = MonthLog();
    model = std::make_unique<CLogViewModel>(data);
    window = ShowLogWindow(nullptr, data);
    ASSERT_NE(window, nullptr);
    // Away from the pointer, which would otherwise hover over the chart.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    SetWindowPos(window, nullptr, 20, 20, 1100, 600, SWP_NOZORDER);
    Pump();
  }
  void TearDown() override {
    if (window && IsWindow(window)) DestroyWindow(window);
    WindowTest::TearDown();
  }

  // The time at x in the chart's client area, by the plot the window reports.
  double TimeAt(int x) const {
    const LogWindowView v = ViewOf(window);
    return v.visibleStart +
           (x - v.plotRect.left) * (v.visibleEnd - v.visibleStart) / (v.plotRect.right - v.plotRect.left);
  }
  void PostToChart(UINT msg, WPARAM wParam, int x, int y) {
    ::PostMessageW(ViewOf(window).chart, msg, wParam, MAKELPARAM(x, y));
    Pump();
  }
  void Key(WPARAM key) {
    ::PostMessageW(ViewOf(window).chart, WM_KEYDOWN, key, 1);
    Pump();
  }
  void Wheel(int notches, POINT at) {
    const LogWindowView v = ViewOf(window);
    ClientToScreen(v.chart, &at);
    ::PostMessageW(v.chart, WM_MOUSEWHEEL, MAKEWPARAM(0, notches * WHEEL_DELTA), MAKELPARAM(at.x, at.y));
    Pump();
  }
  POINT PlotCentre() const {
    const RECT p = ViewOf(window).plotRect;
    return {(p.left + p.right) / 2, (p.top + p.bottom) / 2};
  }

  LogViewData data;
  std::unique_ptr<CLogViewModel> model;
  HWND window = nullptr;
};

TEST_F(LogWindowWin32, ShowsEveryEntryAndTheWholeMonth) {
  const LogWindowView v = ViewOf(window);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(v.tableRows, 21600u);
  EXPECT_EQ(v.lineSegments, 1u);
  EXPECT_EQ(v.visibleStart, model->FullSpan().start);
  EXPECT_EQ(v.visibleEnd, model->FullSpan().end);
  EXPECT_NEAR(v.visibleEnd - v.visibleStart, 30 * 86400 - 120, 0.5);
  EXPECT_TRUE(v.readout.empty());
  wchar_t title[256] = {};
  GetWindowTextW(window, title, 256);
  EXPECT_EQ(std::wstring(title), L"Лог датчика E123456");
  // The table's first row is the newest entry, as in the files.
  wchar_t cell[64] = {};
  ListView_GetItemText(v.table, 0, 1, cell, 64);
  EXPECT_EQ(Utf8FromWide(cell), model->CellText(0, 0));
  ListView_GetItemText(v.table, 21599, 3, cell, 64);
  EXPECT_EQ(Utf8FromWide(cell), model->CellText(21599, 2));
  LogWindowView none;
  EXPECT_FALSE(QueryLogWindow(GetDesktopWindow(), none));
  EXPECT_FALSE(QueryLogWindow(nullptr, none));
}

TEST_F(LogWindowWin32, ResizingGivesTheRoomToTheChart) {
  struct Shown {
    LogWindowView view;
    RECT table{}, client{};
    LONG buttonsTop = LONG_MAX;  // the topmost button: a narrow window has two rows of them
  };
  auto resize = [&](int width, int height) {
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    Shown s{ViewOf(window)};
    GetWindowRect(s.view.table, &s.table);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&s.table), 2);
    GetClientRect(window, &s.client);
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      wchar_t cls[32] = {};
      GetClassNameW(child, cls, 32);
      RECT r{};
      GetWindowRect(child, &r);
      MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
      if (_wcsicmp(cls, L"Button") == 0) s.buttonsTop = std::min(s.buttonsTop, r.top);
    }
    return s;
  };
  // The narrow size stays above the window's smallest one, which follows the font's measures
  // (larger under Wine's null display driver).
  MINMAXINFO limits{};
  SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  const int narrowWidth = std::max<int>(950, limits.ptMinTrackSize.x + 20);
  const int narrowHeight = std::max<int>(520, limits.ptMinTrackSize.y + 20);
  const int wideWidth = std::min(narrowWidth + 350, GetSystemMetrics(SM_CXMAXTRACK));
  const int wideHeight = std::min(narrowHeight + 180, GetSystemMetrics(SM_CYMAXTRACK));
  if (wideWidth < narrowWidth + 100 || wideHeight < narrowHeight + 50)
    GTEST_SKIP() << "this screen leaves no room above the window's smallest size (Wine's null driver?)";
  const Shown wide = resize(wideWidth, wideHeight);
  const Shown narrow = resize(narrowWidth, narrowHeight);
  ASSERT_LT(narrow.client.right, wide.client.right);
  // The table keeps the width its columns need; the chart gives way, in width and height.
  EXPECT_EQ(narrow.table.right - narrow.table.left, wide.table.right - wide.table.left);
  EXPECT_EQ((wide.view.chartRect.right - wide.view.chartRect.left) - (narrow.view.chartRect.right - narrow.view.chartRect.left),
            wide.client.right - narrow.client.right);
  // All the height the buttons leave goes to the chart (less in a narrow window, where they take
  // two rows).
  EXPECT_EQ((wide.view.chartRect.bottom - wide.view.chartRect.top) - (narrow.view.chartRect.bottom - narrow.view.chartRect.top),
            wide.buttonsTop - narrow.buttonsTop);
  EXPECT_GE(wide.buttonsTop - narrow.buttonsTop, wide.client.bottom - narrow.client.bottom);
  // Side by side within the window, neither under the other.
  EXPECT_LT(narrow.view.chartRect.right, narrow.table.left);
  EXPECT_LE(narrow.table.right, narrow.client.right);
  EXPECT_GT(narrow.view.plotRect.right - narrow.view.plotRect.left, 200);
  // The time span shown does not change with the size.
  EXPECT_EQ(narrow.view.visibleStart, wide.view.visibleStart);
  EXPECT_EQ(narrow.view.visibleEnd, wide.view.visibleEnd);
}

// At its smallest the window still shows the whole table, a chart and every button.
TEST_F(LogWindowWin32, TheSmallestWindowStillShowsEverything) {
  const LogWindowView big = ViewOf(window);
  RECT tableBig{};
  GetWindowRect(big.table, &tableBig);
  SetWindowPos(window, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  const LogWindowView v = ViewOf(window);
  RECT table{}, client{};
  GetWindowRect(v.table, &table);
  GetClientRect(window, &client);
  EXPECT_EQ(table.right - table.left, tableBig.right - tableBig.left);
  EXPECT_GE(v.chartRect.right - v.chartRect.left, 300);
  EXPECT_GE(v.chartRect.bottom - v.chartRect.top, 150);
  // The buttons in one row (two in a narrow window), none over another, all inside the window.
  std::vector<RECT> buttons;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t cls[32] = {};
    GetClassNameW(child, cls, 32);
    if (_wcsicmp(cls, L"Button") != 0) continue;
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    buttons.push_back(r);
  }
  ASSERT_EQ(buttons.size(), 8u);  // the view, open, the fuel report page and CSV, the four saves
  for (size_t i = 0; i < buttons.size(); ++i) {
    EXPECT_GE(buttons[i].left, 0);
    EXPECT_LE(buttons[i].right, client.right);
    EXPECT_LE(buttons[i].bottom, client.bottom);
    for (size_t j = i + 1; j < buttons.size(); ++j) {
      RECT both{};
      EXPECT_FALSE(IntersectRect(&both, &buttons[i], &buttons[j])) << i << " and " << j;
    }
  }
}

TEST_F(LogWindowWin32, TheWheelZoomsAboutThePointerAndHomeShowsEverything) {
  const TimeSpan full = model->FullSpan();
  const RECT plot = ViewOf(window).plotRect;
  const POINT at{plot.left + (plot.right - plot.left) / 4, (plot.top + plot.bottom) / 2};
  const double anchor = TimeAt(at.x);
  Wheel(1, at);
  LogWindowView v = ViewOf(window);
  EXPECT_NEAR(v.visibleEnd - v.visibleStart, full.Length() * kZoomInFactor, 1e-6 * full.Length());
  EXPECT_NEAR(TimeAt(at.x), anchor, 1e-6 * full.Length());  // the time under the pointer stays
  Wheel(3, at);
  v = ViewOf(window);
  EXPECT_NEAR(v.visibleEnd - v.visibleStart, full.Length() * std::pow(kZoomInFactor, 4), 1e-6 * full.Length());
  Wheel(-2, at);
  v = ViewOf(window);
  EXPECT_NEAR(v.visibleEnd - v.visibleStart, full.Length() * std::pow(kZoomInFactor, 2), 1e-6 * full.Length());
  Wheel(2, at);
  Key(VK_HOME);
  v = ViewOf(window);
  EXPECT_EQ(v.visibleStart, full.start);
  EXPECT_EQ(v.visibleEnd, full.end);
}

TEST_F(LogWindowWin32, KeysPanAndZoom) {
  Wheel(2, PlotCentre());
  const LogWindowView before = ViewOf(window);
  const double length = before.visibleEnd - before.visibleStart;
  Key(VK_LEFT);
  LogWindowView v = ViewOf(window);
  EXPECT_NEAR(v.visibleStart, before.visibleStart - length * kKeyPanShare, 1e-6);
  EXPECT_NEAR(v.visibleEnd - v.visibleStart, length, 1e-6);
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  v = ViewOf(window);
  EXPECT_NEAR(v.visibleStart, before.visibleStart + length * kKeyPanShare, 1e-6);
  Key(VK_ADD);
  EXPECT_NEAR(ViewOf(window).visibleEnd - ViewOf(window).visibleStart, length * kZoomInFactor, 1e-6);
  Key(VK_OEM_MINUS);
  EXPECT_NEAR(ViewOf(window).visibleEnd - ViewOf(window).visibleStart, length, 1e-6);
}

// Through the program's own message delivery, which runs the dialog keyboard of every window:
// the chart has the keyboard from the start, keeps the arrows and Esc, and Tab leaves it.
TEST_F(LogWindowWin32, TheKeyboardReachesTheChartAndTabMovesOn) {
  SetFocus(window);
  const HWND chart = ViewOf(window).chart;
  ASSERT_EQ(GetFocus(), chart);
  auto press = [&](WPARAM key) {
    MSG msg{GetFocus(), WM_KEYDOWN, key, 1, 0, {}};
    DeliverMessage(nullptr, msg);
    Pump();
  };
  press(VK_ADD);
  const LogWindowView zoomed = ViewOf(window);
  ASSERT_LT(zoomed.visibleEnd - zoomed.visibleStart, model->FullSpan().Length());
  press(VK_LEFT);
  EXPECT_LT(ViewOf(window).visibleStart, zoomed.visibleStart);
  press(VK_HOME);
  EXPECT_EQ(ViewOf(window).visibleStart, model->FullSpan().start);
  EXPECT_TRUE(IsWindow(window));
  press(VK_TAB);
  EXPECT_NE(GetFocus(), chart);
  EXPECT_TRUE(IsChild(window, GetFocus()));
  // Esc closes the log window as it does the tank and history windows.
  press(VK_ESCAPE);
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(LogWindowWin32, TheRubberBandShowsWhatItSpans) {
  const RECT plot = ViewOf(window).plotRect;
  const int y = (plot.top + plot.bottom) / 2;
  const int from = plot.left + 100, to = plot.left + 300;
  const double t1 = TimeAt(from), t2 = TimeAt(to);
  PostToChart(WM_LBUTTONDOWN, MK_LBUTTON, to, y);  // right to left picks the same
  PostToChart(WM_MOUSEMOVE, MK_LBUTTON, (from + to) / 2, y);
  PostToChart(WM_MOUSEMOVE, MK_LBUTTON, from, y);
  PostToChart(WM_LBUTTONUP, 0, from, y);
  LogWindowView v = ViewOf(window);
  EXPECT_NEAR(v.visibleStart, t1, 1e-6);
  EXPECT_NEAR(v.visibleEnd, t2, 1e-6);
  // A click is not a band.
  PostToChart(WM_LBUTTONDOWN, MK_LBUTTON, from, y);
  PostToChart(WM_LBUTTONUP, 0, from + 1, y);
  EXPECT_EQ(ViewOf(window).visibleStart, v.visibleStart);
  EXPECT_EQ(ViewOf(window).visibleEnd, v.visibleEnd);
  // A right click zooms back out.
  PostToChart(WM_RBUTTONDOWN, MK_RBUTTON, from, y);
  PostToChart(WM_RBUTTONUP, 0, from, y);
  EXPECT_NEAR(ViewOf(window).visibleEnd - ViewOf(window).visibleStart, 2 * (t2 - t1), 1e-6);
}

TEST_F(LogWindowWin32, CtrlAndMiddleDragsPan) {
  Wheel(3, PlotCentre());
  const POINT c = PlotCentre();
  struct Drag {
    UINT down, up;
    WPARAM keys;
  };
  for (const Drag& d : {Drag{WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON | MK_CONTROL},
                        Drag{WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON}}) {
    SCOPED_TRACE(d.down);
    const LogWindowView before = ViewOf(window);
    const double shift = TimeAt(c.x + 80) - TimeAt(c.x);
    PostToChart(d.down, d.keys, c.x, c.y);
    PostToChart(WM_MOUSEMOVE, d.keys, c.x + 40, c.y);
    PostToChart(WM_MOUSEMOVE, d.keys, c.x + 80, c.y);
    PostToChart(d.up, 0, c.x + 80, c.y);
    // Dragging the line right shows earlier times; the length stays.
    const LogWindowView after = ViewOf(window);
    EXPECT_NEAR(after.visibleStart, before.visibleStart - shift, 1e-3);
    EXPECT_NEAR(after.visibleEnd, before.visibleEnd - shift, 1e-3);
  }
}

TEST_F(LogWindowWin32, TheReadoutNamesTheEntryUnderThePointer) {
  const RECT plot = ViewOf(window).plotRect;
  for (int x : {static_cast<int>(plot.left), static_cast<int>((plot.left + plot.right) / 2), static_cast<int>(plot.right)}) {
    SCOPED_TRACE(x);
    PostToChart(WM_MOUSEMOVE, 0, x, (plot.top + plot.bottom) / 2);
    const std::optional<size_t> nearest = model->NearestInTime(TimeAt(x));
    ASSERT_TRUE(nearest);
    EXPECT_EQ(Utf8FromWide(ViewOf(window).readout), model->Readout(*nearest));
  }
  // The oldest and newest entries sit on the plot's edges.
  PostToChart(WM_MOUSEMOVE, 0, plot.left, plot.top);
  EXPECT_EQ(Utf8FromWide(ViewOf(window).readout), model->Readout(0));
  PostToChart(WM_MOUSEMOVE, 0, plot.right, plot.bottom);
  EXPECT_EQ(Utf8FromWide(ViewOf(window).readout), model->Readout(model->Times().size() - 1));
  PostToChart(WM_MOUSEMOVE, 0, plot.left - 20, plot.top);  // over the value labels
  EXPECT_TRUE(ViewOf(window).readout.empty());
  PostToChart(WM_MOUSEMOVE, 0, (plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2);
  EXPECT_FALSE(ViewOf(window).readout.empty());
  PostToChart(WM_MOUSELEAVE, 0, 0, 0);
  EXPECT_TRUE(ViewOf(window).readout.empty());
}

TEST_F(LogWindowWin32, SavesEveryFormWithoutAsking) {
  TempFolder dir;
  ASSERT_TRUE(SaveLogWindowAs(window, LogFileKind::Csv, dir.File(L"log.csv")));
  EXPECT_EQ(ReadFile(dir.File(L"log.csv")), LogCsvText(data.log));
  ASSERT_TRUE(SaveLogWindowAs(window, LogFileKind::Raw, dir.File(L"raw.txt")));
  EXPECT_EQ(ReadFile(dir.File(L"raw.txt")), data.raw);
  ASSERT_TRUE(SaveLogWindowAs(window, LogFileKind::Entries, dir.File(L"Лог.txt")));
  const std::string entries = ReadFile(dir.File(L"Лог.txt"));
  std::string line;
  FormatLogEntry(data.log, 21599, line);
  ASSERT_GE(entries.size(), line.size());
  EXPECT_EQ(entries.substr(entries.size() - line.size()), line);

  // The picture is the chart as shown under a line naming the sensor and the span: the chart's
  // width, a caption's height more, the line drawn, no pointer marker.
  const POINT c = PlotCentre();
  PostToChart(WM_MOUSEMOVE, 0, c.x, c.y);
  ASSERT_FALSE(ViewOf(window).readout.empty());
  ASSERT_TRUE(SaveLogWindowAs(window, LogFileKind::Png, dir.File(L"chart.png")));
  EXPECT_EQ(ReadFile(dir.File(L"chart.png")).substr(1, 3), "PNG");
  const Picture picture = DecodePng(dir.File(L"chart.png"));
  const RECT chart = ViewOf(window).chartRect;
  EXPECT_EQ(picture.width, static_cast<UINT>(chart.right - chart.left));
  EXPECT_GT(picture.height, static_cast<UINT>(chart.bottom - chart.top));
  EXPECT_LT(picture.height, static_cast<UINT>(chart.bottom - chart.top) + 60);
  EXPECT_GT(picture.Count(RGB(32, 96, 176)), picture.width);  // the line, across the plot
  EXPECT_EQ(picture.Count(RGB(220, 40, 40)), 0u);            // no marker
  EXPECT_GT(picture.Count(RGB(255, 255, 255)), picture.pixels.size() / 4);  // drawn on white

  // Where nothing can be written, or there is nothing to write, it says so.
  EXPECT_FALSE(SaveLogWindowAs(window, LogFileKind::Csv, dir.File(L"no\\such\\folder\\log.csv")));
  EXPECT_FALSE(SaveLogWindowAs(window, LogFileKind::Png, dir.File(L"no\\such\\folder\\chart.png")));
  LogViewData noRaw = MonthLog();
  noRaw.raw.clear();
  HWND other = ShowLogWindow(window, std::move(noRaw));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(GetWindow(other, GW_OWNER), window);
  EXPECT_FALSE(SaveLogWindowAs(other, LogFileKind::Raw, dir.File(L"none.txt")));
  EXPECT_FALSE(PathExists(Utf8FromWide(dir.File(L"none.txt"))));
  DestroyWindow(other);
}

TEST_F(LogWindowWin32, SavedFilesOpenAgainAndBadOnesAreReported) {
  TempFolder dir;
  const std::wstring saved = dir.File(L"20260101000000_12345_E123456_raw.txt");
  std::string raw = "UTC:500000000\rAGA,TS:1:9000\rTR:E777:1,LL:1:1\rL:1:0:8900";
  for (int i = 0; i < 30; ++i) raw += "," + std::to_string(1000 + i);
  raw += "\rGLE\r";
  ASSERT_TRUE(WriteFileAtomically(Utf8FromWide(saved), raw, 0600));
  HWND again = OpenLogFile(window, saved);
  ASSERT_NE(again, nullptr);
  Pump();
  EXPECT_EQ(ViewOf(again).tableRows, 30u);
  wchar_t title[256] = {};
  GetWindowTextW(again, title, 256);
  EXPECT_EQ(std::wstring(title), L"Лог датчика E123456 — 20260101000000_12345_E123456_raw.txt");
  DestroyWindow(again);

  const std::wstring text = dir.File(L"notes.txt");
  ASSERT_TRUE(WriteFileAtomically(Utf8FromWide(text), "hello\r", 0600));
  struct BadFile {
    std::wstring path;
    const wchar_t* says;
  };
  for (const BadFile& bad : {BadFile{text, L"не содержит действительных данных лога"},
                             BadFile{dir.File(L"absent.txt"), L"Не удалось открыть файл"}}) {
    SCOPED_TRACE(Utf8FromWide(bad.path));
    DialogAnswers answers;
    EXPECT_EQ(OpenLogFile(window, bad.path), nullptr);
    ASSERT_EQ(answers.Messages().size(), 1u);
    EXPECT_NE(answers.Messages()[0].find(bad.says), std::wstring::npos) << Utf8FromWide(answers.Messages()[0]);
  }
}

// The buttons ask for a name, proposing the log's, and write there; a file that cannot be written
// is reported, a cancelled request writes nothing.
TEST_F(LogWindowWin32, TheSaveButtonsAskWriteAndReportFailures) {
  TempFolder dir;
  struct Button {
    const wchar_t* text;
    LogFileKind kind;
    const wchar_t* file;
  };
  // A name longer than a folder entry may be: the dialog takes it, writing fails.
  const std::wstring tooLong = L"C:\\" + std::wstring(252, L'a') + L".txt";
  for (const Button& b : {Button{L"Сохранить данные лога...", LogFileKind::Entries, L"m.txt"},
                          Button{L"Сохранить сырые данные...", LogFileKind::Raw, L"raw.txt"},
                          Button{L"Сохранить CSV...", LogFileKind::Csv, L"log.csv"},
                          Button{L"Сохранить график PNG...", LogFileKind::Png, L"chart.png"}}) {
    SCOPED_TRACE(Utf8FromWide(b.text));
    DialogAnswers answers({dir.File(b.file), tooLong, L""});
    for (int press = 0; press < 3; ++press) ASSERT_TRUE(PressButton(window, b.text));
    ASSERT_EQ(answers.Proposed().size(), 3u);
    EXPECT_EQ(Utf8FromWide(answers.Proposed()[0]), model->ProposedName(b.kind));
    EXPECT_FALSE(ReadFile(dir.File(b.file)).empty());
    ASSERT_EQ(answers.Messages().size(), 1u);  // the failure only
    EXPECT_EQ(answers.Messages()[0], L"Не удалось сохранить файл " + tooLong + L"!");
  }
  EXPECT_EQ(ReadFile(dir.File(L"log.csv")), LogCsvText(data.log));
}

TEST_F(LogWindowWin32, OpenLogShowsAnotherWindow) {
  TempFolder dir;
  const std::wstring saved = dir.File(L"20260101000000_12345_E123456.txt");
  ASSERT_TRUE(SaveLogWindowAs(window, LogFileKind::Entries, saved));
  DialogAnswers answers({saved, L""});
  ASSERT_TRUE(PressButton(window, L"Открыть лог..."));
  std::vector<HWND> windows = LogWindows();
  ASSERT_EQ(windows.size(), 2u);
  HWND again = windows[0] == window ? windows[1] : windows[0];
  EXPECT_EQ(ViewOf(again).tableRows, data.log.entries.size());
  EXPECT_EQ(WindowTextW(again), L"Лог датчика E123456 — 20260101000000_12345_E123456.txt");
  // A window without an owner lends itself as the new one's owner, so they close together.
  EXPECT_EQ(GetWindow(again, GW_OWNER), window);
  ASSERT_TRUE(PressButton(window, L"Открыть лог..."));  // cancelled
  EXPECT_EQ(LogWindows().size(), 2u);
  EXPECT_TRUE(answers.Messages().empty());
  DestroyWindow(window);
  EXPECT_FALSE(IsWindow(again));
}

TEST_F(LogWindowWin32, ClosingFreesTheWindowAndKeepsTheCallersLog) {
  const size_t entries = data.log.entries.size();
  PostMessageW(window, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(data.log.entries.size(), entries);  // the window had its own copy
  LogWindowView none;
  EXPECT_FALSE(QueryLogWindow(window, none));
}

}  // namespace
}  // namespace zentrel::win32
