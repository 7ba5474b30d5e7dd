#include "ui/param_pages.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "ui/behaviour/notice_rules.h"
#include "ui/user_prompts.h"

namespace zentrel {

namespace {

// Value indexes the pages mirror.
constexpr uint32_t kValHK = 17;
constexpr uint32_t kValLK = 18;
constexpr uint32_t kValWM = 26;
constexpr uint32_t kValWmAlg = 27;
constexpr uint32_t kValWmRng = 28;
constexpr uint32_t kValWmSm = 29;
constexpr uint32_t kValWmTc = 30;
constexpr uint32_t kValTO = 32;
constexpr uint32_t kValTF = 33;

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

void EnableAll(CTemplateDialog* dlg, std::initializer_list<int> ids, bool enable) {
  for (int id : ids) dlg->Item(id)->setEnabled(enable);
}

}  // namespace

// ---- fuel level sensor ----------------------------------------------------------------------

CMainParamDlg::CMainParamDlg(ISensorBackend* sensor, QWidget* parent)
    : CResizableDialog(nullptr, kMainParamTemplate, parent), sensor_(sensor) {}

bool CMainParamDlg::OnInitDialog() {
  CResizableDialog::OnInitDialog();
  auto click = [this](int id, void (CMainParamDlg::*handler)()) {
    connect(ItemAs<QPushButton>(id), &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
  };
  click(1098, &CMainParamDlg::OnRead);
  click(1099, &CMainParamDlg::OnWrite);
  click(1100, &CMainParamDlg::OnManualCalibration);
  click(1102, &CMainParamDlg::OnEmptyTank);
  click(1103, &CMainParamDlg::OnFullTank);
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
  const SensorParameters& p = sensor_->Params();
  algorithm_ = p.IntValue(kValWmAlg);
  range_ = p.IntValue(kValWmRng);
  smoothing_ = p.IntValue(kValWmSm);
  thermal_ = p.IntValue(kValWmTc);
  empty_ = p.IntValue(kValLK);
  full_ = p.IntValue(kValHK);
  PutControls();
}

void CMainParamDlg::PutControls() {
  SetRadio(this, 1220, 1221, algorithm_);
  SetRadio(this, 1222, 1223, range_);
  SetRadio(this, 1224, 1225, thermal_);
  SetNumber(this, 1226, smoothing_);
  SetNumber(this, 1227, empty_);
  SetNumber(this, 1228, full_);
}

bool CMainParamDlg::TakeControls() {
  int smoothing = 0, empty = 0, full = 0;
  if (!ReadNumber(this, 1226, smoothing) || !ReadNumber(this, 1227, empty) || !ReadNumber(this, 1228, full))
    return false;
  algorithm_ = RadioIndex(this, 1220, 1221);
  range_ = RadioIndex(this, 1222, 1223);
  thermal_ = RadioIndex(this, 1224, 1225);
  smoothing_ = smoothing;
  empty_ = empty;
  full_ = full;
  return true;
}

bool CMainParamDlg::StoreToValues() {
  if (!TakeControls()) return false;
  smoothing_ = std::clamp(smoothing_, 0, 15);
  SensorParameters& p = sensor_->Params();
  p.BuildValueList();
  // The four work-mode settings are set as numbers only; the decode below makes them valid and
  // gives them their texts, together with WM.
  p.Value(kValWmAlg)->intValue = algorithm_;
  p.Value(kValWmRng)->intValue = range_;
  p.Value(kValWmTc)->intValue = thermal_;
  p.Value(kValWmSm)->intValue = smoothing_;
  p.DecodeWorkMode(p.EncodeWorkMode());
  p.Value(kValLK)->SetInt(empty_);
  p.Value(kValHK)->SetInt(full_);
  return true;
}

void CMainParamDlg::EnableButtons() {
  EnableAll(this, {1098, 1099, 1100, 1102, 1103}, PageButtonsEnabled(sensor_->State()));
}

void CMainParamDlg::OnRead() {
  if (!PageButtonsEnabled(sensor_->State())) return;
  sensor_->SendParameterCommand(CmdGetAll, false);
}

void CMainParamDlg::OnWrite() {
  if (!PageButtonsEnabled(sensor_->State())) return;
  if (StoreToValues()) sensor_->SendParameterCommand(CmdSetMode, false);
}

void CMainParamDlg::OnManualCalibration() {
  if (!PageButtonsEnabled(sensor_->State())) return;
  if (!UserPrompts().Ask(this, UiText(kAskManualCalibration))) return;
  if (PageButtonsEnabled(sensor_->State()) && StoreToValues()) sensor_->SendParameterCommand(CmdSetCalibration, false);
}

void CMainParamDlg::OnEmptyTank() {
  if (!PageButtonsEnabled(sensor_->State())) return;
  if (!UserPrompts().Ask(this, UiText(kAskEmptyTank))) return;
  sensor_->SendParameterCommand(CmdSetEmpty, false);
}

void CMainParamDlg::OnFullTank() {
  if (!PageButtonsEnabled(sensor_->State())) return;
  if (!UserPrompts().Ask(this, UiText(kAskFullTank))) return;
  sensor_->SendParameterCommand(CmdSetFull, false);
}

// ---- tilt-angle sensor ----------------------------------------------------------------------

CDuParamDlg::CDuParamDlg(ISensorBackend* sensor, QWidget* parent)
    : CResizableDialog(nullptr, kDuParamTemplate, parent), sensor_(sensor) {}

bool CDuParamDlg::OnInitDialog() {
  CResizableDialog::OnInitDialog();
  auto click = [this](int id, void (CDuParamDlg::*handler)()) {
    connect(ItemAs<QPushButton>(id), &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
  };
  click(1098, &CDuParamDlg::OnRead);
  click(1247, &CDuParamDlg::OnWriteMode);
  click(1248, &CDuParamDlg::OnWriteCalibration);
  click(1249, &CDuParamDlg::OnWriteTimes);
  click(1246, &CDuParamDlg::OnHorizon);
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
  const SensorParameters& p = sensor_->Params();
  mode_ = p.IntValue(kValWM);
  lower_ = p.IntValue(kValLK);
  upper_ = p.IntValue(kValHK);
  onTime_ = p.IntValue(kValTO);
  offTime_ = p.IntValue(kValTF);
  PutControls();
}

void CDuParamDlg::PutControls() {
  SetNumber(this, 1244, mode_);
  SetNumber(this, 1227, lower_);
  SetNumber(this, 1228, upper_);
  SetNumber(this, 1245, onTime_);
  SetNumber(this, 1036, offTime_);
}

bool CDuParamDlg::TakeControls() {
  int v[5];
  const int ids[5] = {1244, 1227, 1228, 1245, 1036};
  for (int i = 0; i < 5; ++i)
    if (!ReadNumber(this, ids[i], v[i])) return false;
  mode_ = v[0], lower_ = v[1], upper_ = v[2], onTime_ = v[3], offTime_ = v[4];
  return true;
}

bool CDuParamDlg::StoreToValues() {
  if (!TakeControls()) return false;
  SensorParameters& p = sensor_->Params();
  p.BuildValueList();
  // The mode goes out as entered: this sensor's word has no bit fields to decode.
  p.Value(kValWM)->SetInt(mode_);
  p.Value(kValLK)->SetInt(lower_);
  p.Value(kValHK)->SetInt(upper_);
  p.Value(kValTO)->SetInt(onTime_);
  p.Value(kValTF)->SetInt(offTime_);
  return true;
}

void CDuParamDlg::EnableButtons() {
  EnableAll(this, {1098, 1246, 1247, 1248, 1249}, PageButtonsEnabled(sensor_->State()));
}

void CDuParamDlg::OnRead() {
  if (!PageButtonsEnabled(sensor_->State())) return;
  sensor_->SendParameterCommand(CmdGetAll, false);
}

void CDuParamDlg::StoreAndSend(int kind) {
  if (!PageButtonsEnabled(sensor_->State())) return;
  if (StoreToValues()) sensor_->SendParameterCommand(kind, false);
}

void CDuParamDlg::OnWriteMode() { StoreAndSend(CmdSetMode); }
void CDuParamDlg::OnWriteCalibration() { StoreAndSend(CmdSetCalibration); }
void CDuParamDlg::OnWriteTimes() { StoreAndSend(CmdSetTimes); }

void CDuParamDlg::OnHorizon() {
  if (!PageButtonsEnabled(sensor_->State())) return;
  if (!UserPrompts().Ask(this, UiText(kAskHorizon))) return;
  StoreAndSend(CmdSetHorizon);
}

}  // namespace zentrel
