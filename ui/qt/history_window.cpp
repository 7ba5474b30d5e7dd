#include "ui/qt/history_window.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

#include "sensor_control/settings.h"
#include "sensor_history/history_hook.h"
#include "sensor_history/history_store.h"
#include "ui/behaviour/list_rules.h"
#include "ui/qt/log_window.h"
#include "ui/qt/prompts.h"

namespace zentrel {

namespace {

// The window is not `sizable` (see its template), so the framework sets no minimum; its fonts
// do not shrink, so it keeps its designed size (at two thirds its labels and buttons were cut).
void KeepMinimumSize(QWidget* window) {
  const LayoutSize minimum = FixedFontMinimumSize(window->width(), window->height());
  window->setMinimumSize(minimum.width, minimum.height);
}

QString JsonFilter() { return UiText(kJsonFileFilter); }

}  // namespace

// ---- list -----------------------------------------------------------------------------------

CHistoryList::CHistoryList(QAbstractItemView::SelectionMode mode, QWidget* parent) : QTableWidget(parent) {
  verticalHeader()->hide();
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(mode);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Only the column that gives way has texts longer than their cells; they wrap, the row grows.
  setWordWrap(true);
  setTabKeyNavigation(false);  // Tab goes on to the next control
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

QColor CHistoryList::HighlightColour() { return QColor(255, 236, 150); }

void CHistoryList::SetColumns(const ColumnSet& columns) {
  setColumnCount(static_cast<int>(columns.titles.size()));
  QStringList titles;
  for (const std::string& t : columns.titles) titles << UiText(t);
  setHorizontalHeaderLabels(titles);
  weights_ = columns.weights;
  givesWay_ = columns.givesWay;
  FitColumns();
}

void CHistoryList::SetRows(const std::vector<std::vector<std::string>>& rows, const std::vector<bool>& highlighted) {
  setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const bool marked = r < static_cast<int>(highlighted.size()) && highlighted[r];
    for (int c = 0; c < columnCount() && c < static_cast<int>(rows[r].size()); ++c) {
      auto* item = new QTableWidgetItem(UiText(rows[r][c]));
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      if (marked) item->setBackground(HighlightColour());
      setItem(r, c, item);
    }
  }
  FitColumns();
}

void CHistoryList::FitColumns() {
  const int usable = contentsRect().width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  // Each column's widest text, its title included, with the cell's margins and its grid line.
  const int margins = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 8;
  const int headerMargins = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + 2;
  std::vector<int> texts(static_cast<size_t>(columnCount()), 0);
  for (int c = 0; c < columnCount(); ++c) {
    if (const QTableWidgetItem* title = horizontalHeaderItem(c))
      texts[static_cast<size_t>(c)] = horizontalHeader()->fontMetrics().horizontalAdvance(title->text()) + headerMargins;
    for (int r = 0; r < rowCount(); ++r) {
      const QTableWidgetItem* cell = item(r, c);
      if (!cell) continue;
      // A ticked box before the text takes its room too.
      const int box = cell->flags() & Qt::ItemIsUserCheckable
                          ? style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) + 4 : 0;
      texts[static_cast<size_t>(c)] =
          std::max(texts[static_cast<size_t>(c)], fontMetrics().horizontalAdvance(cell->text()) + margins + box);
    }
  }
  const std::vector<int> widths = HistoryListColumnWidths(usable, weights_, texts, givesWay_);
  for (int i = 0; i < static_cast<int>(widths.size()); ++i) setColumnWidth(i, widths[i]);
  resizeRowsToContents();
}

void CHistoryList::resizeEvent(QResizeEvent* event) {
  QTableWidget::resizeEvent(event);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  FitColumns();
}

// ---- history window -------------------------------------------------------------------------

CHistoryWindow::CHistoryWindow(ISensorBackend* sensor, QWidget* parent)
    : CResizableDialog(nullptr, kHistoryTemplate, parent),
      snapshots_(new CHistoryList(QAbstractItemView::ExtendedSelection)),
      compare_(new CHistoryList(QAbstractItemView::SingleSelection)),
      controller_(*sensor, AppSettings(), *this, history::HistoryFolder(), history::SystemUnixTime) {
  BindControl(kIdHistorySnapshots, snapshots_);
  BindControl(kIdHistoryCompare, compare_);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  Create();
}

bool CHistoryWindow::OnInitDialog() {
  CResizableDialog::OnInitDialog();
  KeepMinimumSize(this);
  snapshots_->SetColumns(SnapshotColumns());
  connect(snapshots_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { OnSelection(); });
  connect(ItemAs<QPushButton>(kIdHistoryRestore), &QPushButton::clicked, this, [this] { controller_.OnRestore(); });
  connect(ItemAs<QPushButton>(kIdHistorySaveProfile), &QPushButton::clicked, this,
          [this] { controller_.OnSaveProfile(); });
  connect(ItemAs<QPushButton>(kIdHistoryCompareProfile), &QPushButton::clicked, this,
          [this] { controller_.OnCompareWithProfile(); });
  connect(ItemAs<QPushButton>(kIdHistoryClose), &QPushButton::clicked, this, [this] { reject(); });
  // Enter in a list must not press a button that writes to the sensor.
  for (QPushButton* button : findChildren<QPushButton*>()) button->setAutoDefault(false);
  return true;
}

bool CHistoryWindow::Start(bool withProfile) {
  if (withProfile) return controller_.StartWithProfile();
  controller_.Start();
  return true;
}

void CHistoryWindow::reject() { controller_.OnCloseRequest(); }

void CHistoryWindow::OnSelection() {
  if (selecting_) return;
  std::vector<int> rows;
  for (const QModelIndex& index : snapshots_->selectionModel()->selectedRows()) rows.push_back(index.row());
  controller_.OnSelectionChanged(rows);
}

void CHistoryWindow::SetText(int id, const std::string& text) {
  // The texts may run longer than the label: the tooltip has them whole.
  if (auto* label = ItemAs<QLabel>(id)) {
    label->setText(UiText(text));
    label->setToolTip(UiText(text));
  }
}

void CHistoryWindow::SetEnabled(int id, bool enabled) {
  if (QWidget* w = Item(id)) w->setEnabled(enabled);
}

void CHistoryWindow::ShowSnapshots(const std::vector<SnapshotRow>& rows) {
  std::vector<std::vector<std::string>> cells;
  for (const SnapshotRow& r : rows) cells.push_back({r.time, r.changed});
  selecting_ = true;
  snapshots_->SetRows(cells, {});
  selecting_ = false;
}

void CHistoryWindow::SelectSnapshot(int row) {
  selecting_ = true;
  snapshots_->clearSelection();
  if (row >= 0 && row < snapshots_->rowCount()) {
    snapshots_->selectRow(row);
    snapshots_->setCurrentCell(row, 0);
  }
  selecting_ = false;
}

void CHistoryWindow::ShowComparison(const CompareContent& content) {
  compare_->SetColumns(CompareColumns(content));
  std::vector<std::vector<std::string>> cells;
  std::vector<bool> highlighted;
  for (const CompareRow& r : content.rows) {
    cells.push_back({r.name, r.description, r.left, r.right});
    highlighted.push_back(r.differs);
  }
  compare_->SetRows(cells, highlighted);
}

bool CHistoryWindow::Ask(const std::string& question) { return UserPrompts().Ask(this, UiText(question)); }

void CHistoryWindow::Inform(const std::string& text) { UserPrompts().Inform(this, UiText(text)); }

void CHistoryWindow::InformDone(const std::string& text) { UserPrompts().InformDone(this, UiText(text)); }

bool CHistoryWindow::ChooseSettings(std::vector<SettingChoice>& choices) {
  CProfileChoiceDlg dlg(choices, this);
  return UserPrompts().RunDialog(dlg) == QDialog::Accepted;
}

std::string CHistoryWindow::AskSaveFileName(const std::string& proposedName, std::string& shownPath) {
  const QString path = UserPrompts().AskSaveFileNameOfKind(this, DocumentsFolder(), UiText(proposedName), JsonFilter());
  if (path.isEmpty()) return {};
  shownPath = ToUtf8(QDir::toNativeSeparators(path));
  return QFile::encodeName(path).toStdString();
}

std::string CHistoryWindow::AskOpenFileName(std::string& shownPath) {
  const QString path = UserPrompts().AskOpenFileName(this, DocumentsFolder(), JsonFilter());
  if (path.isEmpty()) return {};
  shownPath = ToUtf8(QDir::toNativeSeparators(path));
  return QFile::encodeName(path).toStdString();
}

void CHistoryWindow::CloseWindow() { QDialog::done(QDialog::Rejected); }

// ---- profile settings -----------------------------------------------------------------------

CProfileChoiceDlg::CProfileChoiceDlg(std::vector<SettingChoice>& choices, QWidget* parent)
    : CResizableDialog(nullptr, kProfileChoiceTemplate, parent),
      choices_(choices),
      list_(new CHistoryList(QAbstractItemView::SingleSelection)) {
  BindControl(kIdProfileChoices, list_);
  Create();
}

bool CProfileChoiceDlg::OnInitDialog() {
  CResizableDialog::OnInitDialog();
  KeepMinimumSize(this);
  list_->SetColumns(ChoiceColumns());
  std::vector<std::vector<std::string>> cells;
  for (const SettingChoice& c : choices_) cells.push_back({c.shownName, c.description, c.value});
  list_->SetRows(cells, {});
  // Space ticks the current row's box as a click does.
  for (int r = 0; r < list_->rowCount(); ++r) {
    QTableWidgetItem* item = list_->item(r, 0);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(choices_[static_cast<size_t>(r)].chosen ? Qt::Checked : Qt::Unchecked);
  }
  list_->FitColumns();  // the boxes take room before the names
  connect(ItemAs<QPushButton>(kIdOk), &QPushButton::clicked, this, [this] { accept(); });
  connect(ItemAs<QPushButton>(kIdCancel), &QPushButton::clicked, this, [this] { reject(); });
  if (list_->rowCount() > 0) list_->setCurrentCell(0, 0);
  list_->setFocus();
  return true;
}

void CProfileChoiceDlg::accept() {
  for (int r = 0; r < list_->rowCount() && r < static_cast<int>(choices_.size()); ++r)
    choices_[static_cast<size_t>(r)].chosen = list_->item(r, 0)->checkState() == Qt::Checked;
  QDialog::accept();
}

}  // namespace zentrel
