#include "ui/win32/log_chart.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "foundation/wide_text.h"
#include "ui/win32/log_picture.h"
#include "ui/win32/window_object.h"

namespace zentrel::win32 {

namespace {

constexpr wchar_t kChartClass[] = L"ZentrelLogChart";
const COLORREF kLineColour = RGB(32, 96, 176);
const COLORREF kLevelBehindColour = RGB(175, 175, 175);  // the level under the litres: there, but not in the way
const COLORREF kVolumeColour = RGB(32, 96, 176);
const COLORREF kRefuelColour = RGB(0, 160, 0);
const COLORREF kDrainColour = RGB(210, 0, 0);
const COLORREF kMarkerColour = RGB(220, 40, 40);
const COLORREF kRowMarkColour = RGB(230, 120, 0);  // the entry of the row clicked in the table
const COLORREF kGridColour = RGB(225, 225, 225);
const COLORREF kAxisColour = RGB(110, 110, 110);
const COLORREF kTextColour = RGB(40, 40, 40);
const COLORREF kBandColour = RGB(205, 222, 245);
// A press and release closer than this is a click, not a rubber band.
constexpr int kSmallestBand = 4;
// Wheel notches, as Windows counts them.
constexpr double kWheelNotch = WHEEL_DELTA;

int TextHeight(HDC dc) {
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  return tm.tmHeight;
}

int TextWidth(HDC dc, const std::wstring& text) {
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

std::wstring ValueLabel(double value) {
  wchar_t text[32];
  std::swprintf(text, 32, L"%.0f", value);
  return text;
}

// The plot's margins follow the font: room for the value labels and the axis titles, on both
// sides when a second axis is there.
RECT PlotIn(HDC dc, const RECT& client, bool rightAxis) {
  const int h = TextHeight(dc);
  const int axisWidth = h + 6 + TextWidth(dc, L"000000") + 6;
  RECT plot = client;
  plot.left += axisWidth;
  plot.top += h / 2 + 6;
  plot.right -= rightAxis ? axisWidth : 2 * h;
  plot.bottom -= 2 * h + 10;
  if (plot.right < plot.left + 1) plot.right = plot.left + 1;
  if (plot.bottom < plot.top + 1) plot.bottom = plot.top + 1;
  return plot;
}

class CSelected {  // a GDI object selected into a DC for one scope
public:
  CSelected(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
  ~CSelected() { SelectObject(dc_, old_); }
  CSelected(const CSelected&) = delete;
  CSelected& operator=(const CSelected&) = delete;

private:
  HDC dc_;
  HGDIOBJ old_;
};

class CGdi {  // owns a pen, brush, font or bitmap
public:
  explicit CGdi(HGDIOBJ object) : object_(object) {}
  ~CGdi() {
    if (object_) DeleteObject(object_);
  }
  CGdi(const CGdi&) = delete;
  CGdi& operator=(const CGdi&) = delete;
  HGDIOBJ Get() const { return object_; }

private:
  HGDIOBJ object_;
};

// Collects a line's points so that those falling into one pixel column become at most four:
// the first, the lowest and highest in the order they came, and the last. The drawn line looks
// the same, but a month of entries costs a few points per column instead of dozens, and wide
// pens are slow per point.
class CColumnPoints {
public:
  explicit CColumnPoints(std::vector<POINT>& out) : out_(out) {}
  ~CColumnPoints() { Flush(); }
  CColumnPoints(const CColumnPoints&) = delete;
  CColumnPoints& operator=(const CColumnPoints&) = delete;

  void Add(POINT p) {
    if (count_ > 0 && p.x != first_.x) Flush();
    if (count_ == 0) first_ = low_ = high_ = p, lowAt_ = highAt_ = 0;
    if (p.y > low_.y) low_ = p, lowAt_ = count_;  // screen y grows downwards
    if (p.y < high_.y) high_ = p, highAt_ = count_;
    last_ = p;
    ++count_;
  }

private:
  void Flush() {
    if (count_ == 0) return;
    Push(first_);
    if (lowAt_ < highAt_) Push(low_), Push(high_);
    else Push(high_), Push(low_);
    Push(last_);
    count_ = 0;
  }
  void Push(POINT p) {
    if (out_.empty() || out_.back().x != p.x || out_.back().y != p.y) out_.push_back(p);
  }

  std::vector<POINT>& out_;
  POINT first_{}, low_{}, high_{}, last_{};
  size_t lowAt_ = 0, highAt_ = 0, count_ = 0;
};

}  // namespace

CLogChart::CLogChart(const CLogViewModel& model, std::function<void()> onHover)
    : model_(model), onHover_(std::move(onHover)), shown_(model.FullSpan()) {}

HWND CLogChart::Create(HWND parent, int id, HFONT font) {
  static const ATOM registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = ObjectWindowProc<CLogChart>;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_CROSS);
    wc.lpszClassName = kChartClass;
    return RegisterClassExW(&wc);
  }();
  if (!registered) return nullptr;
  font_ = font;
  hwnd_ = CreateWindowExW(WS_EX_CLIENTEDGE, kChartClass, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 100, 100,
                          parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), this);
  return hwnd_;
}

void CLogChart::ShowSpan(TimeSpan span) {
  shown_ = span;
  if (!hwnd_) return;
  InvalidateRect(hwnd_, nullptr, FALSE);
  // Another entry now lies under a pointer that stayed where it was.
  if (hovered_) HoverAt(pointer_.x, pointer_.y);
}

RECT CLogChart::PlotRect() const {
  RECT client{};
  GetClientRect(hwnd_, &client);
  HDC dc = GetDC(hwnd_);
  RECT plot;
  {
    CSelected font(dc, font_ ? font_ : GetStockObject(DEFAULT_GUI_FONT));
    plot = PlotIn(dc, client, Litres());
  }
  ReleaseDC(hwnd_, dc);
  return plot;
}

double CLogChart::TimeAtX(double x) const {
  const RECT plot = PlotRect();
  return shown_.start + (x - plot.left) * shown_.Length() / std::max<LONG>(1, plot.right - plot.left);
}

double CLogChart::XOfTime(double t, const RECT& plot) const {
  return plot.left + (t - shown_.start) * (plot.right - plot.left) / shown_.Length();
}

// ---- painting ---------------------------------------------------------------------------------

void CLogChart::Paint(HDC dc, const RECT& client, bool withPointer) const {
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  CSelected font(dc, font_ ? font_ : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  const RECT plot = PlotIn(dc, client, Litres());
  const int h = TextHeight(dc);
  const ValueRange values =
      NiceValueRange(model_.ValueMin(), model_.ValueMax(), std::clamp<int>((plot.bottom - plot.top) / (2 * h), 1, 10));
  const ValueRange volumes = Litres() ? fuel_->VolumeRange() : values;
  if (withPointer && drag_ == Drag::Band) {
    RECT band{std::min(dragStartX_, dragLastX_), plot.top, std::max(dragStartX_, dragLastX_), plot.bottom};
    CGdi brush(CreateSolidBrush(kBandColour));
    FillRect(dc, &band, static_cast<HBRUSH>(brush.Get()));
  }
  if (Litres()) {
    PaintAxes(dc, plot, volumes, WideFromUtf8(fuel_->VolumeTitle()));
    PaintRightAxis(dc, plot, values, L"Уровень, ед.");
  } else {
    PaintAxes(dc, plot, values, L"Значение");
  }
  // The events' strokes under the lines, so the readings stay readable over them.
  PaintEventMarks(dc, plot, volumes);
  PaintLine(dc, plot, values);
  PaintVolume(dc, plot, volumes);
  PaintRowMark(dc, plot, values);
  if (withPointer) {
    PaintMarker(dc, plot, values);
    if (GetFocus() == hwnd_) {
      RECT focus = client;
      InflateRect(&focus, -1, -1);
      DrawFocusRect(dc, &focus);
    }
  }
}

void CLogChart::PaintAxes(HDC dc, const RECT& plot, const ValueRange& values, const std::wstring& title) const {
  const int h = TextHeight(dc);
  CGdi grid(CreatePen(PS_SOLID, 1, kGridColour));
  CGdi axis(CreatePen(PS_SOLID, 1, kAxisColour));
  SetTextColor(dc, kTextColour);
  const double valueSpan = values.max - values.min;
  // Value labels and their grid lines.
  SetTextAlign(dc, TA_RIGHT | TA_TOP);
  for (double v = values.min; v <= values.max + values.step / 2; v += values.step) {
    const int y = plot.bottom - static_cast<int>(std::lround((v - values.min) * (plot.bottom - plot.top) / valueSpan));
    {
      CSelected pen(dc, grid.Get());
      MoveToEx(dc, plot.left, y, nullptr);
      LineTo(dc, plot.right, y);
    }
    const std::wstring label = ValueLabel(v);
    TextOutW(dc, plot.left - 6, y - h / 2, label.c_str(), static_cast<int>(label.size()));
  }
  // Time labels at round local times, as many as fit.
  SetTextAlign(dc, TA_CENTER | TA_TOP);
  const auto width = [dc](const std::string& label) { return TextWidth(dc, WideFromUtf8(label)); };
  for (const AxisTick& tick : FittingTimeTicks(shown_, plot.right - plot.left, h, width)) {
    const int x = static_cast<int>(std::lround(XOfTime(tick.at, plot)));
    {
      CSelected pen(dc, grid.Get());
      MoveToEx(dc, x, plot.top, nullptr);
      LineTo(dc, x, plot.bottom);
    }
    const std::wstring label = WideFromUtf8(tick.label);
    TextOutW(dc, x, plot.bottom + 4, label.c_str(), static_cast<int>(label.size()));
  }
  // The frame, then the axis titles: "Время (UTC+03:00)" under the labels, the value's upright on the left.
  {
    CSelected pen(dc, axis.Get());
    CSelected brush(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, plot.left, plot.top, plot.right + 1, plot.bottom + 1);
  }
  const std::wstring time = WideFromUtf8(model_.TimeTitle());
  TextOutW(dc, (plot.left + plot.right) / 2, plot.bottom + 6 + h, time.c_str(), static_cast<int>(time.size()));
  LOGFONTW upright{};
  GetObjectW(font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT), sizeof upright, &upright);
  upright.lfEscapement = upright.lfOrientation = 900;
  CGdi turned(CreateFontIndirectW(&upright));
  CSelected turnedFont(dc, turned.Get());
  TextOutW(dc, 2, (plot.top + plot.bottom) / 2, title.c_str(), static_cast<int>(title.size()));
  SetTextAlign(dc, TA_LEFT | TA_TOP);
}

void CLogChart::PaintRightAxis(HDC dc, const RECT& plot, const ValueRange& values, const std::wstring& title) const {
  const int h = TextHeight(dc);
  SetTextColor(dc, kTextColour);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  const double valueSpan = values.max - values.min;
  for (double v = values.min; v <= values.max + values.step / 2; v += values.step) {
    const int y = plot.bottom - static_cast<int>(std::lround((v - values.min) * (plot.bottom - plot.top) / valueSpan));
    const std::wstring label = ValueLabel(v);
    TextOutW(dc, plot.right + 6, y - h / 2, label.c_str(), static_cast<int>(label.size()));
  }
  // Upright, reading upwards, at the window's right edge: the glyphs' tops face left.
  RECT client{};
  GetClientRect(hwnd_, &client);
  LOGFONTW upright{};
  GetObjectW(font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT), sizeof upright, &upright);
  upright.lfEscapement = upright.lfOrientation = 900;
  CGdi turned(CreateFontIndirectW(&upright));
  CSelected turnedFont(dc, turned.Get());
  SetTextAlign(dc, TA_CENTER | TA_TOP);
  TextOutW(dc, client.right - h - 2, (plot.top + plot.bottom) / 2, title.c_str(), static_cast<int>(title.size()));
  SetTextAlign(dc, TA_LEFT | TA_TOP);
}

void CLogChart::PaintVolume(HDC dc, const RECT& plot, const ValueRange& volumes) const {
  if (!Litres()) return;  // without a table the volume is the level already drawn
  const auto& samples = fuel_->Volumes().samples;
  const double yScale = (plot.bottom - plot.top) / (volumes.max - volumes.min);
  IntersectClipRect(dc, plot.left, plot.top, plot.right + 1, plot.bottom + 1);
  CGdi pen(CreatePen(PS_SOLID, 2, kVolumeColour));
  CSelected selectedPen(dc, pen.Get());
  std::vector<POINT> points;
  for (auto [first, last] : fuel_->VolumeRuns()) {
    points.clear();
    {
      CColumnPoints columns(points);
      for (size_t i = first; i < last; ++i) {
        if (samples[i].time + kShortestSpan < shown_.start || samples[i].time > shown_.end + kShortestSpan) continue;
        columns.Add(POINT{static_cast<LONG>(std::lround(XOfTime(samples[i].time, plot))),
                          static_cast<LONG>(std::lround(plot.bottom - (samples[i].volume - volumes.min) * yScale))});
      }
    }
    if (points.size() == 1) points.push_back(points.front());
    if (!points.empty()) Polyline(dc, points.data(), static_cast<int>(points.size()));
  }
  SelectClipRgn(dc, nullptr);
}

void CLogChart::PaintEventMarks(HDC dc, const RECT& plot, const ValueRange& range) const {
  if (!fuel_) return;
  const double yScale = (plot.bottom - plot.top) / (range.max - range.min);
  auto at = [&](double t, double v) {
    return POINT{static_cast<LONG>(std::lround(XOfTime(t, plot))),
                 static_cast<LONG>(std::lround(plot.bottom - (v - range.min) * yScale))};
  };
  IntersectClipRect(dc, plot.left, plot.top, plot.right + 1, plot.bottom + 1);
  for (const FuelEventMark& m : fuel_->Marks()) {
    const COLORREF colour = m.kind == tank::FuelEventKind::Refuel ? kRefuelColour : kDrainColour;
    // An uncertain event is drawn dashed; GDI dashes only pens of width 1, so two of them.
    CGdi pen(m.uncertain ? CreatePen(PS_DASH, 1, colour) : CreatePen(PS_SOLID, 4, colour));
    CGdi brush(CreateSolidBrush(colour));
    CSelected selectedPen(dc, pen.Get());
    CSelected selectedBrush(dc, brush.Get());
    const POINT a = at(m.start, m.before), b = at(m.end, m.after);
    for (int dx = 0; dx < (m.uncertain ? 3 : 1); ++dx) {
      MoveToEx(dc, a.x + dx, a.y, nullptr);
      LineTo(dc, b.x + dx, b.y);
    }
    for (const POINT& p : {a, b}) Ellipse(dc, p.x - 4, p.y - 4, p.x + 5, p.y + 5);
  }
  SelectClipRgn(dc, nullptr);
}

void CLogChart::SetFuel(const CFuelReportView* fuel) {
  fuel_ = fuel;
  Redraw();
}

void CLogChart::Redraw() {
  if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

void CLogChart::PaintLine(HDC dc, const RECT& plot, const ValueRange& values) const {
  const std::vector<uint32_t>& times = model_.Times();
  const double yScale = (plot.bottom - plot.top) / (values.max - values.min);
  auto pointAt = [&](size_t i) {
    return POINT{static_cast<LONG>(std::lround(XOfTime(times[i], plot))),
                 static_cast<LONG>(std::lround(plot.bottom - (model_.EntryByTime(i).value - values.min) * yScale))};
  };
  IntersectClipRect(dc, plot.left, plot.top, plot.right + 1, plot.bottom + 1);
  const COLORREF colour = Litres() ? kLevelBehindColour : kLineColour;
  CGdi pen(CreatePen(PS_SOLID, 2, colour));
  CGdi brush(CreateSolidBrush(colour));
  CSelected selectedPen(dc, pen.Get());
  CSelected selectedBrush(dc, brush.Get());
  std::vector<POINT> points;
  for (auto [first, last] : model_.Runs()) {
    // Only what is in view, and one entry beyond each edge so the line runs out of the plot.
    auto from = std::lower_bound(times.begin() + first, times.begin() + last, shown_.start,
                                 [](uint32_t t, double s) { return t < s; });
    auto to = std::upper_bound(times.begin() + first, times.begin() + last, shown_.end,
                               [](double s, uint32_t t) { return s < t; });
    size_t a = static_cast<size_t>(from - times.begin()), b = static_cast<size_t>(to - times.begin());
    if (a > first) --a;
    if (b < last) ++b;
    if (a >= b) continue;
    if (last - first == 1) {
      // A piece of one entry has no line to draw; a dot shows it is there.
      const POINT p = pointAt(first);
      Ellipse(dc, p.x - 3, p.y - 3, p.x + 4, p.y + 4);
      continue;
    }
    points.clear();
    {
      CColumnPoints columns(points);
      for (size_t i = a; i < b; ++i) columns.Add(pointAt(i));
    }
    if (points.size() == 1) points.push_back(points.front());  // one column: still a dot
    Polyline(dc, points.data(), static_cast<int>(points.size()));
  }
  SelectClipRgn(dc, nullptr);
}

void CLogChart::PaintMarker(HDC dc, const RECT& plot, const ValueRange& values) const {
  if (!hovered_) return;
  const size_t i = *hovered_;
  const double t = model_.Times()[i];
  if (t < shown_.start || t > shown_.end) return;
  const int x = static_cast<int>(std::lround(XOfTime(t, plot)));
  const int y = static_cast<int>(
      std::lround(plot.bottom - (model_.EntryByTime(i).value - values.min) * (plot.bottom - plot.top) / (values.max - values.min)));
  CGdi brush(CreateSolidBrush(kMarkerColour));
  CSelected selectedBrush(dc, brush.Get());
  CSelected selectedPen(dc, GetStockObject(NULL_PEN));
  Ellipse(dc, x - 4, y - 4, x + 5, y + 5);
}

void CLogChart::PaintRowMark(HDC dc, const RECT& plot, const ValueRange& values) const {
  if (!marked_) return;
  const double t = model_.Times()[*marked_];
  if (t < shown_.start || t > shown_.end) return;
  const int x = static_cast<int>(std::lround(XOfTime(t, plot)));
  const int y = static_cast<int>(std::lround(plot.bottom - (model_.EntryByTime(*marked_).value - values.min) *
                                                               (plot.bottom - plot.top) / (values.max - values.min)));
  CGdi pen(CreatePen(PS_SOLID, 2, kRowMarkColour));
  CSelected selectedPen(dc, pen.Get());
  CSelected selectedBrush(dc, GetStockObject(NULL_BRUSH));
  Ellipse(dc, x - 7, y - 7, x + 8, y + 8);
}

void CLogChart::Mark(std::optional<size_t> entry) {
  marked_ = entry;
  if (entry) ShowSpan(SpanShowing(shown_, model_.Times()[*entry], model_.FullSpan()));
  else if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

void CLogChart::ZoomBy(double factor, double anchor) { ShowSpan(ZoomWithin(shown_, factor, anchor, model_.FullSpan())); }

// The chart as shown under the caption naming the sensor and the span, so a picture says what it is.
bool CLogChart::SavePng(const std::wstring& path, const std::string& caption) const {
  RECT client{};
  GetClientRect(hwnd_, &client);
  HDC screen = GetDC(hwnd_);
  const std::wstring text = WideFromUtf8(caption.empty() ? model_.PictureCaption(shown_) : caption);
  const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), L'\n'));
  int captionHeight = 0;
  {
    CSelected font(screen, font_ ? font_ : GetStockObject(DEFAULT_GUI_FONT));
    captionHeight = lines * TextHeight(screen) + 8;
  }
  ReleaseDC(hwnd_, screen);
  CBitmapCanvas canvas(client.right, client.bottom + captionHeight);
  if (!canvas.Valid()) return false;
  HDC dc = canvas.Dc();
  RECT above{0, 0, client.right, captionHeight};
  FillRect(dc, &above, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  {
    CSelected font(dc, font_ ? font_ : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kTextColour);
    RECT box{6, lines == 1 ? 0 : 4, client.right - 6, captionHeight};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box,
              DT_LEFT | DT_TOP | DT_NOPREFIX | (lines == 1 ? DT_SINGLELINE | DT_VCENTER : 0));
  }
  SetViewportOrgEx(dc, 0, captionHeight, nullptr);
  Paint(dc, client, false);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  return canvas.SavePng(path);
}

// ---- input ------------------------------------------------------------------------------------

void CLogChart::HoverAt(int x, int y) {
  pointer_ = {x, y};
  RECT plot = PlotRect();
  // A little beyond the plot still counts: the newest and oldest entries lie on its edges.
  InflateRect(&plot, 3, 3);
  std::optional<size_t> entry;
  if (PtInRect(&plot, POINT{x, y})) entry = model_.NearestInTime(TimeAtX(x));
  if (entry == hovered_) return;
  hovered_ = entry;
  InvalidateRect(hwnd_, nullptr, FALSE);
  if (onHover_) onHover_();
}

void CLogChart::OnButtonDown(int x, bool pan) {
  SetFocus(hwnd_);
  SetCapture(hwnd_);
  drag_ = pan ? Drag::Pan : Drag::Band;
  dragStartX_ = dragLastX_ = x;
  if (pan) SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
}

void CLogChart::OnMouseMove(int x, int y) {
  if (!trackingLeave_) {
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd_, 0};
    trackingLeave_ = TrackMouseEvent(&track) != FALSE;
  }
  if (drag_ == Drag::Pan && x != dragLastX_) {
    // Dragging the line right shows earlier times.
    const double seconds = TimeAtX(dragLastX_) - TimeAtX(x);
    dragLastX_ = x;
    ShowSpan({shown_.start + seconds, shown_.end + seconds});
  } else if (drag_ == Drag::Band && x != dragLastX_) {
    const RECT plot = PlotRect();
    dragLastX_ = std::clamp<int>(x, plot.left, plot.right);
    InvalidateRect(hwnd_, nullptr, FALSE);
  }
  HoverAt(x, y);
}

void CLogChart::OnButtonUp(int x) {
  const Drag ended = drag_;
  drag_ = Drag::None;
  if (GetCapture() == hwnd_) ReleaseCapture();
  if (ended == Drag::Band) {
    const RECT plot = PlotRect();
    x = std::clamp<int>(x, plot.left, plot.right);
    if (std::abs(x - dragStartX_) >= kSmallestBand) {
      ShowSpan(SpanBetween(TimeAtX(dragStartX_), TimeAtX(x)));
      return;
    }
  }
  InvalidateRect(hwnd_, nullptr, FALSE);
}

void CLogChart::OnKey(WPARAM key) {
  const double centre = (shown_.start + shown_.end) / 2;
  switch (key) {
    case VK_LEFT: ShowSpan(PanSpan(shown_, -kKeyPanShare)); break;
    case VK_RIGHT: ShowSpan(PanSpan(shown_, kKeyPanShare)); break;
    case VK_ADD:
    case VK_OEM_PLUS: ZoomBy(kZoomInFactor, centre); break;
    case VK_SUBTRACT:
    case VK_OEM_MINUS: ZoomBy(kZoomOutFactor, centre); break;
    case VK_HOME: ShowEverything(); break;
    default: break;
  }
}

LRESULT CLogChart::OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE: hwnd_ = hwnd; break;
    case WM_NCDESTROY: hwnd_ = nullptr; return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd_, &ps);
      RECT client{};
      GetClientRect(hwnd_, &client);
      // Drawn off-screen and copied in one piece, so zooming and panning do not flicker.
      HDC memory = CreateCompatibleDC(dc);
      CGdi bitmap(CreateCompatibleBitmap(dc, std::max<LONG>(1, client.right), std::max<LONG>(1, client.bottom)));
      {
        CSelected selected(memory, bitmap.Get());
        Paint(memory, client, true);
        BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
      }
      DeleteDC(memory);
      EndPaint(hwnd_, &ps);
      return 0;
    }
    case WM_GETDLGCODE: {
      // The arrows are the chart's own; Tab moves on and Esc closes the window, as elsewhere.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(hwnd_, nullptr, FALSE); return 0;
    case WM_MOUSEWHEEL: {
      POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};  // screen coordinates
      ScreenToClient(hwnd_, &at);
      const double notches = GET_WHEEL_DELTA_WPARAM(wParam) / kWheelNotch;
      ZoomBy(std::pow(kZoomInFactor, notches), TimeAtX(at.x));
      return 0;
    }
    case WM_LBUTTONDOWN: OnButtonDown(GET_X_LPARAM(lParam), (wParam & MK_CONTROL) != 0); return 0;
    case WM_MBUTTONDOWN: OnButtonDown(GET_X_LPARAM(lParam), true); return 0;
    case WM_LBUTTONUP:
    case WM_MBUTTONUP: OnButtonUp(GET_X_LPARAM(lParam)); return 0;
    case WM_RBUTTONUP: ZoomBy(2, (shown_.start + shown_.end) / 2); return 0;
    case WM_CAPTURECHANGED:
      if (drag_ != Drag::None && reinterpret_cast<HWND>(lParam) != hwnd_) {
        drag_ = Drag::None;
        InvalidateRect(hwnd_, nullptr, FALSE);
      }
      return 0;
    case WM_SETCURSOR:
      if (drag_ == Drag::Pan) {
        SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
        return TRUE;
      }
      break;
    case WM_MOUSEMOVE: OnMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
    case WM_MOUSELEAVE:
      trackingLeave_ = false;
      if (drag_ == Drag::None) HoverAt(-1000, -1000);
      return 0;
    case WM_KEYDOWN: OnKey(wParam); return 0;
    default: break;
  }
  return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

}  // namespace zentrel::win32
