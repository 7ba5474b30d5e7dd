#include "ui/win32/param_pages.h"

#include <climits>
#include <string>

#include "ui/behaviour/entry_checks.h"
#include "ui/behaviour/notice_rules.h"
#include "ui/behaviour/sensor_backend.h"
#include "ui/win32/control_state.h"
#include "ui/win32/template_dialog.h"
#include "ui/win32/window_text.h"

namespace zentrel::win32 {

// ---- shared ---------------------------------------------------------------------------------

void ParamPage::OnInitDialog() {
  Page::OnInitDialog();
  Reload();
  EnableButtons();
}

void ParamPage::UpdatePage(uint32_t bits) {
  const PageRefresh refresh = PageRefreshForNotice(sensor_, bits, edits_);
  if (refresh.reloadValues) Reload();
  if (refresh.updateButtons) EnableButtons();
}

void ParamPage::Reload() {
  reloading_ = true;
  LoadFromValues();
  reloading_ = false;
}

void ParamPage::EnableButtons() {
  const bool enabled = PageButtonsEnabled(ControlState(sensor_));
  for (const PageButton& b : buttons_) SetControlEnabled(Item(b.id), enabled);
}

bool ParamPage::OnCommand(int id, int code, HWND control) {
  if (code == EN_CHANGE) {
    if (!reloading_) edits_.MarkEdited(id);
    return false;
  }
  if (code != BN_CLICKED) return false;
  for (const PageButton& b : buttons_) {
    if (b.id != id) continue;
    RunButton(id);
    return true;
  }
  // A radio button the user clicked: its pair counts as edited under the pair's first id.
  if (!control) return false;
  if ((GetWindowLongW(control, GWL_STYLE) & WS_GROUP) == 0) --id;
  edits_.MarkEdited(id);
  return false;
}

PageAsk ParamPage::AskUser() {
  return [this](const std::string& question) { return prompts_.Ask(question); };
}

bool ParamPage::ReadNumber(int id, int& out) {
  const std::optional<int> number = PageEntryNumber(ItemTextUtf8(Hwnd(), id));
  if (!number) {
    HWND edit = Item(id);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    return false;
  }
  out = *number;
  return true;
}

void ParamPage::ReloadNumber(int id, int value) {
  if (edits_.Reloads(id)) SetWindowTextIfChanged(Item(id), std::to_wstring(value));
}

// ---- fuel level sensor ----------------------------------------------------------------------

FuelPage::FuelPage(ISensorBackend& sensor, Prompts& prompts)
    : ParamPage(kMainParamTemplate, sensor, prompts, kFuelPageButtons) {}

int FuelPage::RadioIndex(int firstId) const {
  if (IsDlgButtonChecked(Hwnd(), firstId) == BST_CHECKED) return 0;
  if (IsDlgButtonChecked(Hwnd(), firstId + 1) == BST_CHECKED) return 1;
  return -1;
}

void FuelPage::ReloadRadio(int firstId, int index) {
  if (!edits_.Reloads(firstId)) return;
  // A value outside the pair's choices leaves neither checked.
  CheckDlgButton(Hwnd(), firstId, index == 0 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(Hwnd(), firstId + 1, index == 1 ? BST_CHECKED : BST_UNCHECKED);
}

void FuelPage::LoadFromValues() {
  const FuelPageEntries e = LoadFuelPage(sensor_.Params());
  ReloadRadio(kIdAlgorithmRadio, e.algorithm);
  ReloadRadio(kIdRangeRadio, e.range);
  ReloadRadio(kIdThermalRadio, e.thermal);
  ReloadNumber(kIdSmoothing, e.smoothing);
  ReloadNumber(kIdEmptyTank, e.empty);
  ReloadNumber(kIdFullTank, e.full);
}

std::optional<FuelPageEntries> FuelPage::TakeEntries() {
  FuelPageEntries e;
  if (!ReadNumber(kIdSmoothing, e.smoothing) || !ReadNumber(kIdEmptyTank, e.empty) || !ReadNumber(kIdFullTank, e.full))
    return std::nullopt;
  e.algorithm = RadioIndex(kIdAlgorithmRadio);
  e.range = RadioIndex(kIdRangeRadio);
  e.thermal = RadioIndex(kIdThermalRadio);
  return e;
}

void FuelPage::RunButton(int id) {
  RunFuelPageButton(sensor_, id, AskUser(), [this] { return TakeEntries(); }, edits_);
}

// ---- tilt-angle sensor ----------------------------------------------------------------------

TiltPage::TiltPage(ISensorBackend& sensor, Prompts& prompts)
    : ParamPage(kDuParamTemplate, sensor, prompts, kTiltPageButtons) {}

void TiltPage::LoadFromValues() {
  const TiltPageEntries e = LoadTiltPage(sensor_.Params());
  ReloadNumber(kIdTiltMode, e.mode);
  ReloadNumber(kIdLowerLevel, e.lower);
  ReloadNumber(kIdUpperLevel, e.upper);
  ReloadNumber(kIdOnTime, e.onTime);
  ReloadNumber(kIdOffTime, e.offTime);
}

std::optional<TiltPageEntries> TiltPage::TakeEntries() {
  TiltPageEntries e;
  if (!ReadNumber(kIdTiltMode, e.mode) || !ReadNumber(kIdLowerLevel, e.lower) || !ReadNumber(kIdUpperLevel, e.upper) ||
      !ReadNumber(kIdOnTime, e.onTime) || !ReadNumber(kIdOffTime, e.offTime))
    return std::nullopt;
  return e;
}

void TiltPage::RunButton(int id) {
  RunTiltPageButton(sensor_, id, AskUser(), [this] { return TakeEntries(); }, edits_);
}

}  // namespace zentrel::win32
