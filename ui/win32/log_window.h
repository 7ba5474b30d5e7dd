#pragma once
// The log window on Windows: a downloaded or reopened sensor log as a table of its entries and a
// line chart of the value over real time (wheel and rubber band zoom, arrow keys and Ctrl or
// middle drag pan, Home or Esc shows everything, a read-out of the entry under the pointer), saved
// as the measurements file, the raw file, CSV or a PNG picture of the chart. Each window is
// top-level, owned by `owner`, and frees itself when closed.
#include <windows.h>

#include <optional>
#include <string>

#include "ui/behaviour/log_view_data.h"

namespace zentrel::win32 {

// A downloaded log; the window keeps its own copy. Null only when the window could not be made.
HWND ShowLogWindow(HWND owner, LogViewData data);
// Asks for a saved log file (starting in the documents folder) and shows it; null when the user
// cancelled or the file could not be shown (the user is told why).
HWND OpenLogFromDisk(HWND owner);
// Shows the saved log at `path`; null when it could not be shown (the user is told why).
HWND OpenLogFile(HWND owner, const std::wstring& path);

// What a log window shows now, for checks and automation.
struct LogWindowView {
  double visibleStart = 0;  // the time axis, seconds since the time base
  double visibleEnd = 0;
  size_t tableRows = 0;
  size_t lineSegments = 0;  // pieces of the line between gaps
  HWND chart = nullptr;     // the chart's own window: wheel, mouse and keys go there
  HWND table = nullptr;
  RECT chartRect{};         // client area of the chart, in the log window's client coordinates
  RECT plotRect{};          // where the line is drawn, in the chart's client coordinates
  std::wstring readout;     // the entry under the pointer, else the marked one; empty when none
  std::optional<size_t> markedEntry;  // the entry of the row clicked in the table (index by time)
  // The fuel report under the chart.
  size_t fuelEvents = 0;      // rows of its events list
  HWND fuelEventsList = nullptr;
  HWND fuelSource = nullptr;  // the table-source choice
  std::wstring fuelNote;      // which table, or that volumes are sensor units
  std::wstring fuelTotals;
};
// False when `window` is not a log window.
bool QueryLogWindow(HWND window, LogWindowView& view);

// Writes the shown log (or the chart's picture) to `path` without asking; false when it could
// not be written (the user is not told: the caller asked without a dialog).
bool SaveLogWindowAs(HWND window, LogFileKind kind, const std::wstring& path);
// The fuel report's CSV at `csvPath` and the chart's picture beside it (".png"), without asking.
bool SaveFuelReportAs(HWND window, const std::wstring& csvPath);
// The fuel report's page ("Сохранить отчёт...") at `path`, without asking or offering to open it.
bool SaveFuelPageAs(HWND window, const std::wstring& path);
// Takes a table file (a calibration session or a CSV table) for the fuel report, as the choice
// "Файл таблицы..." does; false, the user told why, when it is no table.
bool UseFuelTableFile(HWND window, const std::wstring& path);

}  // namespace zentrel::win32
