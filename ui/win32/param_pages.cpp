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

namespace {

// Radio pairs of the fuel page: the second button's id follows the first's.
constexpr int kAlgorithmRadio = 1220;
constexpr int kRangeRadio = 1222;
constexpr int kThermalRadio = 1224;
constexpr int kSmoothingEdit = 1226;
constexpr int kEmptyEdit = 1227;
constexpr int kFullEdit = 1228;

constexpr int kModeEdit = 1244;
constexpr int kLowerEdit = 1227;
constexpr int kUpperEdit = 1228;
constexpr int kOnTimeEdit = 1245;
constexpr int kOffTimeEdit = 1036;

}  // namespace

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
  SetRadio(kAlgorithmRadio, e.algorithm);
  SetRadio(kRangeRadio, e.range);
  SetRadio(kThermalRadio, e.thermal);
  SetNumber(kSmoothingEdit, e.smoothing);
  SetNumber(kEmptyEdit, e.empty);
  SetNumber(kFullEdit, e.full);
}

bool FuelPage::StoreToValues() {
  FuelPageEntries e;
  if (!ReadNumber(kSmoothingEdit, e.smoothing) || !ReadNumber(kEmptyEdit, e.empty) || !ReadNumber(kFullEdit, e.full))
    return false;
  e.algorithm = RadioIndex(kAlgorithmRadio);
  e.range = RadioIndex(kRangeRadio);
  e.thermal = RadioIndex(kThermalRadio);
  StoreFuelPage(e, sensor_.Params());
  return true;
}

// ---- tilt-angle sensor ----------------------------------------------------------------------

TiltPage::TiltPage(ISensorBackend& sensor, Prompts& prompts)
    : ParamPage(kDuParamTemplate, sensor, prompts, kTiltPageButtons) {}

void TiltPage::LoadFromValues() {
  const TiltPageEntries e = LoadTiltPage(sensor_.Params());
  SetNumber(kModeEdit, e.mode);
  SetNumber(kLowerEdit, e.lower);
  SetNumber(kUpperEdit, e.upper);
  SetNumber(kOnTimeEdit, e.onTime);
  SetNumber(kOffTimeEdit, e.offTime);
}

bool TiltPage::StoreToValues() {
  TiltPageEntries e;
  if (!ReadNumber(kModeEdit, e.mode) || !ReadNumber(kLowerEdit, e.lower) || !ReadNumber(kUpperEdit, e.upper) ||
      !ReadNumber(kOnTimeEdit, e.onTime) || !ReadNumber(kOffTimeEdit, e.offTime))
    return false;
  StoreTiltPage(e, sensor_.Params());
  return true;
}

}  // namespace zentrel::win32
