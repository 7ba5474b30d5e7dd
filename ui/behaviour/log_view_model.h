#pragma once
// The log window's rules, without a toolkit: reading a saved log, the table's texts, the chart's
// line pieces and ranges, zoom and pan of the shown time span, the entry under the pointer and
// the names proposed for saving. Every renderer draws from these, so the windows agree.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/behaviour/log_view_data.h"

namespace zentrel {

// Reads a saved log through the one log loader (tank/log_loader.h): a measurements file, the
// tracker's raw log evaluated as after a download, the log CSV in either form, or a platform's
// time,level CSV. `path` is UTF-8. False with a message for the user (UTF-8) when the file cannot
// be read, is a FIFO or a device, holds no valid entries, or gives litres (no sensor levels to show). The station and sensor ID come from a proposed-style file name
// when it has one.
bool LoadLogFile(const std::string& path, LogViewData& data, std::string& error);

// Where the dialog for opening a saved log starts: the folder the window keeps every complete
// download in (`keptFolder`, UTF-8) once it holds a file — after a broken-off download the log
// the technician is after lies there, in a folder nobody finds by hand — otherwise "" for the
// documents folder, where the save dialogs start.
std::string OpenLogStartFolder(const std::string& keptFolder);
// The same for the window's own kept-logs folder.
std::string OpenLogStartFolder();

// Runs of entries without a gap, as [first, last) index pairs into times (ascending seconds): a
// gap is a step longer than twice the median step, where blocks are missing.
std::vector<std::pair<size_t, size_t>> SplitAtGaps(const std::vector<uint32_t>& times);

// "yyyy-mm-dd hh:mm:ss" in local time of seconds since the time base: the table, the read-out
// and the chart's axis all show local time.
std::string LocalTimeText(uint32_t secondsSinceBase);
// The zone of a time as its offset from UTC: "UTC", "UTC+03:00", "UTC-03:30".
std::string UtcOffsetName(int64_t offsetSeconds);
// The local zone at that time (seconds since the time base).
std::string LocalZoneName(uint32_t secondsSinceBase);

// The shown stretch of the time axis, in seconds since the time base.
struct TimeSpan {
  double start = 0;
  double end = 0;
  double Length() const { return end - start; }
  bool operator==(const TimeSpan&) const = default;
};
// Narrower than this the axis has nothing left to show: entry times are whole seconds.
inline constexpr double kShortestSpan = 10;
// Zooms by `factor` (below 1 zooms in) keeping the time `anchor` (clamped into the span) where it
// is on the axis.
TimeSpan ZoomSpan(TimeSpan span, double factor, double anchor);
// Moves the span by `share` of its length; positive shows later times.
TimeSpan PanSpan(TimeSpan span, double share);
// The span a rubber band picked, between two times in either order.
TimeSpan SpanBetween(double a, double b);
// `span` kept to the data: never longer than `data` (the log's whole span), and moved inside it.
TimeSpan KeptWithin(TimeSpan span, TimeSpan data);
// Zooming as ZoomSpan does, stopping at the data when zooming out.
TimeSpan ZoomWithin(TimeSpan span, double factor, double anchor, TimeSpan data);
// The span moved so that the time `at` is in view: centred on it when it was not, within the data.
TimeSpan SpanShowing(TimeSpan span, double at, TimeSpan data);
// The wheel's and the keys' zoom steps, and the keys' pan step (a share of the span).
inline constexpr double kZoomInFactor = 0.8;
inline constexpr double kZoomOutFactor = 1.25;
inline constexpr double kKeyPanShare = 0.1;

// A label on an axis at a value of it (seconds since the time base, or a log value).
struct AxisTick {
  double at = 0;
  std::string label;  // UTF-8
};
// Labels of the time axis at round local times, at most `most` of them: days ("dd.mm") when they
// are a day or more apart, else "dd.mm hh:mm" over more than a day, "hh:mm" within one
// ("hh:mm:ss" when the labels are less than a minute apart).
std::vector<AxisTick> TimeTicks(TimeSpan span, int most);
// The time ticks for a plot `plotWidth` wide: as many as fit side by side, each label given
// `textWidth(label) + gap` (in the renderer's units). Both charts label their axis with these.
std::vector<AxisTick> FittingTimeTicks(TimeSpan span, int plotWidth, int gap,
                                       const std::function<int(const std::string&)>& textWidth);
// The value axis widened to round numbers with at most `most` steps between its ends.
struct ValueRange {
  double min = 0;
  double max = 1;
  double step = 1;
};
ValueRange NiceValueRange(double min, double max, int most);

// "name.txt" → "name.csv"; a name without ".txt" gets the ending added.
std::string WithEnding(const std::string& name, const std::string& ending);

// The file types a save dialog offers for a form, the first chosen at the start; the CSV button
// offers both CSV forms.
struct SaveChoice {
  const char* label;    // UTF-8, "CSV (*.csv)"
  const char* pattern;  // "*.csv"
  LogFileKind kind;
};
std::vector<SaveChoice> SaveChoices(LogFileKind kind);

// Writes the entries, the raw text or the CSV to `path` (UTF-8); false when it failed or there is
// no raw text. The chart's picture is the renderer's.
bool WriteLogFile(const LogViewData& data, LogFileKind kind, const std::string& path);

// One log as the window shows it. Holds a reference to `data`, which must outlive it.
class CLogViewModel {
public:
  explicit CLogViewModel(const LogViewData& data);

  const LogViewData& Data() const { return data_; }
  // "Лог датчика E123456 — file.txt" (UTF-8).
  std::string Title() const;
  std::string Summary() const;

  // The zone the window's times are in ("UTC+03:00"); both zones, "UTC+02:00 / UTC+03:00", when
  // the clocks changed within the log.
  std::string ZoneName() const;
  // "Время (UTC+03:00)": the time column's and the time axis's title.
  std::string TimeTitle() const;

  // The table: the entries in the log's order (newest first, as the files have them).
  static constexpr int kColumns = 3;
  std::string ColumnTitle(int column) const;
  // The time column is left-aligned, the numbers right-aligned.
  static bool RightAligned(int column) { return column > 0; }
  size_t RowCount() const { return data_.log.entries.size(); }
  std::string CellText(size_t row, int column) const;

  // The chart: entries in time order, cut into runs at gaps.
  const std::vector<uint32_t>& Times() const { return times_; }
  const LogEntry& EntryByTime(size_t timeIndex) const { return data_.log.entries[byTime_[timeIndex]]; }
  size_t RowByTime(size_t timeIndex) const { return byTime_[timeIndex]; }
  // The chart's entry of a table row (index into Times()); a row clicked in the table is marked there.
  size_t TimeIndexOfRow(size_t row) const { return timeOfRow_[row]; }
  const std::vector<std::pair<size_t, size_t>>& Runs() const { return runs_; }
  // The whole log's time span: a log accepted in part reaches back over the hours it lost.
  TimeSpan FullSpan() const { return full_; }
  // The values with a margin, never below 0.
  double ValueMin() const { return valueMin_; }
  double ValueMax() const { return valueMax_; }

  // The entry nearest in time (index into Times()); none for an empty log.
  std::optional<size_t> NearestInTime(double seconds) const;
  // "2024-01-15 10:58:00   значение 812   (время датчика 5000 с)".
  std::string Readout(size_t timeIndex) const;

  // The line over a saved picture of the chart: the sensor and the span shown, with its zone —
  // "Датчик E123456: 2024-01-15 10:58:00 — 2024-01-16 10:58:00 (UTC+03:00)".
  std::string PictureCaption(TimeSpan shown) const;

  // The file name proposed for saving in that form (UTF-8).
  std::string ProposedName(LogFileKind kind) const;
  bool HasRaw() const { return !data_.raw.empty(); }

private:
  void FindSpans();

  const LogViewData& data_;
  std::vector<uint32_t> times_;   // real times ascending
  std::vector<size_t> byTime_;    // entry index of each of times_
  std::vector<size_t> timeOfRow_; // index into times_ of each entry
  std::vector<std::pair<size_t, size_t>> runs_;
  TimeSpan full_;
  double valueMin_ = 0, valueMax_ = 1;
};

}  // namespace zentrel
