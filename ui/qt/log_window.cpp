#include "ui/qt/log_window.h"

#include <QAbstractTableModel>
#include <QCategoryAxis>
#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QDir>
#include <QGuiApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScatterSeries>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyle>
#include <QTableView>
#include <QValueAxis>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <optional>

#include "sensor_data/catalogue.h"
#include "ui/behaviour/notice_rules.h"
#include "ui/behaviour/window_keys.h"
#include "ui/qt/app.h"
#include "ui/qt/fuel_chart.h"
#include "ui/qt/fuel_panel.h"
#include "ui/qt/layout_rect_qt.h"
#include "ui/qt/prompts.h"

namespace zentrel {

namespace {

const QColor kLineColour(32, 96, 176);
constexpr int kSmallestChartWidth = 300;
constexpr int kSmallestChartHeight = 260;

QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The time axis counts milliseconds since the epoch; the model, seconds since the time base.
qreal AxisTimeOf(double secondsSinceBase) {
  return (static_cast<double>(kTimeBaseUnixSeconds) + secondsSinceBase) * 1000.0;
}
double SecondsOfAxisTime(qreal axisTime) { return axisTime / 1000.0 - static_cast<double>(kTimeBaseUnixSeconds); }

// The entries in the log's order (newest first, as the files have them).
class CLogTableModel final : public QAbstractTableModel {
public:
  explicit CLogTableModel(const CLogViewModel& model, QObject* parent) : QAbstractTableModel(parent), model_(model) {}

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(model_.RowCount());
  }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : CLogViewModel::kColumns; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || static_cast<size_t>(index.row()) >= model_.RowCount()) return {};
    if (role == Qt::TextAlignmentRole)
      return CLogViewModel::RightAligned(index.column()) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                        : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    return Utf8(model_.CellText(static_cast<size_t>(index.row()), index.column()));
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    return Utf8(model_.ColumnTitle(section));
  }

private:
  const CLogViewModel& model_;
};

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
  // A file dialog told to start in a folder that does not exist starts in the working folder.
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

// ---- chart view -----------------------------------------------------------------------------

CLogChartView::CLogChartView(QChart* chart, QWidget* parent) : QChartView(chart, parent) {
  setRubberBand(QChartView::HorizontalRubberBand);
  setRenderHint(QPainter::Antialiasing);
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

// The date-time axis the series hang on (the category axis of the labels lies beside it).
static QDateTimeAxis* TimeAxisOf(const QChart* chart) {
  for (QAbstractAxis* axis : chart->axes(Qt::Horizontal))
    if (auto* time = qobject_cast<QDateTimeAxis*>(axis)) return time;
  return nullptr;
}

TimeSpan CLogChartView::ShownSpan() const {
  const QDateTimeAxis* axis = TimeAxisOf(chart());
  if (!axis) return {};
  return {SecondsOfAxisTime(static_cast<qreal>(axis->min().toMSecsSinceEpoch())),
          SecondsOfAxisTime(static_cast<qreal>(axis->max().toMSecsSinceEpoch()))};
}

void CLogChartView::ShowSpan(TimeSpan span) {
  QDateTimeAxis* axis = TimeAxisOf(chart());
  if (!axis) return;
  axis->setRange(QDateTime::fromMSecsSinceEpoch(std::llround(AxisTimeOf(span.start))),
                 QDateTime::fromMSecsSinceEpoch(std::llround(AxisTimeOf(span.end))));
}

void CLogChartView::ZoomTime(qreal factor, qreal anchorX) {
  const QRectF area = chart()->plotArea();
  if (area.width() <= 0 || chart()->series().isEmpty()) return;
  const qreal anchor = chart()->mapToValue(QPointF(std::clamp(anchorX, area.left(), area.right()), area.top())).x();
  ShowSpan(data_.Length() > 0 ? ZoomWithin(ShownSpan(), factor, SecondsOfAxisTime(anchor), data_)
                              : ZoomSpan(ShownSpan(), factor, SecondsOfAxisTime(anchor)));
}

void CLogChartView::PanPixels(qreal dx) {
  const QRectF area = chart()->plotArea();
  if (area.width() > 0) ShowSpan(PanSpan(ShownSpan(), dx / area.width()));
}

void CLogChartView::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (delta == 0) return QChartView::wheelEvent(event);
  const QPointF at = chart()->mapFromScene(viewportTransform().inverted().map(event->position()));
  ZoomTime(delta > 0 ? kZoomInFactor : kZoomOutFactor, at.x());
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
  // A right click zooms out by the shared rule (Qt's own would zoom every axis, past the data).
  if (event->button() == Qt::RightButton) {
    ZoomTime(2, chart()->plotArea().center().x());
    event->accept();
    return;
  }
  QChartView::mouseReleaseEvent(event);
}

void CLogChartView::keyPressEvent(QKeyEvent* event) {
  const qreal step = chart()->plotArea().width() * kKeyPanShare;
  switch (event->key()) {
    case Qt::Key_Left: PanPixels(-step); break;
    case Qt::Key_Right: PanPixels(step); break;
    case Qt::Key_Plus:
    case Qt::Key_Equal: ZoomTime(kZoomInFactor, chart()->plotArea().center().x()); break;
    case Qt::Key_Minus: ZoomTime(kZoomOutFactor, chart()->plotArea().center().x()); break;
    case Qt::Key_Home: emit ResetRequested(); break;
    default: QChartView::keyPressEvent(event); return;
  }
  event->accept();
}

void CLogWindow::keyPressEvent(QKeyEvent* event) {
  if (ClosesSecondaryWindow(VirtualKeyCode(event->key()))) {
    event->accept();
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void CLogChartView::leaveEvent(QEvent* event) {
  emit PointerLeft();
  QChartView::leaveEvent(event);
}

// ---- window ---------------------------------------------------------------------------------

qreal CLogWindow::AxisTime(uint32_t secondsSinceBase) { return AxisTimeOf(secondsSinceBase); }

CLogWindow::CLogWindow(LogViewData data, QWidget* parent) : QWidget(parent, Qt::Window), data_(std::move(data)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(Utf8(model_.Title()));

  summary_ = new QLabel(Summary(), this);
  readout_ = new QLabel(this);
  readout_->setMinimumHeight(readout_->fontMetrics().height());
  view_ = new CLogChartView(new QChart, this);
  // The window's smallest size follows: below this the plot shrank to a strip with its time
  // labels cut to "...".
  view_->setMinimumSize(kSmallestChartWidth, kSmallestChartHeight);
  BuildChart();
  BuildTable();
  QSplitter* chartAndTable = BuildChartAndTable();
  QSplitter* chartAndReport = BuildFuelReport(chartAndTable);
  QHBoxLayout* buttons = BuildButtonRow();

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(summary_);
  layout->addWidget(chartAndReport, 1);
  layout->addLayout(buttons);
  resize(1100, 800);
  PlaceOnOwner();
}

void CLogWindow::BuildTable() {
  table_ = new QTableView(this);
  table_->setModel(new CLogTableModel(model_, table_));
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // The value column takes what is left. Not by stretching the last section: that one keeps at
  // least the header's default width and then runs under the scroll bar in a narrow table.
  table_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
  table_->setMinimumWidth(WidthForAllColumns(*table_));
  connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { MarkRow(current.row()); });
}

// The chart with its readout below on the left, the table on the right.
QSplitter* CLogWindow::BuildChartAndTable() {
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
  return splitter;
}

// The fuel report's layer on the chart and its panel below the chart and table.
QSplitter* CLogWindow::BuildFuelReport(QSplitter* chartAndTable) {
  std::vector<QAbstractSeries*> levelSeries(segments_.begin(), segments_.end());
  levelSeries.push_back(marker_);
  levelSeries.push_back(rowMark_);
  fuelChart_ = new CFuelChartLayer(fuelView_, Chart(), timeAxis_, valueAxis_, std::move(levelSeries), this);
  fuelPanel_ = new CFuelPanel(fuelView_, this);
  connect(fuelPanel_, &CFuelPanel::ReportChanged, this, [this] { fuelChart_->Update(); });
  connect(fuelPanel_, &CFuelPanel::EventChosen, this, [this](int row) { ShowEvent(row); });
  auto* chartAndReport = new QSplitter(Qt::Vertical, this);
  chartAndReport->addWidget(chartAndTable);
  chartAndReport->addWidget(fuelPanel_);
  chartAndReport->setStretchFactor(0, 3);
  chartAndReport->setStretchFactor(1, 2);
  return chartAndReport;
}

// The buttons along the bottom; also hooks the chart's pointer and zoom reset up.
QHBoxLayout* CLogWindow::BuildButtonRow() {
  saveEntries_ = new QPushButton(QStringLiteral("Сохранить данные лога..."), this);
  saveRaw_ = new QPushButton(QStringLiteral("Сохранить сырые данные..."), this);
  saveCsv_ = new QPushButton(QStringLiteral("Сохранить CSV..."), this);
  savePng_ = new QPushButton(QStringLiteral("Сохранить график PNG..."), this);
  open_ = new QPushButton(QStringLiteral("Открыть лог..."), this);
  saveFuel_ = new QPushButton(QStringLiteral("Отчёт о топливе..."), this);
  connect(saveFuel_, &QPushButton::clicked, this, [this] { SaveFuelReport(); });
  saveFuelPage_ = new QPushButton(QStringLiteral("Сохранить отчёт..."), this);
  connect(saveFuelPage_, &QPushButton::clicked, this, [this] { SaveFuelPage(); });
  auto* reset = new QPushButton(QStringLiteral("Весь лог"), this);
  saveRaw_->setEnabled(model_.HasRaw());
  if (!model_.HasRaw()) saveRaw_->setToolTip(QStringLiteral("Сырые данные этого лога неизвестны"));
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
  for (QPushButton* b : {saveFuelPage_, saveFuel_, saveEntries_, saveRaw_, saveCsv_, savePng_}) buttons->addWidget(b);
  for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
  return buttons;
}

// Centred on the window that opened it, inside that screen's work area: left to the window
// manager, it may land anywhere, partly off the screen.
void CLogWindow::PlaceOnOwner() {
  QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const LayoutRect work = ToLayoutRect(screen->availableGeometry());
  // move() places the frame, resize() the inside: this window's frame is not known before it is
  // shown, so the owner's stands in for it.
  const int frameWidth = owner ? owner->frameGeometry().width() - owner->width() : 0;
  const int frameHeight = owner ? owner->frameGeometry().height() - owner->height() : 0;
  const LayoutRect place = CentredOn(owner ? ToLayoutRect(owner->frameGeometry()) : work, width() + frameWidth,
                                     height() + frameHeight, work);
  resize(place.Width() - frameWidth, place.Height() - frameHeight);
  move(place.left, place.top);
}

QChart* CLogWindow::Chart() const { return view_->chart(); }

QString CLogWindow::Summary() const { return Utf8(model_.Summary()); }

QString CLogWindow::Readout() const { return readout_->text(); }

void CLogWindow::BuildChart() {
  QChart* chart = view_->chart();
  chart->legend()->hide();
  chart->setMargins(QMargins(4, 4, 4, 4));
  // The series hang on a hidden date-time axis; the labels shown under the plot are a category
  // axis over the same range with the model's round times, as the Win32 chart has them.
  timeAxis_ = new QDateTimeAxis(chart);
  timeAxis_->setVisible(false);
  timeLabels_ = new QCategoryAxis(chart);
  timeLabels_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  timeLabels_->setTitleText(Utf8(model_.TimeTitle()));
  valueAxis_ = new QValueAxis(chart);
  valueAxis_->setLabelFormat(QStringLiteral("%d"));
  valueAxis_->setTitleText(QStringLiteral("Значение"));
  connect(timeAxis_, &QDateTimeAxis::rangeChanged, this, [this] { UpdateTimeLabels(); });
  connect(chart, &QChart::plotAreaChanged, this, [this] { UpdateTimeLabels(); });
  chart->addAxis(timeAxis_, Qt::AlignBottom);
  chart->addAxis(timeLabels_, Qt::AlignBottom);
  chart->addAxis(valueAxis_, Qt::AlignLeft);
  view_->SetDataSpan(model_.FullSpan());

  QPen pen(kLineColour);
  pen.setWidthF(1.5);
  for (auto [first, last] : model_.Runs()) {
    auto* series = new QLineSeries(chart);
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(last - first));
    for (size_t i = first; i < last; ++i)
      points.append(QPointF(AxisTime(model_.Times()[i]), model_.EntryByTime(i).value));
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
  // The entry of the row clicked in the table: a ring, so the pointer's dot stays distinct.
  rowMark_ = new QScatterSeries(chart);
  rowMark_->setMarkerSize(14);
  rowMark_->setColor(Qt::transparent);
  rowMark_->setPen(QPen(QColor(230, 120, 0), 2.5));
  chart->addSeries(rowMark_);
  rowMark_->attachAxis(timeAxis_);
  rowMark_->attachAxis(valueAxis_);

  ResetZoom();
}

void CLogWindow::UpdateTimeLabels() {
  // New labels may move the plot area, which asks for labels again.
  if (updatingLabels_) return;
  updatingLabels_ = true;
  const TimeSpan span = view_->ShownSpan();
  for (const QString& label : timeLabels_->categoriesLabels()) timeLabels_->remove(label);
  timeLabels_->setRange(AxisTimeOf(span.start), AxisTimeOf(span.end));
  timeLabels_->setStartValue(AxisTimeOf(span.start));
  const QFontMetrics metrics(timeLabels_->labelsFont());
  const auto width = [&metrics](const std::string& text) { return metrics.horizontalAdvance(Utf8(text)); };
  const int plotWidth = static_cast<int>(Chart()->plotArea().width());
  for (const AxisTick& tick : FittingTimeTicks(span, std::max(plotWidth, 100), metrics.height(), width))
    timeLabels_->append(Utf8(tick.label), AxisTimeOf(tick.at));
  updatingLabels_ = false;
}

void CLogWindow::MarkRow(int row) {
  rowMark_->clear();
  marked_.reset();
  if (row < 0 || static_cast<size_t>(row) >= model_.RowCount()) return;
  const size_t entry = model_.TimeIndexOfRow(static_cast<size_t>(row));
  marked_ = entry;
  view_->ShowSpan(SpanShowing(view_->ShownSpan(), model_.Times()[entry], model_.FullSpan()));
  rowMark_->append(AxisTime(model_.Times()[entry]), model_.EntryByTime(entry).value);
  readout_->setText(Utf8(model_.Readout(entry)));
}

void CLogWindow::ResetZoom() {
  Chart()->zoomReset();
  view_->ShowSpan(model_.FullSpan());
  valueAxis_->setRange(model_.ValueMin(), model_.ValueMax());
  valueAxis_->applyNiceNumbers();
}

void CLogWindow::ShowReadoutAt(QPointF chartPos) {
  marker_->clear();
  // A little beyond the plot still counts: the newest and oldest entries lie on its edges.
  const std::optional<size_t> entry =
      Chart()->plotArea().adjusted(-3, -3, 3, 3).contains(chartPos)
          ? model_.NearestInTime(SecondsOfAxisTime(Chart()->mapToValue(chartPos, segments_.front()).x()))
          : std::nullopt;
  if (!entry) {
    readout_->clear();
    return;
  }
  readout_->setText(Utf8(model_.Readout(*entry)));
  marker_->append(AxisTime(model_.Times()[*entry]), model_.EntryByTime(*entry).value);
}

bool CLogWindow::SaveEntries() { return Save(LogFileKind::Entries); }
bool CLogWindow::SaveRaw() { return model_.HasRaw() && Save(LogFileKind::Raw); }
bool CLogWindow::SaveCsv() { return Save(LogFileKind::Csv); }
bool CLogWindow::SavePng() { return Save(LogFileKind::Png); }

bool CLogWindow::Save(LogFileKind kind) {
  const QString proposed = Utf8(model_.ProposedName(kind));
  IUserPrompts& prompts = UserPrompts();
  QString path;
  if (kind == LogFileKind::Entries || kind == LogFileKind::Raw) {
    path = prompts.AskSaveFileName(this, DocumentsFolder(), proposed);
  } else {
    // The file type chosen in the dialog decides the form (the two CSV forms).
    const std::vector<SaveChoice> choices = SaveChoices(kind);
    QStringList filters;
    for (const SaveChoice& c : choices) filters << Utf8(c.label);
    int chosen = 0;
    path = prompts.AskSaveFileNameOfKinds(this, DocumentsFolder(), proposed, filters, chosen);
    kind = choices[static_cast<size_t>(std::clamp<int>(chosen, 0, static_cast<int>(choices.size()) - 1))].kind;
  }
  if (path.isEmpty()) return false;
  bool ok = false;
  if (kind == LogFileKind::Png) {
    const QPixmap picture = Picture(Utf8(model_.PictureCaption(view_->ShownSpan())));
    ok = !picture.isNull() && picture.save(path, "PNG");
  } else {
    ok = WriteLogFile(data_, kind, QFile::encodeName(path).toStdString());
  }
  if (!ok) UserPrompts().Inform(this, Utf8(SaveFailedMessage(QDir::toNativeSeparators(path).toStdString())));
  return ok;
}

// The chart as shown, under a caption naming the sensor and the span (one line each of the
// caption's), so a picture says what it is.
QPixmap CLogWindow::Picture(const QString& caption) {
  ShowReadoutAt(QPointF(-1, -1));  // the pointer's marker is not part of the picture
  const QPixmap chart = view_->grab();
  const QFontMetrics metrics(font());
  const int captionHeight = static_cast<int>(caption.count(QLatin1Char('\n')) + 1) * metrics.height() + 8;
  QPixmap picture(chart.width(), chart.height() + captionHeight);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.setFont(font());
  painter.setPen(Qt::black);
  painter.drawText(QRect(6, 0, chart.width() - 12, captionHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   caption);
  painter.drawPixmap(0, captionHeight, chart);
  return picture;
}

void CLogWindow::ShowEvent(int row) {
  if (row < 0 || static_cast<size_t>(row) >= fuelView_.EventCount()) return;
  view_->ShowSpan(fuelView_.EventSpan(static_cast<size_t>(row)));
}

bool CLogWindow::SaveFuelReport() {
  const QString path = UserPrompts().AskSaveFileNameOfKind(this, DocumentsFolder(), Utf8(fuelView_.ProposedReportName()),
                                                           QStringLiteral("CSV (*.csv)"));
  if (path.isEmpty()) return false;
  const std::string csvPath = QFile::encodeName(path).toStdString();
  const QString picturePath = QFile::decodeName(CFuelReportView::PicturePathFor(csvPath).c_str());
  bool ok = fuelView_.WriteReportCsv(csvPath);
  const QPixmap picture = Picture(Utf8(fuelView_.PictureCaption(view_->ShownSpan())));
  const bool pictureOk = ok && !picture.isNull() && picture.save(picturePath, "PNG");
  if (!ok || !pictureOk) {
    UserPrompts().Inform(this, Utf8(SaveFailedMessage(QDir::toNativeSeparators(ok ? picturePath : path).toStdString())));
  }
  return ok && pictureOk;
}

bool CLogWindow::SaveFuelPage() {
  DocumentSaveSteps steps;
  steps.askFileName = [this](const std::string& name, std::string& shown) {
    const QString path = UserPrompts().AskSaveFileNameOfKind(this, DocumentsFolder(), Utf8(name), Utf8(kDocumentFileFilter));
    shown = QDir::toNativeSeparators(path).toStdString();
    return QFile::encodeName(path).toStdString();
  };
  // The result box does not block: its button may be pressed after this window is gone.
  QPointer<CLogWindow> self(this);
  steps.inform = [self](const std::string& text) { UserPrompts().Inform(self, Utf8(text)); };
  steps.offerToOpen = [self](const std::string& text, std::function<void()> open) {
    UserPrompts().InformDoneWithAction(self, Utf8(text), Utf8(kOpenDocumentButton), std::move(open));
  };
  steps.open = openDocument_;
  return SaveDocument(steps, fuelView_.ProposedPageName(), "Отчёт о топливе",
                      [this] { return fuelView_.PageHtml(static_cast<int64_t>(std::time(nullptr))); });
}

CLogWindow* CLogWindow::OpenAnother() { return OpenLogFromDisk(parentWidget() ? parentWidget() : this); }

CLogWindow* OpenLogFromDisk(QWidget* parent) {
  const std::string kept = OpenLogStartFolder();
  const QString folder = kept.empty() ? DocumentsFolder() : QFile::decodeName(kept.c_str());
  const QString path = UserPrompts().AskOpenFileName(parent, folder, QString::fromUtf8(kTextFileFilter));
  if (path.isEmpty()) return nullptr;
  LogViewData data;
  std::string error;
  if (!LoadLogFile(QFile::encodeName(path).toStdString(), data, error)) {
    UserPrompts().Inform(parent, Utf8(error));
    return nullptr;
  }
  auto* window = new CLogWindow(std::move(data), parent);
  window->show();
  return window;
}

}  // namespace zentrel
