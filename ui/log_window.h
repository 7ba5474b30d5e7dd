#pragma once
// CLogWindow: a downloaded or reopened sensor log to look at — a table of the entries and a line
// chart of the value over real time that can be zoomed and panned, with a read-out of the entry
// under the pointer — and to save as the measurements file, the raw file, CSV or a picture of the
// chart. The window keeps its own copy of the log, so a later download does not change it.
#include <QChartView>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sensor_data/sensor_log.h"

class QChart;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QPushButton;
class QScatterSeries;
class QTableView;
class QValueAxis;

namespace zentrel {

struct LogViewData {
  SensorLog log;
  uint32_t validity = kLogNone;
  std::string raw;        // the tracker's bytes; empty when not known (a reopened measurements file)
  uint32_t stationId = 0; // for the proposed file names
  std::string sensorId;   // Windows-1251
  QString source;         // the file it was read from; empty for a download
};

// Reads a saved log: a measurements file, else the tracker's raw log evaluated as after a
// download. False with a message for the user when the file cannot be read or holds no valid
// entries. The station and sensor ID come from a proposed-style file name when it has one.
bool LoadLogFile(const QString& path, LogViewData& data, QString& error);

// Runs of entries without a gap, as [first, last) index pairs into times (ascending seconds): a
// gap is a step longer than twice the median step, where blocks are missing.
std::vector<std::pair<size_t, size_t>> SplitAtGaps(const std::vector<uint32_t>& times);

// The chart area: rubber band (left drag) and the wheel zoom the time axis, a right click zooms
// back out; Ctrl + left drag, middle drag and the arrow keys pan; Home or Esc shows everything.
class CLogChartView : public QChartView {
  Q_OBJECT
public:
  explicit CLogChartView(QChart* chart, QWidget* parent = nullptr);
  // Zoom the time axis by factor (below 1 zooms in) keeping the time at chart x `anchorX`.
  void ZoomTime(qreal factor, qreal anchorX);
  void PanPixels(qreal dx);

signals:
  void PointerAt(QPointF chartPos);
  void PointerLeft();
  void ResetRequested();

protected:
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  bool panning_ = false;
  QPointF lastPos_;
};

class CLogWindow : public QWidget {
  Q_OBJECT
public:
  explicit CLogWindow(LogViewData data, QWidget* parent = nullptr);

  const LogViewData& Data() const { return data_; }
  QTableView* Table() const { return table_; }
  CLogChartView* ChartView() const { return view_; }
  QChart* Chart() const;
  QDateTimeAxis* TimeAxis() const { return timeAxis_; }
  // The pieces of the line, oldest first; no line joins two of them.
  const std::vector<QLineSeries*>& Segments() const { return segments_; }
  QString Summary() const;
  QString Readout() const;
  QPushButton* SaveEntriesButton() const { return saveEntries_; }
  QPushButton* SaveRawButton() const { return saveRaw_; }
  QPushButton* SaveCsvButton() const { return saveCsv_; }
  QPushButton* SavePngButton() const { return savePng_; }
  QPushButton* OpenButton() const { return open_; }

  // The read-out for the pointer at a position in chart coordinates; empty outside the plot.
  void ShowReadoutAt(QPointF chartPos);
  void ResetZoom();
  // Each asks for the file name and writes; false when cancelled or failed (failure is reported).
  bool SaveEntries();
  bool SaveRaw();
  bool SaveCsv();
  bool SavePng();
  // Asks for a saved log and shows it in a new window; the new window, or null.
  CLogWindow* OpenAnother();

  // The time axis value (ms since the epoch) of seconds after the time base.
  static qreal AxisTime(uint32_t secondsSinceBase);

private:
  enum class FileKind { Entries, Raw, Csv, Png };
  bool Save(FileKind kind);
  void BuildChart();

  LogViewData data_;
  std::vector<uint32_t> times_;    // real times ascending
  std::vector<size_t> byTime_;     // entry index of each of times_
  qreal fullStart_ = 0, fullEnd_ = 0, valueMin_ = 0, valueMax_ = 0;
  CLogChartView* view_ = nullptr;
  QDateTimeAxis* timeAxis_ = nullptr;
  QValueAxis* valueAxis_ = nullptr;
  QScatterSeries* marker_ = nullptr;
  std::vector<QLineSeries*> segments_;
  QTableView* table_ = nullptr;
  QLabel* summary_ = nullptr;
  QLabel* readout_ = nullptr;
  QPushButton* saveEntries_ = nullptr;
  QPushButton* saveRaw_ = nullptr;
  QPushButton* saveCsv_ = nullptr;
  QPushButton* savePng_ = nullptr;
  QPushButton* open_ = nullptr;
};

// Asks for a saved log file (starting in the documents folder) and opens it in a new log window
// owned by parent; reports a file that cannot be shown. The window, or null.
CLogWindow* OpenLogFromDisk(QWidget* parent);
// The documents folder, or the home folder without one.
QString DocumentsFolder();

}  // namespace zentrel
