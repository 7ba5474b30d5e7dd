#include "ui/list_pages.h"

#include <QHeaderView>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

#include "foundation/text_codec.h"
#include "ui/behaviour/notice_rules.h"

namespace zentrel {

namespace {

QString FromCp1251(const std::string& text) {
  std::u16string w = Cp1251ToUtf16(text);
  return QString::fromUtf16(w.data(), static_cast<qsizetype>(w.size()));
}

constexpr const char* kRepTitles[] = {"Парам.", "Назначение", "Значение"};
constexpr int kRepWeights[] = {4, 10, 4};
constexpr const char* kTarTitles[] = {"№", "Уровень", "Литры"};
constexpr int kTarWeights[] = {1, 5, 5};

constexpr int kListId = 1228;
constexpr int kReadTableId = 1229;
constexpr int kTablePoints = 50;
constexpr uint32_t kFirstTablePoint = 39;  // FT1; FLk follows each FTk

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

std::vector<int> CWeightedList::ColumnWidths(int usableWidth, std::span<const int> weights) {
  int total = 0;
  for (int w : weights) total += w;
  std::vector<int> out(weights.size(), 0);
  if (total <= 0 || usableWidth <= 0) return out;
  int unit = usableWidth / total, rest = usableWidth % total;
  for (size_t i = 0; i < weights.size(); ++i) out[i] = unit * weights[i] + (i == 0 ? rest : 0);
  return out;
}

void CWeightedList::UpdateColumnWidths() {
  // Room for a vertical scroll bar is always kept, so the widths do not jump when one appears.
  int usable = contentsRect().width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  std::vector<int> widths = ColumnWidths(usable, weights_);
  for (int i = 0; i < static_cast<int>(widths.size()); ++i) setColumnWidth(i, widths[i]);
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

CRepListCtrl::CRepListCtrl(QWidget* parent) : CWeightedList(kRepTitles, kRepWeights, parent) {}
CTarListCtrl::CTarListCtrl(QWidget* parent) : CWeightedList(kTarTitles, kTarWeights, parent) {}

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

void CRawDlg::Fill() {
  const SensorParameters& p = sensor_->Params();
  int valid = 0;
  for (const auto& v : p.values)
    if (v && v->valid) ++valid;
  if (valid < list_->rowCount()) list_->setRowCount(0);
  int row = 0;
  for (const auto& v : p.values) {
    if (!v || !v->valid) continue;
    QString name = FromCp1251(v->name);
    // Values derived from the bit fields of WM (wm_alg and the like) are listed without a name.
    if (!name.isEmpty() && name.at(0).isLower()) name.clear();
    list_->SetRow(row++, name, FromCp1251(v->description), FromCp1251(v->text));
  }
}

// ---- calibration table ----------------------------------------------------------------------

CTarDlg::CTarDlg(ISensorBackend* sensor, QWidget* parent)
    : CResizableDialog(nullptr, kTarTemplate, parent), sensor_(sensor), list_(new CTarListCtrl) {
  BindControl(kListId, list_);
}

bool CTarDlg::OnInitDialog() {
  CResizableDialog::OnInitDialog();
  connect(ItemAs<QPushButton>(kReadTableId), &QPushButton::clicked, this, [this] { OnReadTable(); });
  list_->UpdateColumnWidths();
  Fill();
  UpdateButton();
  return true;
}

void CTarDlg::UpdatePage(uint32_t flags) {
  const PageRefresh refresh = PageRefreshFor(flags);
  if (refresh.reloadValues) Fill();
  if (refresh.updateButtons) UpdateButton();
}

void CTarDlg::Fill() {
  const SensorParameters& p = sensor_->Params();
  auto validAt = [&p](uint32_t index) {
    const CZentrelValue* v = p.Value(index);
    return v && v->valid;
  };
  int valid = 0;
  for (int k = 1; k <= kTablePoints; ++k)
    if (validAt(kFirstTablePoint + 2 * (k - 1))) ++valid;
  if (valid < list_->rowCount()) list_->setRowCount(0);
  const QString missing = FromCp1251(std::string("нд"_w1251));
  auto text = [&](uint32_t index) { return validAt(index) ? FromCp1251(p.Value(index)->text) : missing; };
  for (int k = 1; k <= kTablePoints; ++k) {
    uint32_t ft = kFirstTablePoint + 2 * (k - 1);
    list_->SetRow(k - 1, QString::number(k), text(ft), text(ft + 1));
  }
}

void CTarDlg::UpdateButton() { Item(kReadTableId)->setEnabled(PageButtonsEnabled(sensor_->State())); }

void CTarDlg::OnReadTable() {
  if (!PageButtonsEnabled(sensor_->State())) return;
  sensor_->SendParameterCommand(CmdGetTable, false);
}

}  // namespace zentrel
