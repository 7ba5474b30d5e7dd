/*
 * Provides a panel that picks where the calibration table comes from, edits the report's
 * parameters, lists refuels and drains, and shows the totals. It is a thin front over
 * CFuelReportView, which holds all the data. Each user action calls the view, then Refresh
 * rewrites every control from the view, then ReportChanged lets the owner redraw. Refresh sets the
 * spin boxes, and their valueChanged would call back into OnParameterEdited; the refreshing_ flag
 * turns those echoes into no-ops. Choosing or clicking a row in the events table emits EventChosen
 * with that row's index.
 */
#include "ui/qt/fuel_panel.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "ui/qt/log_window.h"
#include "ui/qt/prompts.h"

namespace zentrel {

namespace {

// Numbers show a decimal point in every window, whatever the locale (the guide says so); a comma
// typed on a Russian keyboard is taken as the point.
class CPointSpinBox : public QDoubleSpinBox {
public:
  // The C locale makes the box show and parse a decimal point.
  explicit CPointSpinBox(QWidget* parent) : QDoubleSpinBox(parent) { setLocale(QLocale::c()); }

  QValidator::State validate(QString& input, int& pos) const override {
    // Because input is rewritten in place, the field itself shows the point as soon as the comma
    // is typed.
    input.replace(QLatin1Char(','), QLatin1Char('.'));
    return QDoubleSpinBox::validate(input, pos);
  }
  double valueFromText(const QString& text) const override {
    // The text arrives as const, so a copy is changed.
    QString point = text;
    return QDoubleSpinBox::valueFromText(point.replace(QLatin1Char(','), QLatin1Char('.')));
  }
};

}  // namespace

namespace {

QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The refuels and drains as the model words them.
class CFuelEventsModel final : public QAbstractTableModel {
public:
  CFuelEventsModel(const CFuelReportView& view, QObject* parent) : QAbstractTableModel(parent), view_(view) {}

  // The model is a flat table: no cell has child rows.
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(view_.EventCount());
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : CFuelReportView::kEventColumns;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    if (role == Qt::TextAlignmentRole)
      return CFuelReportView::RightAligned(index.column()) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                          : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    return Utf8(view_.EventCell(static_cast<size_t>(index.row()), index.column()));
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole) return {};
    // Rows are numbered from 1 in the vertical header.
    if (orientation == Qt::Vertical) return section + 1;
    return Utf8(view_.EventColumnTitle(section));
  }
  // The data lives in the view, so an empty reset only makes the table ask again for counts and
  // cells after the view has changed.
  void Reset() {
    beginResetModel();
    endResetModel();
  }

private:
  const CFuelReportView& view_;
};

}  // namespace

CFuelPanel::CFuelPanel(CFuelReportView& view, QWidget* parent) : QWidget(parent), view_(view) {
  source_ = new QComboBox(this);
  auto* items = new QStandardItemModel(source_);
  // The row index is later cast to FuelTableSource, so the choices must come in that enum's order;
  // a disabled item cannot be picked.
  for (const FuelSourceChoice& c : view_.SourceChoices()) {
    auto* item = new QStandardItem(Utf8(c.label));
    item->setEnabled(c.enabled);
    items->appendRow(item);
  }
  source_->setModel(items);
  source_->setCurrentIndex(view_.SourceIndex());
  // activated fires only on a user's choice, not on the setCurrentIndex calls in Refresh.
  connect(source_, &QComboBox::activated, this, [this](int index) { OnSourceChosen(index); });
  note_ = new QLabel(this);
  note_->setWordWrap(true);

  auto* parameters = new QHBoxLayout;
  for (int p = 0; p < CFuelReportView::kParameterCount; ++p) {
    auto* box = new CPointSpinBox(this);
    box->setKeyboardTracking(false);  // a report per finished value, not per digit
    boxes_.push_back(box);
    auto* label = new QLabel(this);
    label->setBuddy(box);
    labels_.push_back(label);
    parameters->addWidget(label);
    parameters->addWidget(box);
    // p is captured by value, so each box reports its own parameter index.
    connect(box, &QDoubleSpinBox::valueChanged, this, [this, p] { OnParameterEdited(p); });
  }
  parameters->addStretch(1);

  events_ = new QTableView(this);
  eventsModel_ = new CFuelEventsModel(view_, events_);
  events_->setModel(eventsModel_);
  events_->setSelectionBehavior(QAbstractItemView::SelectRows);
  events_->setSelectionMode(QAbstractItemView::SingleSelection);
  events_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  events_->horizontalHeader()->setStretchLastSection(true);
  events_->verticalHeader()->setDefaultSectionSize(events_->fontMetrics().height() + 4);
  connect(events_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            // A model reset can leave the current index invalid; no event is emitted for it.
            if (current.isValid()) emit EventChosen(current.row());
          });
  // A second click on the chosen row shows it again after the chart was moved.
  connect(events_, &QTableView::clicked, this, [this](const QModelIndex& index) { emit EventChosen(index.row()); });
  totals_ = new QLabel(this);

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Таблица:"), this));
  top->addWidget(source_);
  top->addWidget(note_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(top);
  layout->addLayout(parameters);
  layout->addWidget(events_, 1);
  layout->addWidget(totals_);
  Refresh();
}

QString CFuelPanel::Note() const { return note_->text(); }
QString CFuelPanel::Totals() const { return totals_->text(); }

void CFuelPanel::OnSourceChosen(int index) {
  switch (static_cast<FuelTableSource>(index)) {
    case FuelTableSource::None: view_.UseNoTable(); break;
    case FuelTableSource::Sensor: view_.UseSensorTable(); break;
    case FuelTableSource::File: {
      const QString path = UserPrompts().AskOpenFileName(
          this, DocumentsFolder(), QStringLiteral("Таблицы тарировки (*.csv *.json);;Все файлы (*)"));
      // If the file dialog is cancelled nothing loads, and Refresh then puts the combo back on the
      // view's current source.
      if (!path.isEmpty()) UseTableFile(path);
      break;
    }
  }
  Refresh();
  emit ReportChanged();
}

bool CFuelPanel::UseTableFile(const QString& path) {
  std::string error;
  // encodeName gives the path in the local file-name encoding that the view's std::string expects.
  const bool ok = view_.UseTableFile(QFile::encodeName(path).toStdString(), error);
  // Whether loading succeeds or fails, the panel is refreshed and ReportChanged is emitted.
  if (!ok) UserPrompts().Inform(this, Utf8(error));
  Refresh();
  emit ReportChanged();
  return ok;
}

void CFuelPanel::OnParameterEdited(int parameter) {
  // This ignores the valueChanged signals caused by Refresh's own setValue calls.
  if (refreshing_) return;
  // When the view rejects a value, its message is shown and Refresh puts the view's value back
  // into the box.
  const std::string error = view_.SetValue(parameter, boxes_[static_cast<size_t>(parameter)]->value());
  if (!error.empty()) UserPrompts().Inform(this, Utf8(error));
  Refresh();
  emit ReportChanged();
}

void CFuelPanel::Refresh() {
  refreshing_ = true;
  source_->setCurrentIndex(view_.SourceIndex());
  note_->setText(Utf8(view_.SourceNote()));
  for (int p = 0; p < CFuelReportView::kParameterCount; ++p) {
    const FuelParameterField f = view_.Field(p);
    QDoubleSpinBox* box = boxes_[static_cast<size_t>(p)];
    box->setDecimals(f.decimals);
    box->setRange(f.min, f.max);
    box->setSingleStep(f.step);
    box->setSuffix(" " + Utf8(f.unit));
    box->setValue(view_.Value(p));
    box->setToolTip(Utf8(f.tip));
    QLabel* label = labels_[static_cast<size_t>(p)];
    label->setText(Utf8(f.label) + ":");
    label->setToolTip(Utf8(f.tip));
  }
  // This cast holds because the constructor always creates eventsModel_ as a CFuelEventsModel.
  static_cast<CFuelEventsModel*>(eventsModel_)->Reset();
  totals_->setText(Utf8(view_.Totals()));
  totals_->setToolTip(Utf8("По умолчанию взято: " + view_.Used()));
  refreshing_ = false;
}

}  // namespace zentrel
