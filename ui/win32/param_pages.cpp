#include "ui/win32/param_pages.h"

#include <climits>
#include <string>

#include "ui/behaviour/entry_checks.h"
#include "ui/behaviour/notice_rules.h"
#include "ui/win32/control_state.h"
#include "ui/win32/template_dialog.h"
#include "ui/win32/window_text.h"

namespace zentrel::win32 {

// ---- shared ---------------------------------------------------------------------------------

void ParamPage::OnInitDialog() {
  Page::OnInitDialog();
  LoadFromValues();
  EnableButtons();
}

void ParamPage::UpdatePage(uint32_t bits) {
  const PageRefresh refresh = PageRefreshFor(bits);
  if (refresh.reloadValues) LoadFromValues();
  if (refresh.updateButtons) EnableButtons();
}

void ParamPage::EnableButtons() {
  const bool enabled = PageButtonsEnabled(sensor_.State());
  for (const PageButton& b : buttons_) SetControlEnabled(Item(b.id), enabled);
}

bool ParamPage::OnCommand(int id, int code, HWND) {
  if (code != BN_CLICKED) return false;
  for (const PageButton& b : buttons_) {
    if (b.id != id) continue;
    RunPageButton(
        sensor_, buttons_, id, [this](const char* question) { return prompts_.Ask(question); },
        [this] { return StoreToValues(); });
    return true;
  }
  return false;
}

bool ParamPage::ReadNumber(int id, int& out) {
  const std::string text = ItemTextUtf8(Hwnd(), id);
  if (!IsNumber(text) || DigitsToNumber(text) > static_cast<uint32_t>(INT_MAX)) {
    HWND edit = Item(id);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    return false;
  }
  out = static_cast<int>(DigitsToNumber(text));
  return true;
}

void ParamPage::SetNumber(int id, int value) { SetWindowTextIfChanged(Item(id), std::to_wstring(value)); }

// ---- fuel level sensor ----------------------------------------------------------------------

FuelPage::FuelPage(ISensorBackend& sensor, Prompts& prompts)
    : ParamPage(kMainParamTemplate, sensor, prompts, kFuelPageButtons) {}

int FuelPage::RadioIndex(int firstId) const {
  if (IsDlgButtonChecked(Hwnd(), firstId) == BST_CHECKED) return 0;
  if (IsDlgButtonChecked(Hwnd(), firstId + 1) == BST_CHECKED) return 1;
  return -1;
}

void FuelPage::SetRadio(int firstId, int index) {
  // A value outside the pair's choices leaves neither checked.
  CheckDlgButton(Hwnd(), firstId, index == 0 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(Hwnd(), firstId + 1, index == 1 ? BST_CHECKED : BST_UNCHECKED);
}

void FuelPage::LoadFromValues() {
  const FuelPageEntries e = LoadFuelPage(sensor_.Params());
  SetRadio(kIdAlgorithmRadio, e.algorithm);
  SetRadio(kIdRangeRadio, e.range);
  SetRadio(kIdThermalRadio, e.thermal);
  SetNumber(kIdSmoothing, e.smoothing);
  SetNumber(kIdEmptyTank, e.empty);
  SetNumber(kIdFullTank, e.full);
}

bool FuelPage::StoreToValues() {
  FuelPageEntries e;
  if (!ReadNumber(kIdSmoothing, e.smoothing) || !ReadNumber(kIdEmptyTank, e.empty) || !ReadNumber(kIdFullTank, e.full))
    return false;
  e.algorithm = RadioIndex(kIdAlgorithmRadio);
  e.range = RadioIndex(kIdRangeRadio);
  e.thermal = RadioIndex(kIdThermalRadio);
  StoreFuelPage(e, sensor_.Params());
  return true;
}

// ---- tilt-angle sensor ----------------------------------------------------------------------

TiltPage::TiltPage(ISensorBackend& sensor, Prompts& prompts)
    : ParamPage(kDuParamTemplate, sensor, prompts, kTiltPageButtons) {}

void TiltPage::LoadFromValues() {
  const TiltPageEntries e = LoadTiltPage(sensor_.Params());
  SetNumber(kIdTiltMode, e.mode);
  SetNumber(kIdLowerLevel, e.lower);
  SetNumber(kIdUpperLevel, e.upper);
  SetNumber(kIdOnTime, e.onTime);
  SetNumber(kIdOffTime, e.offTime);
}

bool TiltPage::StoreToValues() {
  TiltPageEntries e;
  if (!ReadNumber(kIdTiltMode, e.mode) || !ReadNumber(kIdLowerLevel, e.lower) || !ReadNumber(kIdUpperLevel, e.upper) ||
      !ReadNumber(kIdOnTime, e.onTime) || !ReadNumber(kIdOffTime, e.offTime))
    return false;
  StoreTiltPage(e, sensor_.Params());
  return true;
}

}  // namespace zentrel::win32
