#include "ui/qt/param_pages.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <initializer_list>
#include <span>

#include "ui/behaviour/notice_rules.h"
#include "ui/behaviour/sensor_backend.h"
#include "ui/behaviour/page_rules.h"
#include "ui/qt/prompts.h"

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

// The edit's number by the pages' rule; a refused entry gets the cursor.
bool ReadNumber(CTemplateDialog* dlg, int id, int& out) {
  auto* e = dlg->ItemAs<QLineEdit>(id);
  const std::optional<int> number = PageEntryNumber(ToUtf8(e->text()));
  if (!number) {
    e->setFocus();
    e->selectAll();
    return false;
  }
  out = *number;
  return true;
}

void SetNumber(CTemplateDialog* dlg, int id, int value) { dlg->ItemAs<QLineEdit>(id)->setText(QString::number(value)); }

// A reload leaves what the user edited alone.
void ReloadNumber(CTemplateDialog* dlg, const PageEdits& edits, int id, int value) {
  if (edits.Reloads(id)) SetNumber(dlg, id, value);
}

void ReloadRadio(CTemplateDialog* dlg, const PageEdits& edits, int firstId, int index) {
  if (edits.Reloads(firstId)) SetRadio(dlg, firstId, firstId + 1, index);
}

// Only the user's own changes mark a field: textEdited and clicked are not sent for the page's
// own setText and setChecked.
void WatchEdits(CTemplateDialog* page, PageEdits& edits, std::initializer_list<int> editIds,
                std::initializer_list<int> radioPairs) {
  for (int id : editIds)
    QObject::connect(page->ItemAs<QLineEdit>(id), &QLineEdit::textEdited, page, [&edits, id] { edits.MarkEdited(id); });
  for (int first : radioPairs)
    for (int id : {first, first + 1})
      QObject::connect(page->ItemAs<QRadioButton>(id), &QRadioButton::clicked, page,
                       [&edits, first] { edits.MarkEdited(first); });
}

PageAsk AskOn(QWidget* page) {
  return [page](const std::string& question) { return UserPrompts().Ask(page, UiText(question)); };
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
  WatchEdits(this, edits_, {kIdSmoothing, kIdEmptyTank, kIdFullTank}, {kIdAlgorithmRadio, kIdRangeRadio, kIdThermalRadio});
  LoadFromValues();
  EnableButtons();
  return true;
}

void CMainParamDlg::UpdatePage(uint32_t flags) {
  const PageRefresh refresh = PageRefreshForNotice(*sensor_, flags, edits_);
  if (refresh.reloadValues) LoadFromValues();
  if (refresh.updateButtons) EnableButtons();
}

void CMainParamDlg::LoadFromValues() {
  const FuelPageEntries e = LoadFuelPage(sensor_->Params());
  ReloadRadio(this, edits_, kIdAlgorithmRadio, e.algorithm);
  ReloadRadio(this, edits_, kIdRangeRadio, e.range);
  ReloadRadio(this, edits_, kIdThermalRadio, e.thermal);
  ReloadNumber(this, edits_, kIdSmoothing, e.smoothing);
  ReloadNumber(this, edits_, kIdEmptyTank, e.empty);
  ReloadNumber(this, edits_, kIdFullTank, e.full);
}

std::optional<FuelPageEntries> CMainParamDlg::TakeControls() {
  FuelPageEntries e;
  if (!ReadNumber(this, kIdSmoothing, e.smoothing) || !ReadNumber(this, kIdEmptyTank, e.empty) || !ReadNumber(this, kIdFullTank, e.full))
    return std::nullopt;
  e.algorithm = RadioIndex(this, kIdAlgorithmRadio, kIdAlgorithmRadio + 1);
  e.range = RadioIndex(this, kIdRangeRadio, kIdRangeRadio + 1);
  e.thermal = RadioIndex(this, kIdThermalRadio, kIdThermalRadio + 1);
  return e;
}

void CMainParamDlg::EnableButtons() { EnableButtonsOf(this, kFuelPageButtons, ControlState(*sensor_)); }

void CMainParamDlg::OnButton(int id) {
  RunFuelPageButton(*sensor_, id, AskOn(this), [this] { return TakeControls(); }, edits_);
}

// ---- tilt-angle sensor ----------------------------------------------------------------------

CDuParamDlg::CDuParamDlg(ISensorBackend* sensor, QWidget* parent)
    : CResizableDialog(nullptr, kDuParamTemplate, parent), sensor_(sensor) {}

bool CDuParamDlg::OnInitDialog() {
  CResizableDialog::OnInitDialog();
  WireButtons(this, std::span<const PageButton>(kTiltPageButtons));
  WatchEdits(this, edits_, {kIdTiltMode, kIdLowerLevel, kIdUpperLevel, kIdOnTime, kIdOffTime}, {});
  LoadFromValues();
  EnableButtons();
  return true;
}

void CDuParamDlg::UpdatePage(uint32_t flags) {
  const PageRefresh refresh = PageRefreshForNotice(*sensor_, flags, edits_);
  if (refresh.reloadValues) LoadFromValues();
  if (refresh.updateButtons) EnableButtons();
}

void CDuParamDlg::LoadFromValues() {
  const TiltPageEntries e = LoadTiltPage(sensor_->Params());
  ReloadNumber(this, edits_, kIdTiltMode, e.mode);
  ReloadNumber(this, edits_, kIdLowerLevel, e.lower);
  ReloadNumber(this, edits_, kIdUpperLevel, e.upper);
  ReloadNumber(this, edits_, kIdOnTime, e.onTime);
  ReloadNumber(this, edits_, kIdOffTime, e.offTime);
}

std::optional<TiltPageEntries> CDuParamDlg::TakeControls() {
  TiltPageEntries e;
  if (!ReadNumber(this, kIdTiltMode, e.mode) || !ReadNumber(this, kIdLowerLevel, e.lower) || !ReadNumber(this, kIdUpperLevel, e.upper) ||
      !ReadNumber(this, kIdOnTime, e.onTime) || !ReadNumber(this, kIdOffTime, e.offTime))
    return std::nullopt;
  return e;
}

void CDuParamDlg::EnableButtons() { EnableButtonsOf(this, kTiltPageButtons, ControlState(*sensor_)); }

void CDuParamDlg::OnButton(int id) {
  RunTiltPageButton(*sensor_, id, AskOn(this), [this] { return TakeControls(); }, edits_);
}

}  // namespace zentrel
