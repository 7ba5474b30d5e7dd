#include "ui/behaviour/page_rules.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "sensor_data/catalogue.h"
#include "sensor_data/sensor_parameters.h"
#include "sensor_history/setting_limits.h"
#include "sensor_control/settings.h"
#include "ui/behaviour/entry_checks.h"
#include "ui/behaviour/notice_rules.h"
#include "ui/behaviour/sensor_backend.h"

namespace zentrel {

FuelPageEntries LoadFuelPage(const SensorParameters& p) {
  return {p.IntValue(kParamWmAlg), p.IntValue(kParamWmRng), p.IntValue(kParamWmSm),
          p.IntValue(kParamWmTc),  p.IntValue(kParamLK),    p.IntValue(kParamHK)};
}

void StoreFuelPage(FuelPageEntries e, SensorParameters& p) {
  // The page clamps where a file is refused: the field shows the bounds, the table holds them.
  const history::SettingLimit& smoothing = *history::FindSettingLimit("wm_sm", kSensorFuel);
  e.smoothing = std::clamp<int>(e.smoothing, static_cast<int>(smoothing.min), static_cast<int>(smoothing.max));
  p.BuildValueList();
  // The four work-mode settings are set as numbers only; the decode below makes them valid and
  // gives them their texts, together with WM.
  p.Value(kParamWmAlg)->intValue = e.algorithm;
  p.Value(kParamWmRng)->intValue = e.range;
  p.Value(kParamWmTc)->intValue = e.thermal;
  p.Value(kParamWmSm)->intValue = e.smoothing;
  p.DecodeWorkMode(p.EncodeWorkMode());
  p.Value(kParamLK)->SetInt(e.empty);
  p.Value(kParamHK)->SetInt(e.full);
}

TiltPageEntries LoadTiltPage(const SensorParameters& p) {
  return {p.IntValue(kParamWM), p.IntValue(kParamLK), p.IntValue(kParamHK), p.IntValue(kParamTO), p.IntValue(kParamTF)};
}

void StoreTiltPage(const TiltPageEntries& e, SensorParameters& p) {
  p.BuildValueList();
  p.Value(kParamWM)->SetInt(e.mode);
  p.Value(kParamLK)->SetInt(e.lower);
  p.Value(kParamHK)->SetInt(e.upper);
  p.Value(kParamTO)->SetInt(e.onTime);
  p.Value(kParamTF)->SetInt(e.offTime);
}

// The empty and full tank buttons send no value: the sensor takes its current reading.
const std::array<PageButton, 5> kFuelPageButtons = {{
    {1098, nullptr, false, CmdGetAll},
    {1099, nullptr, true, CmdSetMode},
    {1100, kAskManualCalibration, true, CmdSetCalibration},
    {1102, kAskEmptyTank, false, CmdSetEmpty},
    {1103, kAskFullTank, false, CmdSetFull},
}};

const std::array<PageButton, 5> kTiltPageButtons = {{
    {1098, nullptr, false, CmdGetAll},
    {1247, nullptr, true, CmdSetMode},
    {1248, nullptr, true, CmdSetCalibration},
    {1249, nullptr, true, CmdSetTimes},
    {1246, kAskHorizon, true, CmdSetHorizon},
}};

std::string PageQuestion(const PageButton& button, const FuelPageEntries& e) {
  if (!button.question) return {};
  std::string text = button.question;
  if (button.command == CmdSetCalibration)
    text += "\n\nПустой бак: " + std::to_string(e.empty) + "\nПолный бак: " + std::to_string(e.full);
  return text;
}

std::string PageQuestion(const PageButton& button, const TiltPageEntries&) {
  // The horizon set-up carries no value of the page.
  return button.question ? button.question : std::string();
}

void PageEdits::MarkEdited(int id) {
  if (!Edited(id)) edited_.push_back(id);
}

bool PageEdits::Edited(int id) const { return std::find(edited_.begin(), edited_.end(), id) != edited_.end(); }

void PageEdits::AfterButton(const PageButton& button) {
  if (button.storesEntries || button.command == CmdGetAll) edited_.clear();
}

void PageEdits::RememberWrite(int command, std::function<void(SensorParameters&)> undo) {
  writeCommand_ = command;
  undoWrite_ = std::move(undo);
}

bool PageEdits::UndoRefusedWrite(ISensorBackend& sensor, uint32_t bits) {
  if (!(bits & kNoticeResult) || !undoWrite_) return false;
  // A write queued behind a poll has the poll's result arrive first: it is not this write's.
  if (sensor.ResultKind() != writeCommand_) return false;
  std::function<void(SensorParameters&)> undo = std::move(undoWrite_);
  undoWrite_ = nullptr;
  if (sensor.ResultCode() <= 0) return false;
  undo(sensor.Params());
  return true;
}

PageRefresh PageRefreshForNotice(ISensorBackend& sensor, uint32_t bits, PageEdits& edits) {
  PageRefresh refresh = PageRefreshFor(bits);
  if (edits.UndoRefusedWrite(sensor, bits)) refresh.reloadValues = true;
  return refresh;
}

namespace {

template <class Entries>
bool RunButton(ISensorBackend& sensor, std::span<const PageButton> buttons, int id, const PageAsk& ask,
               const std::function<std::optional<Entries>()>& take, PageEdits& edits,
               Entries (*load)(const SensorParameters&), void (*store)(Entries, SensorParameters&)) {
  auto button = std::find_if(buttons.begin(), buttons.end(), [id](const PageButton& b) { return b.id == id; });
  if (button == buttons.end() || !PageButtonsEnabled(ControlState(sensor))) return false;
  std::optional<Entries> entries;
  if (button->storesEntries) {
    entries = take();
    if (!entries) return false;
  }
  if (button->question) {
    if (!ask(PageQuestion(*button, entries.value_or(Entries{})))) return false;
    // The question may have been answered after the state moved on.
    if (!PageButtonsEnabled(ControlState(sensor))) return false;
  }
  edits.RememberWrite(0, nullptr);
  const Entries before = load(sensor.Params());
  if (entries) store(*entries, sensor.Params());
  if (sensor.SendParameterCommand(button->command, false) == 0) {
    if (entries) store(before, sensor.Params());  // nothing went out: the values stay the sensor's
    return false;
  }
  edits.AfterButton(*button);
  if (entries) edits.RememberWrite(button->command, [before, store](SensorParameters& p) { store(before, p); });
  return true;
}

void StoreTiltEntries(TiltPageEntries e, SensorParameters& p) { StoreTiltPage(e, p); }

}  // namespace

bool RunFuelPageButton(ISensorBackend& sensor, int id, const PageAsk& ask,
                       const std::function<std::optional<FuelPageEntries>()>& take, PageEdits& edits) {
  return RunButton<FuelPageEntries>(sensor, kFuelPageButtons, id, ask, take, edits, &LoadFuelPage, &StoreFuelPage);
}

bool RunTiltPageButton(ISensorBackend& sensor, int id, const PageAsk& ask,
                       const std::function<std::optional<TiltPageEntries>()>& take, PageEdits& edits) {
  return RunButton<TiltPageEntries>(sensor, kTiltPageButtons, id, ask, take, edits, &LoadTiltPage, &StoreTiltEntries);
}

bool RunReadTable(ISensorBackend& sensor) {
  if (!PageButtonsEnabled(ControlState(sensor))) return false;
  sensor.SendParameterCommand(CmdGetTable, false);
  return true;
}

std::optional<int> PageEntryNumber(std::string_view text) {
  if (!IsNumber(text) || DigitsToNumber(text) > static_cast<uint64_t>(history::kMaxSettingNumber)) return std::nullopt;
  return static_cast<int>(DigitsToNumber(text));
}

}  // namespace zentrel
