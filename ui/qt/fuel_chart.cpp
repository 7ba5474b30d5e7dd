/*
 * Draws a fuel report from a CFuelReportView onto a chart that already has a time axis, a level
 * axis and level series, adding one value axis of its own for volume. Update is the single entry
 * point, run once by the constructor and again whenever the report changes. It deletes every
 * series it drew before, then places the axes, then draws the volume runs, then the event strokes.
 * That order matters because the axes must already have their range and side when new series
 * attach to them. The level series belong to the caller: this layer only moves their axis and
 * recolours their lines.
 */
#include "ui/qt/fuel_chart.h"

#include <QChart>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>

#include "ui/qt/log_window.h"

namespace zentrel {

namespace {

const QColor kVolumeColour(32, 96, 176);
const QColor kRefuelColour(0, 160, 0);
const QColor kDrainColour(210, 0, 0);
const QColor kLevelColour(32, 96, 176);
const QColor kLevelBehindColour(175, 175, 175);  // the level under the litres: there, but not in the way

QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Seconds are truncated to a whole uint32_t before CLogWindow::AxisTime converts them, so any
// fraction of a second is dropped.
qreal AxisTime(double secondsSinceBase) { return CLogWindow::AxisTime(static_cast<uint32_t>(secondsSinceBase)); }

void Attach(QAbstractSeries* series, QAbstractAxis* a, QAbstractAxis* b) {
  series->attachAxis(a);
  series->attachAxis(b);
}

}  // namespace

CFuelChartLayer::CFuelChartLayer(const CFuelReportView& view, QChart* chart, QDateTimeAxis* time, QValueAxis* level,
                                 std::vector<QAbstractSeries*> levelSeries, QObject* parent)
    : QObject(parent), view_(view), chart_(chart), time_(time), level_(level), levelSeries_(std::move(levelSeries)) {
  // The chart is the parent of the volume axis, and the axis stays on the left for the layer's
  // whole life; only its visibility, title and range change on each Update.
  volumeAxis_ = new QValueAxis(chart_);
  volumeAxis_->setLabelFormat(QStringLiteral("%g"));
  chart_->addAxis(volumeAxis_, Qt::AlignLeft);
  Update();
}

void CFuelChartLayer::Update() {
  // Each old series is detached from the chart before it is deleted, and both lists are emptied,
  // so a later Update never deletes a series twice.
  for (QLineSeries* s : volume_) chart_->removeSeries(s), delete s;
  for (QLineSeries* s : marks_) chart_->removeSeries(s), delete s;
  volume_.clear();
  marks_.clear();
  PlaceAxes();
  DrawVolume();
  DrawMarks();
}

void CFuelChartLayer::PlaceAxes() {
  // An axis changes sides only by leaving the chart; its series must be attached again.
  const Qt::Alignment levelSide = view_.ShowsLevelAxis() ? Qt::AlignRight : Qt::AlignLeft;
  if (level_->alignment() != levelSide) {
    chart_->removeAxis(level_);
    chart_->addAxis(level_, levelSide);
    for (QAbstractSeries* s : levelSeries_) s->attachAxis(level_);
  }
  volumeAxis_->setVisible(view_.Litres());
  volumeAxis_->setTitleText(Utf8(view_.VolumeTitle()));
  const ValueRange range = view_.VolumeRange();
  volumeAxis_->setRange(range.min, range.max);
  // The tick count puts one tick on every step, counting both ends: a range of 0 to 100 with step
  // 20 gives 100 / 20 = 5, plus 1, so 6 ticks.
  volumeAxis_->setTickCount(static_cast<int>(std::lround((range.max - range.min) / range.step)) + 1);
  level_->setTitleText(view_.Litres() ? QStringLiteral("Уровень, ед.") : QStringLiteral("Значение"));
  for (QAbstractSeries* s : levelSeries_) {
    // A spline series also casts to QLineSeries, so the type check limits recolouring to plain
    // line series.
    if (auto* line = qobject_cast<QLineSeries*>(s); line && s->type() == QAbstractSeries::SeriesTypeLine) {
      QPen pen = line->pen();
      pen.setColor(view_.Litres() ? kLevelBehindColour : kLevelColour);
      line->setPen(pen);
    }
  }
}

void CFuelChartLayer::DrawVolume() {
  // Without a table the volume is the level already drawn.
  if (!view_.Litres()) return;
  QPen pen(kVolumeColour);
  pen.setWidthF(2);
  const auto& samples = view_.Volumes().samples;
  for (auto [first, last] : view_.VolumeRuns()) {
    auto* series = new QLineSeries(chart_);
    QList<QPointF> points;
    for (size_t i = first; i < last; ++i) points.append(QPointF(AxisTime(samples[i].time), samples[i].volume));
    series->replace(points);
    series->setPen(pen);
    // A run of a single sample makes no visible line, so its point is drawn instead.
    series->setPointsVisible(last - first == 1);
    chart_->addSeries(series);
    Attach(series, time_, volumeAxis_);
    volume_.push_back(series);
  }
}

void CFuelChartLayer::DrawMarks() {
  QValueAxis* axis = view_.Litres() ? volumeAxis_ : level_;
  for (const FuelEventMark& m : view_.Marks()) {
    auto* series = new QLineSeries(chart_);
    series->append(AxisTime(m.start), m.before);
    series->append(AxisTime(m.end), m.after);
    // Each mark is a two-point stroke from the value before the event at its start to the value
    // after it at its end; a dashed pen marks an uncertain event.
    QPen pen(m.kind == tank::FuelEventKind::Refuel ? kRefuelColour : kDrainColour);
    pen.setWidthF(4);
    if (m.uncertain) pen.setStyle(Qt::DashLine);
    series->setPen(pen);
    series->setPointsVisible(true);
    chart_->addSeries(series);
    Attach(series, time_, axis);
    marks_.push_back(series);
  }
}

}  // namespace zentrel
