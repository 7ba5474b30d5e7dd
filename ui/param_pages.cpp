#include "ui/param_pages.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <span>

#include "ui/behaviour/notice_rules.h"
#include "ui/behaviour/page_rules.h"
#include "ui/user_prompts.h"

namespace zentrel {

namespace {

int RadioIndex(const CTemplateDialog* dlg, int firstId, int secondId) {
  if (dlg->ItemAs<QRadioButton>(firstId)->isChecked()) return 0;
  if (dlg->ItemAs<QRadioButton>(secondId)->isChecked()) return 1;
  return -1;
}

void SetRadio(CTemplateDialog* dlg, int firstId, int secondId, int index) {
  auto* a = dlg->ItemAs<QRadioButton>(firstId);
  auto* b = dlg->ItemAs<QRadioButton>(secondId);
  // A value outside the group's choices leaves no button checked.
  QButtonGroup* group = a->group();
  if (group) group->setExclusive(false);
  a->setChecked(index == 0);
  b->setChecked(index == 1);
  if (group) group->setExclusive(true);
}

// The edit's number; false when the field is empty or beyond the signed 32-bit range. The edits
// take digits only, so there is no sign to read.
bool ReadNumber(CTemplateDialog* dlg, int id, int& out) {
  auto* e = dlg->ItemAs<QLineEdit>(id);
  bool ok = false;
  int v = e->text().toInt(&ok);
  if (!ok) {
    e->setFocus();
    e->selectAll();
    return false;
  }
  out = v;
  return true;
}

void SetNumber(CTemplateDialog* dlg, int id, int value) { dlg->ItemAs<QLineEdit>(id)->setText(QString::number(value)); }

// Runs a page button through the shared rules: the question in a message box, the entries
// taken from this page's controls.
template <class Page>
void RunButton(Page* page, ISensorBackend* sensor, std::span<const PageButton> buttons, int id) {
  RunPageButton(
      *sensor, buttons, id, [page](const char* question) { return UserPrompts().Ask(page, UiText(question)); },
      [page] { return page->StoreToValues(); });
}

template <class Page>
void WireButtons(Page* page, std::span<const PageButton> buttons) {
  for (const PageButton& b : buttons)
    QObject::connect(page->template ItemAs<QPushButton>(b.id), &QPushButton::clicked, page,
                     [page, id = b.id] { page->OnButton(id); });
}

void EnableButtonsOf(CTemplateDialog* page, std::span<const PageButton> buttons, int32_t state) {
  for (const PageButton& b : buttons) page->Item(b.id)->setEnabled(PageButtonsEnabled(state));
}

}  // namespace

// ---- fuel level sensor ----------------------------------------------------------------------

CMainParamDlg::CMainParamDlg(ISensorBackend* sensor, QWidget* parent)
    : CResizableDialog(nullptr, kMainParamTemplate, parent), sensor_(sensor) {}

bool CMainParamDlg::OnInitDialog() {
  CResizableDialog::OnInitDialog();
  WireButtons(this, std::span<const PageButton>(kFuelPageButtons));
  LoadFromValues();
  EnableButtons();
  return true;
}

void CMainParamDlg::UpdatePage(uint32_t flags) {
  const PageRefresh refresh = PageRefreshFor(flags);
  if (refresh.reloadValues) LoadFromValues();
  if (refresh.updateButtons) EnableButtons();
}

void CMainParamDlg::LoadFromValues() {
  entries_ = LoadFuelPage(sensor_->Params());
  PutControls();
}

void CMainParamDlg::PutControls() {
  SetRadio(this, kIdAlgorithmRadio, kIdAlgorithmRadio + 1, entries_.algorithm);
  SetRadio(this, kIdRangeRadio, kIdRangeRadio + 1, entries_.range);
  SetRadio(this, kIdThermalRadio, kIdThermalRadio + 1, entries_.thermal);
  SetNumber(this, kIdSmoothing, entries_.smoothing);
  SetNumber(this, kIdEmptyTank, entries_.empty);
  SetNumber(this, kIdFullTank, entries_.full);
}

bool CMainParamDlg::TakeControls() {
  FuelPageEntries e;
  if (!ReadNumber(this, kIdSmoothing, e.smoothing) || !ReadNumber(this, kIdEmptyTank, e.empty) || !ReadNumber(this, kIdFullTank, e.full))
    return false;
  e.algorithm = RadioIndex(this, kIdAlgorithmRadio, kIdAlgorithmRadio + 1);
  e.range = RadioIndex(this, kIdRangeRadio, kIdRangeRadio + 1);
  e.thermal = RadioIndex(this, kIdThermalRadio, kIdThermalRadio + 1);
  entries_ = e;
  return true;
}

bool CMainParamDlg::StoreToValues() {
  if (!TakeControls()) return false;
  StoreFuelPage(entries_, sensor_->Params());
  return true;
}

void CMainParamDlg::EnableButtons() { EnableButtonsOf(this, kFuelPageButtons, sensor_->State()); }

void CMainParamDlg::OnButton(int id) { RunButton(this, sensor_, kFuelPageButtons, id); }

// ---- tilt-angle sensor ----------------------------------------------------------------------

CDuParamDlg::CDuParamDlg(ISensorBackend* sensor, QWidget* parent)
    : CResizableDialog(nullptr, kDuParamTemplate, parent), sensor_(sensor) {}

bool CDuParamDlg::OnInitDialog() {
  CResizableDialog::OnInitDialog();
  WireButtons(this, std::span<const PageButton>(kTiltPageButtons));
  LoadFromValues();
  EnableButtons();
  return true;
}

void CDuParamDlg::UpdatePage(uint32_t flags) {
  const PageRefresh refresh = PageRefreshFor(flags);
  if (refresh.reloadValues) LoadFromValues();
  if (refresh.updateButtons) EnableButtons();
}

void CDuParamDlg::LoadFromValues() {
  entries_ = LoadTiltPage(sensor_->Params());
  PutControls();
}

void CDuParamDlg::PutControls() {
  SetNumber(this, kIdTiltMode, entries_.mode);
  SetNumber(this, kIdLowerLevel, entries_.lower);
  SetNumber(this, kIdUpperLevel, entries_.upper);
  SetNumber(this, kIdOnTime, entries_.onTime);
  SetNumber(this, kIdOffTime, entries_.offTime);
}

bool CDuParamDlg::TakeControls() {
  TiltPageEntries e;
  if (!ReadNumber(this, kIdTiltMode, e.mode) || !ReadNumber(this, kIdLowerLevel, e.lower) || !ReadNumber(this, kIdUpperLevel, e.upper) ||
      !ReadNumber(this, kIdOnTime, e.onTime) || !ReadNumber(this, kIdOffTime, e.offTime))
    return false;
  entries_ = e;
  return true;
}

bool CDuParamDlg::StoreToValues() {
  if (!TakeControls()) return false;
  StoreTiltPage(entries_, sensor_->Params());
  return true;
}

void CDuParamDlg::EnableButtons() { EnableButtonsOf(this, kTiltPageButtons, sensor_->State()); }

void CDuParamDlg::OnButton(int id) { RunButton(this, sensor_, kTiltPageButtons, id); }

}  // namespace zentrel
