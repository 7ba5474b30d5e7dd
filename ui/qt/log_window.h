#pragma once
// CLogWindow: a downloaded or reopened sensor log to look at — a table of the entries and a line
// chart of the value over real time that can be zoomed and panned, with a read-out of the entry
// under the pointer — and to save as the measurements file, the raw file, CSV or a picture of the
// chart. The window keeps its own copy of the log, so a later download does not change it.
#include <QChartView>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sensor_data/sensor_log.h"
#include "ui/behaviour/document_files.h"
#include "ui/behaviour/fuel_report_view.h"
#include "ui/behaviour/log_view_data.h"
#include "ui/behaviour/log_view_model.h"

class QCategoryAxis;
class QChart;
class QDateTimeAxis;
class QHBoxLayout;
class QLabel;
class QLineSeries;
class QPushButton;
class QScatterSeries;
class QSplitter;
class QTableView;
class QValueAxis;

namespace zentrel {
class CFuelChartLayer;
class CFuelPanel;
}  // namespace zentrel

namespace zentrel {

// The chart area: rubber band (left drag) and the wheel zoom the time axis, a right click zooms
// back out; Ctrl + left drag, middle drag and the arrow keys pan; Home or Esc shows everything.
class CLogChartView : public QChartView {
  Q_OBJECT
public:
  explicit CLogChartView(QChart* chart, QWidget* parent = nullptr);
  // Zoom the time axis by factor (below 1 zooms in) keeping the time at chart x `anchorX`.
  void ZoomTime(qreal factor, qreal anchorX);
  void PanPixels(qreal dx);
  // The time axis's range in seconds since the time base, and setting it.
  TimeSpan ShownSpan() const;
  void ShowSpan(TimeSpan span);
  // The log's whole span: zooming out stops there.
  void SetDataSpan(TimeSpan span) { data_ = span; }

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
  TimeSpan data_;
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
  // The labels under the chart, at the round times the model picks (the time axis itself is hidden).
  QCategoryAxis* TimeLabels() const { return timeLabels_; }
  // The entry marked after a click on its table row (index into the model's Times()), if any.
  std::optional<size_t> MarkedEntry() const { return marked_; }
  // Marks the entry of a table row on the chart, bringing it into view.
  void MarkRow(int row);
  // The pieces of the line, oldest first; no line joins two of them.
  const std::vector<QLineSeries*>& Segments() const { return segments_; }
  QString Summary() const;
  QString Readout() const;
  QPushButton* SaveEntriesButton() const { return saveEntries_; }
  QPushButton* SaveRawButton() const { return saveRaw_; }
  QPushButton* SaveCsvButton() const { return saveCsv_; }
  QPushButton* SavePngButton() const { return savePng_; }
  QPushButton* OpenButton() const { return open_; }
  QPushButton* SaveFuelButton() const { return saveFuel_; }
  QPushButton* SaveFuelPageButton() const { return saveFuelPage_; }
  // The fuel report under the chart and on it.
  const CFuelReportView& FuelView() const { return fuelView_; }
  CFuelPanel* FuelPanel() const { return fuelPanel_; }
  CFuelChartLayer* FuelChart() const { return fuelChart_; }

  // The read-out for the pointer at a position in chart coordinates; empty outside the plot.
  void ShowReadoutAt(QPointF chartPos);
  void ResetZoom();
  void PlaceOnOwner();
  // Each asks for the file name and writes; false when cancelled or failed (failure is reported).
  bool SaveEntries();
  bool SaveRaw();
  bool SaveCsv();
  bool SavePng();
  // "Отчёт о топливе...": the report as CSV and the chart's picture beside it (same name, .png).
  bool SaveFuelReport();
  // "Сохранить отчёт...": the report's page for a browser or for print, then the offer to open it.
  bool SaveFuelPage();
  // What opens a written page: the system's browser unless a test stands in for it.
  void SetDocumentOpener(DocumentOpener open) { openDocument_ = std::move(open); }
  // Zooms the chart to an event of the fuel report's list.
  void ShowEvent(int row);
  // Asks for a saved log and shows it in a new window; the new window, or null.
  CLogWindow* OpenAnother();

  // The time axis value (ms since the epoch) of seconds after the time base.
  static qreal AxisTime(uint32_t secondsSinceBase);

protected:
  // Esc closes the window, as every window but the main one.
  void keyPressEvent(QKeyEvent* event) override;

private:
  bool Save(LogFileKind kind);
  void BuildChart();
  void BuildTable();
  QSplitter* BuildChartAndTable();
  QSplitter* BuildFuelReport(QSplitter* chartAndTable);
  QHBoxLayout* BuildButtonRow();
  void UpdateTimeLabels();
  QPixmap Picture(const QString& caption);

  LogViewData data_;
  CLogViewModel model_{data_};
  CFuelReportView fuelView_{model_, data_.sensorTable};
  CFuelPanel* fuelPanel_ = nullptr;
  CFuelChartLayer* fuelChart_ = nullptr;
  QPushButton* saveFuel_ = nullptr;
  QPushButton* saveFuelPage_ = nullptr;
  DocumentOpener openDocument_ = SystemDocumentOpener();
  CLogChartView* view_ = nullptr;
  QDateTimeAxis* timeAxis_ = nullptr;
  QCategoryAxis* timeLabels_ = nullptr;
  QScatterSeries* rowMark_ = nullptr;
  std::optional<size_t> marked_;
  bool updatingLabels_ = false;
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
// Where every save and open dialog starts: the documents folder, or the home folder when there is
// none.
QString DocumentsFolder();

}  // namespace zentrel
