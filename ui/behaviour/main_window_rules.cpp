#include "ui/behaviour/main_window_rules.h"

#include "connections/link_failure_texts.h"
#include "sensor_control/sensor_data_record.h"
#include "sensor_control/settings.h"
#include "sensor_data/sensor_log.h"
#include "ui/behaviour/window_keys.h"

namespace zentrel {

namespace {

constexpr uint32_t kValUT = 0;
constexpr uint32_t kValUL = 1;
constexpr uint32_t kValUS = 5;
constexpr uint32_t kValUN = 10;
constexpr uint32_t kValVB = 11;
constexpr uint32_t kValVV = 140;
constexpr uint32_t kValVD = 141;

// From the settings read on, the sensor answers: readings shown come from this link.
bool LinkStands(int32_t state) { return state >= kStateReadSettings && state <= kStateReadSensorLog; }

bool LogSavable(uint32_t validity) { return validity == kLogPartly || validity == kLogValid; }

}  // namespace

std::array<ControlRule, 5> MainButtonsFor(int32_t state) {
  const bool idle = state == kStateIdle;
  return {{
      {kIdConnectionMenu, true, idle},
      {kIdConnect, idle, idle},
      {kIdDisconnect, !idle, !idle},
      // "Найти датчик" takes the actions menu's place only while it can act; otherwise the menu
      // is there, with or without a sensor: opening a saved log or tank session needs none, and
      // each item is enabled by its own rule.
      {kIdFindSensor, state == kStateSensorNotFound, true},
      {kIdActionsMenu, state != kStateSensorNotFound, true},
  }};
}

// ---- actions menu --------------------------------------------------------------------------

const std::array<MenuItemEntry, 14> kActionsMenuItems = {{
    {kActReadData, "Прочитать показания", false},
    {kActStartPolling, "Включить обновление показаний", false},
    {kActCalibrationMode, "Включить режим тарировки", true},
    {kActCheckPassword, "Проверить пароль датчика", true},
    {kActChangePassword, "Изменить пароль датчика...", false},
    {kActRequestLog, "Прочитать лог датчика...", true},
    {kActSaveLog, "Сохранить данные лога в файл...", false},
    {kActSaveRawLog, "Сохранить сырые данные лога в файл...", false},
    {kActViewLog, "Просмотреть лог...", false},
    {kActOpenLog, "Открыть лог...", false},
    {kActTankCalibration, "Тарировка бака...", true},
    {kActOpenTankSession, "Открыть тарировку...", false},
    {kActSettingsHistory, "История настроек...", true},
    {kActCompareProfile, "Сравнить с профилем...", false},
}};
const MenuItemEntry kSendCommandItem{kActSendCommand, "Послать команду...", false};

namespace {

// The sensor's log is read through a Kyrrel-4 tracker from this software version on.
constexpr uint32_t kLogTrackerSoftware = 96;

// Why the log cannot be requested once the sensor is ready, or "" when it can: only the reasons
// the technician cannot change by waiting, the sensor and the tracker.
std::string LogRequestBlock(const MainWindowFacts& f) {
  if (f.sensorType != kSensorFuel) return "Лог хранится только в датчике уровня топлива";
  if (!IsKyrrel4(f.trackerKind)) return "Лог датчика читается только через трекер Kyrrel-4";
  if (f.softwareVersion < kLogTrackerSoftware)
    return "ПО трекера версии " + std::to_string(f.softwareVersion) + ": для чтения лога датчика нужна версия " +
           std::to_string(kLogTrackerSoftware) + " или выше";
  return {};
}

}  // namespace

bool CanRequestLog(const MainWindowFacts& f) { return f.state == kStateReady && LogRequestBlock(f).empty(); }

std::string LogRequestHint(const MainWindowFacts& f) {
  return f.state == kStateReady ? LogRequestBlock(f) : std::string();
}

MenuItemState ActionItemState(int item, const MainWindowFacts& f) {
  const bool ready = f.state == kStateReady;
  const bool fuel = f.sensorType == kSensorFuel;
  MenuItemState s;
  switch (item) {
    case kActReadData:
    case kActCalibrationMode:
    case kActTankCalibration:
      s.enabled = ready && fuel;
      break;
    case kActStartPolling:
      // Stopping is offered in every state polling can be on in.
      s.enabled = f.pollPeriod != 0 || ((f.state == kStateReadSettings || ready) && fuel);
      if (f.pollPeriod != 0) s.text = kStopPollingText;
      break;
    case kActCheckPassword:
    case kActChangePassword:
      s.enabled = ready;
      break;
    case kActRequestLog:
      s.enabled = CanRequestLog(f);
      s.tooltip = LogRequestHint(f);
      break;
    case kActSaveLog:
    case kActViewLog:
      s.enabled = LogSavable(f.logValidity);
      break;
    case kActSaveRawLog:
      s.enabled = f.logValidity > 0;
      break;
    case kActSendCommand:
      s.present = f.commandMode;
      s.enabled = ready;
      break;
    case kActOpenLog:
    case kActOpenTankSession:
      s.enabled = true;
      s.shortcut = ShortcutTextOf(item == kActOpenLog ? WindowKeyAction::OpenLog : WindowKeyAction::OpenTankSession);
      break;
    case kActSettingsHistory:
    case kActCompareProfile:
      // Both compare with the sensor as it is now, and restore writes to it.
      s.enabled = ready;
      break;
    default:
      s.present = false;
  }
  if (s.text.empty()) {
    for (const MenuItemEntry& entry : kActionsMenuItems)
      if (entry.item == item) s.text = entry.text;
    if (item == kActSendCommand) s.text = kSendCommandItem.text;
  }
  return s;
}

std::string PollingLine(const MainWindowFacts& f) {
  if (f.sensorType != kSensorFuel || !LinkStands(f.state)) return {};
  if (f.pollPeriod == 0) return "Обновление показаний выключено";
  return "Обновление показаний включено (каждые " + std::to_string(f.pollPeriod) + " с)";
}

bool ActionAllowed(int item, const MainWindowFacts& f) {
  const bool ready = f.state == kStateReady;
  switch (item) {
    case kActReadData:
    case kActCalibrationMode:
    case kActCheckPassword:
    case kActChangePassword:
      return ready;
    case kActSendCommand:
      return f.commandMode && ready;
    default:
      // The others act exactly when the menu offers them.
      return ActionItemState(item, f).enabled;
  }
}

bool ActionRefreshesWindow(int item) { return item != kActSaveLog && item != kActSaveRawLog; }

// ---- connection menu -----------------------------------------------------------------------

ConnectionChoice ConnectionChoiceFor(bool usbMode, const std::string& trackerPort, const std::string& serverAddress) {
  ConnectionChoice c;
  c.portText = trackerPort.empty() ? "USB" : trackerPort;
  c.webChecked = !usbMode;
  c.webText = "WEB (" + serverAddress + ")";
  c.portEnabled = true;
  c.portChecked = usbMode;
  c.label = usbMode ? c.portText : "WEB";
  return c;
}

bool ConnectionMenuAllowed(int32_t state) { return state == kStateIdle; }

bool FollowsTrackerPort(int32_t state) { return state == kStateIdle; }

bool StartsInUsbMode(int settingsMode) { return settingsMode == kModeSerial; }

std::string NoTrackerQuestion() {
  return link_text::OpenFailureText("", "", "") + ".\n\nПодключиться через сервер конфигурации (WEB)?";
}

std::string TrackerPasswordQuestion(const std::string& why) {
  return why + ".\nВведите пароль трекера и нажмите OK, чтобы подключиться снова:";
}

std::string ServerAddressQuestion() {
  return "Адрес сервера конфигурации: имя или IP-адрес и порт через двоеточие (например, server.example.net:5455):";
}

// ---- pages and command-entry mode ----------------------------------------------------------

PageChoice PagesForSensorType(int type) {
  if (type == kSensorTilt) return {{kPageTilt}, kPageTilt, {kPageFuel, kPageTable}};
  return {{kPageFuel, kPageTable}, kPageFuel, {kPageTilt}};
}

bool PagesChangeWithType(int oldType, int newType) { return (oldType == kSensorTilt) != (newType == kSensorTilt); }

const std::array<int, 4> kCommandControls = {kIdLastCommandLabel, kIdLastCommand, kIdAnswerLabel, kIdLastAnswer};

KeyOutcome MainWindowKey(uint32_t code, bool ctrlHeld, bool shiftHeld) {
  if (code != kKeyF6Pressed) return {false, false};
  return {true, ctrlHeld && shiftHeld};
}

// ---- value displays ------------------------------------------------------------------------

std::array<ValueDisplay, 6> ValueDisplaysFor(int sensorType) {
  return {{
      {kIdSensorType, kValVD},
      {kIdFirmware, kValVV},
      {kIdValue, sensorType == kSensorTilt ? kValUN : kValUS},
      {kIdLevel, kValUL},
      {kIdTemperature, kValUT},
      {kIdVoltage, kValVB},
  }};
}

bool LevelHighlighted(int32_t pollPeriod, bool pollChanged) { return pollPeriod != 0 && pollChanged; }

bool ReadingsStale(bool stale, int32_t state, bool valuesArrived) {
  if (!LinkStands(state)) return true;
  return stale && !valuesArrived;
}

// ---- texts and questions -------------------------------------------------------------------

const char* DisconnectQuestion(int32_t state) {
  // Before the BLE connect there is nothing on the sensor's side to break off.
  return state >= kStateConnectBle && state <= kStateReadSensorLog ? "Разорвать соединение с датчиком?" : nullptr;
}

const char* CloseQuestion(int32_t state) { return state != kStateIdle ? "Завершить работу?" : nullptr; }

}  // namespace zentrel
