#include "ui/log_window.h"

#include <QAbstractTableModel>
#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyle>
#include <QTableView>
#include <QValueAxis>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <numeric>

#include "foundation/text_codec.h"
#include "sensor_data/catalogue.h"
#include "sensor_data/log_csv.h"
#include "sensor_data/log_export.h"
#include "sensor_data/log_import.h"
#include "sensor_data/sensor_parameters.h"
#include "ui/user_prompts.h"

namespace zentrel {

namespace {

const QColor kLineColour(32, 96, 176);

QString FromCp1251(const std::string& text) { return QString::fromUtf8(Cp1251ToUtf8(text).c_str()); }

QDateTime RealDateTime(uint32_t secondsSinceBase) {
  // Shown in local time: the chart's time axis knows no other zone, and the table and the
  // read-out must agree with it.
  return QDateTime::fromSecsSinceEpoch(kTimeBaseUnixSeconds + int64_t{secondsSinceBase}).toLocalTime();
}

QString TimeText(uint32_t secondsSinceBase) {
  return RealDateTime(secondsSinceBase).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// The entries in the log's order (newest first, as the files have them).
class CLogTableModel final : public QAbstractTableModel {
public:
  explicit CLogTableModel(const SensorLog& log, QObject* parent) : QAbstractTableModel(parent), log_(log) {}

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(log_.entries.size());
  }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || static_cast<size_t>(index.row()) >= log_.entries.size()) return {};
    const LogEntry& e = log_.entries[static_cast<size_t>(index.row())];
    if (role == Qt::TextAlignmentRole)
      return index.column() == 0 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter) : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
      case 0: return TimeText(EntryRealTime(log_, e));
      case 1: return QString::number(e.time);
      default: return QString::number(e.value);
    }
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    switch (section) {
      case 0: return QStringLiteral("Время");
      case 1: return QStringLiteral("Время датчика, с");
      default: return QStringLiteral("Значение");
    }
  }

private:
  const SensorLog& log_;
};

// "name.txt" → "name.csv"; a name without ".txt" gets the ending added.
QString WithEnding(const QString& name, const QString& ending) {
  QString base = name;
  if (base.endsWith(QStringLiteral(".txt"))) base.chop(4);
  return base + ending;
}

// The width a table needs to show every column whole: the row numbers, each column's widest
// text or title, the scroll bar and the frame. The chart beside it gives way instead.
int WidthForAllColumns(const QTableView& table) {
  const QAbstractItemView& view = table;  // the column size hint is public there
  int width = table.verticalHeader()->sizeHint().width() + 2 * table.frameWidth() +
              table.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &table);
  for (int column = 0; column < table.model()->columnCount(); ++column)
    width += std::max(view.sizeHintForColumn(column), table.horizontalHeader()->sectionSizeHint(column));
  return width;
}

}  // namespace

QString DocumentsFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return folder.isEmpty() ? QDir::homePath() : folder;
}

// ---- loading --------------------------------------------------------------------------------

bool LoadLogFile(const QString& path, LogViewData& data, QString& error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("Не удалось открыть файл %1:\n%2").arg(QDir::toNativeSeparators(path), file.errorString());
    return false;
  }
  const QByteArray bytes = file.readAll();
  const std::string text(bytes.constData(), static_cast<size_t>(bytes.size()));
  LogViewData d;
  d.source = path;
  if (ParseMeasurements(text, d.log).ok) {
    d.validity = kLogValid;
  } else {
    // Not measurements: the tracker's log as it was received, judged as a download is.
    SensorParameters p;
    p.logValidity = kLogUnusable;
    p.EvaluateLog(text);
    if (p.logValidity != kLogPartly && p.logValidity != kLogValid) {
      error = QStringLiteral("Файл %1 не содержит действительных данных лога.").arg(QDir::toNativeSeparators(path));
      return false;
    }
    d.log = std::move(p.log);
    d.validity = p.logValidity;
    d.raw = text;
  }
  // Files saved from this program are named "<stamp>_<station>_<sensor>[_raw].txt"; a reopened
  // log proposes the same names again.
  static const QRegularExpression named(QStringLiteral("^\\d{14}_(\\d{1,10})_(.+?)(_raw)?\\.txt$"));
  QRegularExpressionMatch m = named.match(QFileInfo(path).fileName());
  if (m.hasMatch()) {
    d.stationId = static_cast<uint32_t>(m.captured(1).toULongLong());
    d.sensorId = Utf8ToCp1251(m.captured(2).toUtf8().toStdString());
  }
  data = std::move(d);
  return true;
}

std::vector<std::pair<size_t, size_t>> SplitAtGaps(const std::vector<uint32_t>& times) {
  std::vector<std::pair<size_t, size_t>> runs;
  if (times.empty()) return runs;
  std::vector<uint32_t> steps;
  for (size_t i = 1; i < times.size(); ++i) steps.push_back(times[i] - times[i - 1]);
  uint32_t limit = UINT32_MAX;
  if (!steps.empty()) {
    std::vector<uint32_t> sorted = steps;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<ptrdiff_t>(sorted.size() / 2), sorted.end());
    const uint32_t median = sorted[sorted.size() / 2];
    // Entries at one time (a sensor clock ahead of the reference) give a median of 0; then any
    // step is not yet a gap.
    if (median > 0) limit = median * 2;
  }
  size_t first = 0;
  for (size_t i = 0; i < steps.size(); ++i) {
    if (steps[i] > limit) {
      runs.emplace_back(first, i + 1);
      first = i + 1;
    }
  }
  runs.emplace_back(first, times.size());
  return runs;
}

// ---- chart view -----------------------------------------------------------------------------

CLogChartView::CLogChartView(QChart* chart, QWidget* parent) : QChartView(chart, parent) {
  setRubberBand(QChartView::HorizontalRubberBand);
  setRenderHint(QPainter::Antialiasing);
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

void CLogChartView::ZoomTime(qreal factor, qreal anchorX) {
  const QRectF area = chart()->plotArea();
  if (area.width() <= 0) return;
  anchorX = std::clamp(anchorX, area.left(), area.right());
  const qreal left = anchorX - (anchorX - area.left()) * factor;
  chart()->zoomIn(QRectF(left, area.top(), area.width() * factor, area.height()));
}

void CLogChartView::PanPixels(qreal dx) { chart()->scroll(dx, 0); }

void CLogChartView::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (delta == 0) return QChartView::wheelEvent(event);
  const QPointF at = chart()->mapFromScene(viewportTransform().inverted().map(event->position()));
  ZoomTime(delta > 0 ? 0.8 : 1.25, at.x());
  event->accept();
}

void CLogChartView::mousePressEvent(QMouseEvent* event) {
  const bool pan = event->button() == Qt::MiddleButton ||
                   (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier));
  if (pan) {
    panning_ = true;
    lastPos_ = event->position();
    setCursor(Qt::ClosedHandCursor);
    event->accept();
    return;
  }
  QChartView::mousePressEvent(event);
}

void CLogChartView::mouseMoveEvent(QMouseEvent* event) {
  if (panning_) {
    const QPointF pos = event->position();
    // Dragging the line right shows earlier times.
    PanPixels(lastPos_.x() - pos.x());
    lastPos_ = pos;
    event->accept();
  } else {
    QChartView::mouseMoveEvent(event);
  }
  // Unrounded: neighbouring entries of a long log lie less than a pixel apart.
  emit PointerAt(chart()->mapFromScene(viewportTransform().inverted().map(event->position())));
}

void CLogChartView::mouseReleaseEvent(QMouseEvent* event) {
  if (panning_) {
    panning_ = false;
    unsetCursor();
    event->accept();
    return;
  }
  QChartView::mouseReleaseEvent(event);
}

void CLogChartView::keyPressEvent(QKeyEvent* event) {
  const qreal step = chart()->plotArea().width() / 10;
  switch (event->key()) {
    case Qt::Key_Left: PanPixels(-step); break;
    case Qt::Key_Right: PanPixels(step); break;
    case Qt::Key_Plus:
    case Qt::Key_Equal: ZoomTime(0.8, chart()->plotArea().center().x()); break;
    case Qt::Key_Minus: ZoomTime(1.25, chart()->plotArea().center().x()); break;
    case Qt::Key_Home:
    case Qt::Key_Escape: emit ResetRequested(); break;
    default: QChartView::keyPressEvent(event); return;
  }
  event->accept();
}

void CLogChartView::leaveEvent(QEvent* event) {
  emit PointerLeft();
  QChartView::leaveEvent(event);
}

// ---- window ---------------------------------------------------------------------------------

qreal CLogWindow::AxisTime(uint32_t secondsSinceBase) {
  return static_cast<qreal>(kTimeBaseUnixSeconds + int64_t{secondsSinceBase}) * 1000.0;
}

CLogWindow::CLogWindow(LogViewData data, QWidget* parent) : QWidget(parent, Qt::Window), data_(std::move(data)) {
  setAttribute(Qt::WA_DeleteOnClose);
  QString title = QStringLiteral("Лог датчика");
  if (!data_.sensorId.empty()) title += QLatin1Char(' ') + FromCp1251(data_.sensorId);
  if (!data_.source.isEmpty()) title += QStringLiteral(" — ") + QFileInfo(data_.source).fileName();
  setWindowTitle(title);

  // The chart needs the entries in time order; the log has them newest first.
  const SensorLog& log = data_.log;
  byTime_.resize(log.entries.size());
  std::iota(byTime_.begin(), byTime_.end(), size_t{0});
  std::stable_sort(byTime_.begin(), byTime_.end(), [&](size_t a, size_t b) {
    return EntryRealTime(log, log.entries[a]) < EntryRealTime(log, log.entries[b]);
  });
  for (size_t i : byTime_) times_.push_back(EntryRealTime(log, log.entries[i]));

  summary_ = new QLabel(Summary(), this);
  readout_ = new QLabel(this);
  readout_->setMinimumHeight(readout_->fontMetrics().height());
  view_ = new CLogChartView(new QChart, this);
  BuildChart();
  table_ = new QTableView(this);
  table_->setModel(new CLogTableModel(data_.log, table_));
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // The value column takes what is left. Not by stretching the last section: that one keeps at
  // least the header's default width and then runs under the scroll bar in a narrow table.
  table_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
  table_->setMinimumWidth(WidthForAllColumns(*table_));

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  auto* chartSide = new QWidget(splitter);
  auto* chartLayout = new QVBoxLayout(chartSide);
  chartLayout->setContentsMargins(0, 0, 0, 0);
  chartLayout->addWidget(view_, 1);
  chartLayout->addWidget(readout_);
  splitter->addWidget(chartSide);
  splitter->addWidget(table_);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({700, 420});

  saveEntries_ = new QPushButton(QStringLiteral("Сохранить данные лога..."), this);
  saveRaw_ = new QPushButton(QStringLiteral("Сохранить сырые данные..."), this);
  saveCsv_ = new QPushButton(QStringLiteral("Сохранить CSV..."), this);
  savePng_ = new QPushButton(QStringLiteral("Сохранить график PNG..."), this);
  open_ = new QPushButton(QStringLiteral("Открыть лог..."), this);
  auto* reset = new QPushButton(QStringLiteral("Весь лог"), this);
  saveRaw_->setEnabled(!data_.raw.empty());
  if (data_.raw.empty()) saveRaw_->setToolTip(QStringLiteral("Сырые данные этого лога неизвестны"));
  connect(saveEntries_, &QPushButton::clicked, this, [this] { SaveEntries(); });
  connect(saveRaw_, &QPushButton::clicked, this, [this] { SaveRaw(); });
  connect(saveCsv_, &QPushButton::clicked, this, [this] { SaveCsv(); });
  connect(savePng_, &QPushButton::clicked, this, [this] { SavePng(); });
  connect(open_, &QPushButton::clicked, this, [this] { OpenAnother(); });
  connect(reset, &QPushButton::clicked, this, [this] { ResetZoom(); });
  connect(view_, &CLogChartView::PointerAt, this, [this](QPointF p) { ShowReadoutAt(p); });
  connect(view_, &CLogChartView::PointerLeft, this, [this] { ShowReadoutAt(QPointF(-1, -1)); });
  connect(view_, &CLogChartView::ResetRequested, this, [this] { ResetZoom(); });

  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {reset, open_}) buttons->addWidget(b);
  buttons->addStretch(1);
  for (QPushButton* b : {saveEntries_, saveRaw_, saveCsv_, savePng_}) buttons->addWidget(b);
  for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(summary_);
  layout->addWidget(splitter, 1);
  layout->addLayout(buttons);
  resize(1100, 600);
}

QChart* CLogWindow::Chart() const { return view_->chart(); }

QString CLogWindow::Summary() const {
  QString text = QStringLiteral("Блоков (часов): %1, значений: %2.").arg(data_.log.blocks).arg(data_.log.entries.size());
  if (!times_.empty())
    text += QStringLiteral(" С %1 по %2.").arg(TimeText(times_.front()), TimeText(times_.back()));
  if (data_.validity == kLogPartly)
    text += QStringLiteral(" Лог принят не полностью: показаны только действительные значения.");
  return text;
}

QString CLogWindow::Readout() const { return readout_->text(); }

void CLogWindow::BuildChart() {
  QChart* chart = view_->chart();
  chart->legend()->hide();
  chart->setMargins(QMargins(4, 4, 4, 4));
  timeAxis_ = new QDateTimeAxis(chart);
  timeAxis_->setFormat(QStringLiteral("dd.MM hh:mm"));
  timeAxis_->setTickCount(7);
  timeAxis_->setTitleText(QStringLiteral("Время"));
  valueAxis_ = new QValueAxis(chart);
  valueAxis_->setLabelFormat(QStringLiteral("%d"));
  valueAxis_->setTitleText(QStringLiteral("Значение"));
  // Labels fit the span on show: days for weeks, hours and minutes within a few days.
  connect(timeAxis_, &QDateTimeAxis::rangeChanged, timeAxis_, [axis = timeAxis_](const QDateTime& from, const QDateTime& to) {
    const qint64 span = from.secsTo(to);
    axis->setFormat(span > 4 * 86400 ? QStringLiteral("dd.MM") : span > 86400 ? QStringLiteral("dd.MM hh:mm")
                                                                            : QStringLiteral("hh:mm"));
  });
  chart->addAxis(timeAxis_, Qt::AlignBottom);
  chart->addAxis(valueAxis_, Qt::AlignLeft);

  const SensorLog& log = data_.log;
  QPen pen(kLineColour);
  pen.setWidthF(1.5);
  for (auto [first, last] : SplitAtGaps(times_)) {
    auto* series = new QLineSeries(chart);
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(last - first));
    for (size_t i = first; i < last; ++i)
      points.append(QPointF(AxisTime(times_[i]), log.entries[byTime_[i]].value));
    series->replace(points);
    series->setPen(pen);
    // A piece of one entry has no line to draw; a point shows it is there.
    series->setPointsVisible(last - first == 1);
    chart->addSeries(series);
    series->attachAxis(timeAxis_);
    series->attachAxis(valueAxis_);
    segments_.push_back(series);
  }
  marker_ = new QScatterSeries(chart);
  marker_->setMarkerSize(8);
  marker_->setColor(QColor(220, 40, 40));
  marker_->setBorderColor(QColor(220, 40, 40));
  chart->addSeries(marker_);
  marker_->attachAxis(timeAxis_);
  marker_->attachAxis(valueAxis_);

  uint32_t newest = times_.empty() ? SecondsSinceTimeBase() : times_.back();
  uint32_t oldest = times_.empty() ? newest - 3600 : times_.front();
  // A log accepted in part ends where a block failed the checks: the hours it should have covered
  // stay on the axis as an empty stretch, so the missing part is plain to see.
  if (data_.validity == kLogPartly && log.blocks > 0) {
    const uint64_t span = uint64_t{log.blocks} * 3600 - 120;
    if (newest > span && newest - span < oldest) oldest = static_cast<uint32_t>(newest - span);
  }
  if (oldest == newest) oldest = newest - 60, newest += 60;
  fullStart_ = AxisTime(oldest);
  fullEnd_ = AxisTime(newest);
  valueMin_ = 0;
  valueMax_ = 1;
  if (!log.entries.empty()) {
    auto [lo, hi] = std::minmax_element(log.entries.begin(), log.entries.end(),
                                        [](const LogEntry& a, const LogEntry& b) { return a.value < b.value; });
    valueMin_ = lo->value;
    valueMax_ = hi->value;
    const qreal margin = std::max<qreal>(1, (valueMax_ - valueMin_) * 0.05);
    valueMin_ = std::max<qreal>(0, valueMin_ - margin);
    valueMax_ += margin;
  }
  timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(fullStart_)),
                      QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(fullEnd_)));
  valueAxis_->setRange(valueMin_, valueMax_);
  valueAxis_->applyNiceNumbers();
}

void CLogWindow::ResetZoom() {
  Chart()->zoomReset();
  timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(fullStart_)),
                      QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(fullEnd_)));
  valueAxis_->setRange(valueMin_, valueMax_);
  valueAxis_->applyNiceNumbers();
}

void CLogWindow::ShowReadoutAt(QPointF chartPos) {
  marker_->clear();
  // A little beyond the plot still counts: the newest and oldest entries lie on its edges.
  if (times_.empty() || !Chart()->plotArea().adjusted(-3, -3, 3, 3).contains(chartPos)) {
    readout_->clear();
    return;
  }
  const QPointF value = Chart()->mapToValue(chartPos, segments_.front());
  // The entry nearest in time to the pointer.
  const double seconds = value.x() / 1000.0 - static_cast<double>(kTimeBaseUnixSeconds);
  auto it = std::lower_bound(times_.begin(), times_.end(), seconds,
                             [](uint32_t t, double s) { return static_cast<double>(t) < s; });
  size_t i = static_cast<size_t>(it - times_.begin());
  if (i == times_.size() || (i > 0 && seconds - times_[i - 1] < static_cast<double>(times_[i]) - seconds)) --i;
  const LogEntry& e = data_.log.entries[byTime_[i]];
  readout_->setText(QStringLiteral("%1   значение %2   (время датчика %3 с)").arg(TimeText(times_[i])).arg(e.value).arg(e.time));
  marker_->append(AxisTime(times_[i]), e.value);
}

bool CLogWindow::SaveEntries() { return Save(FileKind::Entries); }
bool CLogWindow::SaveRaw() { return !data_.raw.empty() && Save(FileKind::Raw); }
bool CLogWindow::SaveCsv() { return Save(FileKind::Csv); }
bool CLogWindow::SavePng() { return Save(FileKind::Png); }

bool CLogWindow::Save(FileKind kind) {
  const QString proposed = QString::fromUtf8(
      ProposedLogFileName(data_.log, data_.stationId, data_.sensorId, kind == FileKind::Raw).c_str());
  IUserPrompts& prompts = UserPrompts();
  QString path;
  switch (kind) {
    case FileKind::Entries:
    case FileKind::Raw:
      path = prompts.AskSaveFileName(this, DocumentsFolder(), proposed);
      break;
    case FileKind::Csv:
      path = prompts.AskSaveFileNameOfKind(this, DocumentsFolder(), WithEnding(proposed, QStringLiteral(".csv")),
                                           QStringLiteral("CSV (*.csv)"));
      break;
    case FileKind::Png:
      path = prompts.AskSaveFileNameOfKind(this, DocumentsFolder(), WithEnding(proposed, QStringLiteral(".png")),
                                           QStringLiteral("PNG (*.png)"));
      break;
  }
  if (path.isEmpty()) return false;
  const std::string local = QFile::encodeName(path).toStdString();
  bool ok = false;
  switch (kind) {
    case FileKind::Entries: ok = WriteLogEntries(data_.log, local) == 1; break;
    case FileKind::Raw: ok = WriteRawLog(data_.raw, local) == 1; break;
    case FileKind::Csv: ok = WriteLogCsv(data_.log, local) == 1; break;
    case FileKind::Png: {
      ShowReadoutAt(QPointF(-1, -1));  // the pointer's marker is not part of the picture
      const QPixmap picture = view_->grab();
      ok = !picture.isNull() && picture.save(path, "PNG");
      break;
    }
  }
  if (!ok) UserPrompts().Inform(this, QStringLiteral("Не удалось сохранить файл %1!").arg(QDir::toNativeSeparators(path)));
  return ok;
}

CLogWindow* CLogWindow::OpenAnother() { return OpenLogFromDisk(parentWidget() ? parentWidget() : this); }

CLogWindow* OpenLogFromDisk(QWidget* parent) {
  const QString path = UserPrompts().AskOpenFileName(parent, DocumentsFolder(), QString::fromUtf8(kTextFileFilter));
  if (path.isEmpty()) return nullptr;
  LogViewData data;
  QString error;
  if (!LoadLogFile(path, data, error)) {
    UserPrompts().Inform(parent, error);
    return nullptr;
  }
  auto* window = new CLogWindow(std::move(data), parent);
  window->show();
  return window;
}

}  // namespace zentrel
