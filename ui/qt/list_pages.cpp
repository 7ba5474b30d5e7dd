#include "ui/qt/list_pages.h"

#include <QHeaderView>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

#include "ui/behaviour/list_rules.h"
#include "ui/behaviour/notice_rules.h"
#include "ui/behaviour/sensor_backend.h"
#include "ui/behaviour/table_export.h"
#include "ui/behaviour/tank_window_rules.h"
#include "sensor_control/settings.h"
#include "ui/qt/log_window.h"
#include "ui/qt/prompts.h"
#include <QDir>
#include <QFile>
#include "ui/behaviour/page_rules.h"

namespace zentrel {

namespace {

constexpr int kListId = 1228;
constexpr int kReadTableId = 1229;
constexpr int kCellMargin = 4;  // the item view's space either side of a cell's text

}  // namespace

// ---- lists ----------------------------------------------------------------------------------

CWeightedList::CWeightedList(std::span<const char* const> titles, std::span<const int> weights, QWidget* parent)
    : QTableWidget(0, static_cast<int>(titles.size()), parent), weights_(weights.begin(), weights.end()) {
  QStringList labels;
  for (const char* t : titles) labels << QString::fromUtf8(t);
  setHorizontalHeaderLabels(labels);
  for (int i = 0; i < columnCount(); ++i) horizontalHeaderItem(i)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  verticalHeader()->hide();
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setStretchLastSection(false);
  setShowGrid(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  UpdateRowHeight();
  UpdateColumnWidths();
}

void CWeightedList::UpdateRowHeight() {
  // As tall as a line of the list's font with a little air: the font follows the window's scale,
  // and the style's default row is far taller than the text needs.
  const int height = fontMetrics().height() + 4;
  verticalHeader()->setMinimumSectionSize(height);
  verticalHeader()->setDefaultSectionSize(height);
}

void CWeightedList::changeEvent(QEvent* event) {
  QTableWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) UpdateRowHeight();
}

void CWeightedList::UpdateColumnWidths() {
  // The frame's inside holds the scroll bar's place whether the bar shows or not.
  const std::vector<int> widths =
      ReportListColumnWidths(contentsRect().width(), style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this),
                             weights_, FirstColumnTextWidth());
  for (int i = 0; i < static_cast<int>(widths.size()); ++i) setColumnWidth(i, widths[i]);
}

int CWeightedList::FirstColumnTextWidth() const {
  // Its title and its cells; a list not filled yet still keeps room for two digits.
  const int digits = fontMetrics().horizontalAdvance(QStringLiteral("50")) + 2 * kCellMargin;
  return std::max({horizontalHeader()->sectionSizeHint(0), sizeHintForColumn(0), digits});
}

void CWeightedList::resizeEvent(QResizeEvent* event) {
  QTableWidget::resizeEvent(event);
  UpdateColumnWidths();
}

void CWeightedList::SetRow(int row, const QString& a, const QString& b, const QString& c) {
  if (row >= rowCount()) {
    row = rowCount();
    insertRow(row);
  }
  const QString texts[3] = {a, b, c};
  for (int col = 0; col < 3 && col < columnCount(); ++col) {
    QTableWidgetItem* it = item(row, col);
    if (!it) {
      it = new QTableWidgetItem;
      it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      setItem(row, col, it);
    }
    if (it->text() != texts[col]) it->setText(texts[col]);
  }
}

QString CWeightedList::Cell(int row, int column) const {
  const QTableWidgetItem* it = item(row, column);
  return it ? it->text() : QString();
}

CRepListCtrl::CRepListCtrl(QWidget* parent)
    : CWeightedList(kParameterListColumns.titles, kParameterListColumns.weights, parent) {}
CTarListCtrl::CTarListCtrl(QWidget* parent) : CWeightedList(kTableColumns.titles, kTableColumns.weights, parent) {}

void CWeightedList::Show(const ListContent& content) {
  if (ListNeedsRebuild(content.validCount, static_cast<size_t>(rowCount()))) setRowCount(0);
  int row = 0;
  for (const ListRow& r : content.rows) SetRow(row++, UiText(r.cells[0]), UiText(r.cells[1]), UiText(r.cells[2]));
  UpdateColumnWidths();  // the first column follows its widest cell
}

// ---- all parameters -------------------------------------------------------------------------

CRawDlg::CRawDlg(ISensorBackend* sensor, QWidget* parent)
    : CResizableDialog(nullptr, kRawTemplate, parent), sensor_(sensor), list_(new CRepListCtrl) {
  BindControl(kListId, list_);
}

bool CRawDlg::OnInitDialog() {
  CResizableDialog::OnInitDialog();
  list_->UpdateColumnWidths();
  Fill();
  return true;
}

void CRawDlg::UpdatePage(uint32_t flags) {
  if (PageRefreshFor(flags).reloadValues) Fill();
}

void CRawDlg::Fill() { list_->Show(ParameterListRows(sensor_->Params())); }

// ---- calibration table ----------------------------------------------------------------------

CTarDlg::CTarDlg(ISensorBackend* sensor, QWidget* parent)
    : CResizableDialog(nullptr, kTarTemplate, parent), sensor_(sensor), list_(new CTarListCtrl) {
  BindControl(kListId, list_);
}

bool CTarDlg::OnInitDialog() {
  CResizableDialog::OnInitDialog();
  connect(ItemAs<QPushButton>(kReadTableId), &QPushButton::clicked, this, [this] { OnReadTable(); });
  connect(ItemAs<QPushButton>(kIdExportTable), &QPushButton::clicked, this, [this] { OnExportTable(); });
  list_->UpdateColumnWidths();
  Fill();
  UpdateButton();
  return true;
}

void CTarDlg::UpdatePage(uint32_t flags) {
  const PageRefresh refresh = PageRefreshFor(flags);
  if (refresh.reloadValues) Fill();
  if (refresh.updateButtons || refresh.reloadValues) UpdateButton();
}

void CTarDlg::Fill() { list_->Show(CalibrationTableRows(sensor_->Params())); }

void CTarDlg::UpdateButton() {
  Item(kReadTableId)->setEnabled(PageButtonsEnabled(ControlState(*sensor_)));
  Item(kIdExportTable)->setEnabled(SensorTableExportable(sensor_->Params()));
}

void CTarDlg::OnReadTable() { RunReadTable(*sensor_); }

void CTarDlg::OnExportTable() {
  if (!SensorTableExportable(sensor_->Params())) return;
  QStringList filters;
  for (const TableFileType& type : TableFileTypes()) filters << UiText(type.label);
  int chosen = 0;
  const QString path = UserPrompts().AskSaveFileNameOfKinds(this, DocumentsFolder(),
                                                            UiText(SensorTableFileName(AppSettings().sensorId)), filters, chosen);
  if (path.isEmpty()) return;
  const TableExportResult result = ExportSensorTable(QFile::encodeName(path).toStdString(),
                                                     ToUtf8(QDir::toNativeSeparators(path)), sensor_->Params(),
                                                     static_cast<size_t>(chosen < 0 ? 0 : chosen));
  UserPrompts().Inform(this, UiText(result.text));
}

}  // namespace zentrel
