#pragma once
// The fuel report on the log window's chart: the volume line on its own axis (litres on the
// left, the sensor's level moved to the right), and a stroke for each refuel or drain from the
// volume before it to the volume after. Without a table the strokes lie on the level axis.
#include <QAbstractSeries>
#include <QObject>
#include <vector>

#include "ui/behaviour/fuel_report_view.h"

class QChart;
class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

namespace zentrel {

class CFuelChartLayer : public QObject {
  Q_OBJECT
public:
  // `levelSeries` hang on `level` and follow it to the other side.
  CFuelChartLayer(const CFuelReportView& view, QChart* chart, QDateTimeAxis* time, QValueAxis* level,
                  std::vector<QAbstractSeries*> levelSeries, QObject* parent = nullptr);

  // Draws the report again after the table or a parameter changed.
  void Update();
  QValueAxis* VolumeAxis() const { return volumeAxis_; }
  const std::vector<QLineSeries*>& VolumeSegments() const { return volume_; }
  const std::vector<QLineSeries*>& EventMarks() const { return marks_; }

private:
  void PlaceAxes();
  void DrawVolume();
  void DrawMarks();

  const CFuelReportView& view_;
  QChart* chart_;
  QDateTimeAxis* time_;
  QValueAxis* level_;
  QValueAxis* volumeAxis_ = nullptr;
  std::vector<QAbstractSeries*> levelSeries_;
  std::vector<QLineSeries*> volume_;
  std::vector<QLineSeries*> marks_;
};

}  // namespace zentrel
