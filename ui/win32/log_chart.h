#pragma once
// The log window's chart: a child window that draws the log's value over real time with GDI into
// an off-screen bitmap (no flicker), and takes the wheel, the rubber band, drags and keys to zoom
// and pan the time axis. The entry nearest the pointer is marked and reported to the owner.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "ui/behaviour/fuel_report_view.h"
#include "ui/behaviour/log_view_model.h"

namespace zentrel::win32 {

class CLogChart {
public:
  // `model` must outlive the chart; `onHover` runs whenever the entry under the pointer changes.
  CLogChart(const CLogViewModel& model, std::function<void()> onHover);
  CLogChart(const CLogChart&) = delete;
  CLogChart& operator=(const CLogChart&) = delete;

  // The chart's child window of `parent`; the chart object must outlive it.
  HWND Create(HWND parent, int id, HFONT font);
  HWND Handle() const { return hwnd_; }

  TimeSpan Shown() const { return shown_; }
  void ShowSpan(TimeSpan span);
  void ShowEverything() { ShowSpan(model_.FullSpan()); }
  // The entry under the pointer (index into the model's Times()), if any.
  std::optional<size_t> Hovered() const { return hovered_; }
  // Marks an entry (a row clicked in the table) with a ring, bringing it into view; none clears.
  void Mark(std::optional<size_t> entry);
  std::optional<size_t> Marked() const { return marked_; }
  // The plot inside the chart's client area: the rectangle the line is drawn in.
  RECT PlotRect() const;

  // The fuel report drawn over the level: the volume line on its own axis (the level's moves to
  // the right) and the events' strokes. `fuel` must outlive the chart; call Redraw after it changed.
  void SetFuel(const CFuelReportView* fuel);
  void Redraw();

  // Writes a picture of the chart as it is now, without the pointer's marker, as PNG, under the
  // caption (the log's own when empty).
  bool SavePng(const std::wstring& path, const std::string& caption = {}) const;

  // Every message of the chart's window (see window_object.h).
  LRESULT OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

private:
  void Paint(HDC dc, const RECT& client, bool withPointer) const;
  void PaintAxes(HDC dc, const RECT& plot, const ValueRange& values, const std::wstring& title) const;
  void PaintRightAxis(HDC dc, const RECT& plot, const ValueRange& values, const std::wstring& title) const;
  void PaintVolume(HDC dc, const RECT& plot, const ValueRange& volumes) const;
  void PaintEventMarks(HDC dc, const RECT& plot, const ValueRange& range) const;
  bool Litres() const { return fuel_ && fuel_->Litres(); }
  void PaintLine(HDC dc, const RECT& plot, const ValueRange& values) const;
  void PaintMarker(HDC dc, const RECT& plot, const ValueRange& values) const;
  void PaintRowMark(HDC dc, const RECT& plot, const ValueRange& values) const;
  void ZoomBy(double factor, double anchor);
  void OnButtonDown(int x, bool pan);
  void OnMouseMove(int x, int y);
  void OnButtonUp(int x);
  void OnKey(WPARAM key);
  void HoverAt(int x, int y);
  double TimeAtX(double x) const;
  double XOfTime(double t, const RECT& plot) const;

  const CLogViewModel& model_;
  const CFuelReportView* fuel_ = nullptr;
  std::function<void()> onHover_;
  HWND hwnd_ = nullptr;
  HFONT font_ = nullptr;
  TimeSpan shown_;
  std::optional<size_t> hovered_;
  std::optional<size_t> marked_;
  POINT pointer_{};  // where the pointer was last seen over the chart
  enum class Drag { None, Band, Pan } drag_ = Drag::None;
  int dragStartX_ = 0;
  int dragLastX_ = 0;
  bool trackingLeave_ = false;
};

}  // namespace zentrel::win32
