/*
 * The main window's behaviour without a toolkit: it turns presses, keys, menu choices, the second
 * timer and the sensor backend's notices into calls on the sensor backend, changes to Settings and
 * updates through the view interface. Start fills the window from the settings and must run first;
 * Shutdown sets a flag that makes later notices, timer ticks, calibration-mode reports and close
 * requests return at once. The controller keeps its own state between calls: the tracker port last
 * found, USB or server mode, command mode, and the last reason, status line and progress shown, so
 * several updates skip the view when nothing changed. Ending the calibration mode is advanced from
 * notices, the timer and disconnecting, and can hold off ending the link until it has run.
 */
#include "ui/behaviour/main_window_controller.h"

#include "connections/link_failure_texts.h"
#include "connections/serial_connection.h"
#include "foundation/ref_count.h"
#include "foundation/text_codec.h"
#include "sensor_control/password_mask.h"
#include "sensor_control/sensor.h"
#include "sensor_control/settings.h"
#include "sensor_data/log_export.h"
#include "ui/behaviour/entry_checks.h"
#include "ui/behaviour/notice_rules.h"
#include "ui/behaviour/port_reason.h"

namespace zentrel {

namespace {

// The value's CP1251 text becomes UTF-8; an index with no value gives "".
std::string ValueText(ISensorBackend& sensor, uint32_t index) {
  const CZentrelValue* v = sensor.Params().Value(index);
  return v ? Cp1251ToUtf8(v->text) : std::string();
}

}  // namespace

MainWindowController::MainWindowController(ISensorBackend& sensor, Settings& settings, IMainWindowView& view,
                                           PortFinder finder)
    : sensor_(sensor), settings_(settings), view_(view), finder_(std::move(finder)) {}

// One snapshot of what the menu, button and status-line rules decide from, including the
// controller's own command-mode flag, which the sensor does not know.
MainWindowFacts MainWindowController::Facts() const {
  MainWindowFacts f;
  f.state = ControlState(sensor_);
  f.sensorType = settings_.sensorType;
  f.pollPeriod = sensor_.PollPeriod();
  f.pollChanged = sensor_.PollChanged();
  f.logValidity = sensor_.Params().logValidity;
  f.trackerKind = sensor_.TrackerKind();
  f.softwareVersion = sensor_.SoftwareVersion();
  f.commandMode = commandMode_;
  return f;
}

// The tracker port is looked up and the USB mode taken from the saved mode before
// UpdateConnectionChoice reads both; the values are transferred before the readings' age is first
// judged.
void MainWindowController::Start() {
  RefreshTrackerPort();
  usbMode_ = StartsInUsbMode(settings_.mode);
  UpdateConnectionChoice();
  UpdateActionsMenu();
  TransferValues();
  view_.SetText(kIdStatus, kPromptEntries);
  view_.SetText(kIdTrackerId, std::to_string(static_cast<uint32_t>(settings_.trackerId)));
  view_.SetText(kIdTrackerPassword, Cp1251ToUtf8(settings_.trackerPassword));
  view_.SetText(kIdSensorId, Cp1251ToUtf8(settings_.sensorId));
  view_.SetText(kIdSensorPassword, SensorPasswordText(static_cast<uint32_t>(settings_.sensorPassword)));
  view_.SetText(kIdLastCommand, "");
  view_.SetText(kIdLastAnswer, "");
  UpdateButtons();
  ShowCommandControls();
  ShowPagesForSensorType(settings_.sensorType);
  UpdateReadingsAge(false);
}

// A second call does nothing, so the sensor backend is shut down once however often the window
// closes.
void MainWindowController::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  sensor_.Shutdown();
}

// ---- connection choice ----------------------------------------------------------------------

void MainWindowController::UpdateConnectionChoice() {
  view_.ShowConnectionChoice(ConnectionChoiceFor(usbMode_, trackerPort_, ConfigServerAddress(settings_)));
}

// True only when the port found differs from the last one, so callers redraw the connection choice
// just then. With no finder the port becomes "", which OnConnect takes as no tracker attached.
bool MainWindowController::RefreshTrackerPort() {
  std::string port = finder_ ? finder_() : std::string();
  const bool changed = port != trackerPort_;
  trackerPort_ = std::move(port);
  return changed;
}

void MainWindowController::OnConnectionMenu(int item) {
  // Ignored in states where ConnectionMenuAllowed refuses it; any item other than the address, WEB
  // and USB is ignored too.
  if (!ConnectionMenuAllowed(sensor_.State())) return;
  if (item == kConnServerAddress) {
    AskServerAddress();
    return;
  }
  if (item != kConnWeb && item != kConnUsb) return;
  usbMode_ = item == kConnUsb;
  UpdateConnectionChoice();
}

// Starts from the stored address and loops until the user cancels or SetConfigServerAddress
// accepts an answer; a refused answer comes back as the typed text so it can be corrected, not
// retyped. Cancelling leaves the mode as it was.
void MainWindowController::AskServerAddress() {
  std::string typed = ConfigServerAddress(settings_);
  for (;;) {
    std::optional<std::string> answer = view_.AskLine(kServerAddressTemplate, ServerAddressQuestion(), typed);
    if (!answer) return;
    if (SetConfigServerAddress(settings_, *answer)) break;
    typed = *answer;
    view_.Inform("Адрес «" + typed + "» не подходит: нужно имя или IP-адрес сервера и, через двоеточие, порт от 1 до 65535.");
  }
  // The address is the WEB item's: choosing one means the server path.
  usbMode_ = false;
  UpdateConnectionChoice();
}

// Asked when USB mode has no tracker port: yes switches to the server path and lets connecting go
// on, no puts the open-failure text in the status and ends it there.
bool MainWindowController::OfferWebForAbsentTracker() {
  if (!view_.Ask(NoTrackerQuestion())) {
    view_.SetText(kIdStatus, link_text::OpenFailureText("", "", ""));
    return false;
  }
  usbMode_ = false;
  UpdateConnectionChoice();
  return true;
}

// After a login refusal: a cancelled question does nothing; otherwise the password goes into its
// field and OnConnect runs again, which reads it from that field.
void MainWindowController::AskTrackerPasswordAgain(const std::string& why) {
  std::optional<std::string> password = view_.AskLine(kTrackerPasswordTemplate, TrackerPasswordQuestion(why), "");
  if (!password) return;
  view_.SetText(kIdTrackerPassword, *password);
  OnConnect();
}

// ---- buttons, menus, pages ------------------------------------------------------------------

void MainWindowController::UpdateButtons() {
  for (const ControlRule& rule : MainButtonsFor(ControlState(sensor_))) {
    view_.SetVisible(rule.id, rule.visible);
    view_.SetEnabled(rule.id, rule.enabled);
  }
}

void MainWindowController::UpdateActionsMenu() {
  const MainWindowFacts facts = Facts();
  // Every item id from kActReadData to kActLastItem is given its state from the same Facts
  // snapshot.
  for (int item = kActReadData; item <= kActLastItem; ++item) view_.ShowActionItem(item, ActionItemState(item, facts));
}

void MainWindowController::ShowCommandControls() {
  // The command controls and the page of all values both follow command mode; the port reason is
  // recomputed because whether its line shows depends on that mode too.
  for (int id : kCommandControls) view_.SetVisible(id, commandMode_);
  view_.ShowPage(kPageAll, commandMode_);
  UpdatePortReason();
}

void MainWindowController::UpdatePortReason() {
  std::string reason;
  // A serial open error while waiting for the link is explained for the port path parsed from the
  // target and comes first; otherwise a server error with its refusal; in any other state the
  // reason is empty.
  if (sensor_.State() == kStateWaitLink && sensor_.LastConnectError() != 0) {
    std::string path;
    uint32_t baud = 0;
    CSerialConnection::ParseTarget(settings_.connectionTarget, path, baud);
    reason = PortReasonText(path, sensor_.LastConnectError());
  } else if (sensor_.State() == kStateWaitLink && !sensor_.LastServerError().empty()) {
    reason = link_text::ServerFailureText(settings_.connectionTarget, static_cast<uint32_t>(settings_.trackerId),
                                          sensor_.LastServerError(), sensor_.LastServerRefusal());
  }
  // The status tooltip is set only when the reason changed.
  if (reason != portReason_) {
    portReason_ = reason;
    view_.SetTooltip(kIdStatus, reason);
  }
  // While the link stands the line tells whether polling is on, unless the calibration mode's end
  // is under way or failed: that stays in sight until the flag reads 0.
  std::string line = reason.empty() ? calibrationExit_.LineText() : reason;
  // The line shown is the reason, else the calibration exit's line, else the polling line.
  if (line.empty()) line = PollingLine(Facts());
  if (line != statusLine_) {
    statusLine_ = line;
    view_.SetText(kIdPortReason, line);
    view_.SetTooltip(kIdPortReason, line);
  }
  // The command-entry row takes the same place; the tooltip still tells.
  UpdateProgress();
}

void MainWindowController::UpdateProgress() {
  const WaitProgress progress = DescribeWait(sensor_.Wait());
  // Progress value and text go to the view only when they differ from the last shown; visibility
  // is set on every call.
  if (progress.permille != progress_.permille) view_.SetProgress(kIdProgress, progress.permille);
  if (progress.text != progress_.text) view_.SetText(kIdProgressText, progress.text);
  // It shares its row with the line under the status (the port's reason, or whether polling is
  // on) and with the command-entry row: both give way while a long wait runs, so a download
  // started from the command row still shows how far it has come.
  const bool shown = progress.shown;
  view_.SetVisible(kIdProgress, shown);
  view_.SetVisible(kIdProgressText, shown);
  // The reason line shows only when it has text, command mode is off and no wait is shown.
  view_.SetVisible(kIdPortReason, !statusLine_.empty() && !commandMode_ && !shown);
  if (commandMode_)
    for (int id : kCommandControls) view_.SetVisible(id, !shown);
  progress_ = progress;
}

// Pages are shown before the selection and hidden after it, so the page selected is already shown
// when it is chosen.
void MainWindowController::ShowPagesForSensorType(int type) {
  const PageChoice choice = PagesForSensorType(type);
  for (MainPage page : choice.shown) view_.ShowPage(page, true);
  view_.SelectPage(choice.selected);
  for (MainPage page : choice.hidden) view_.ShowPage(page, false);
}

// Returns whether the key was used; a toggle flips command mode and redraws the controls, the
// actions menu and the buttons.
bool MainWindowController::OnKey(uint32_t code, bool ctrlHeld, bool shiftHeld) {
  const KeyOutcome outcome = MainWindowKey(code, ctrlHeld, shiftHeld);
  if (outcome.toggleCommandMode) {
    commandMode_ = !commandMode_;
    ShowCommandControls();
    UpdateActionsMenu();
    UpdateButtons();
  }
  return outcome.consumed;
}

void MainWindowController::RefreshAfterAction() {
  UpdateActionsMenu();
  UpdateButtons();
}

// ---- values ---------------------------------------------------------------------------------

void MainWindowController::TransferValues() {
  for (const ValueDisplay& d : ValueDisplaysFor(settings_.sensorType)) view_.SetText(d.id, ValueText(sensor_, d.value));
  view_.SetLevelHighlighted(LevelHighlighted(sensor_.PollPeriod(), sensor_.PollChanged()));
}

void MainWindowController::UpdateReadingsAge(bool valuesArrived) {
  // ReadingsStale judges from the previous flag, the link state and whether values arrived; only a
  // change reaches the view, disabling the value displays while stale.
  const bool stale = ReadingsStale(readingsStale_, sensor_.State(), valuesArrived);
  if (stale == readingsStale_) return;
  readingsStale_ = stale;
  for (const ValueDisplay& d : ValueDisplaysFor(settings_.sensorType)) view_.SetEnabled(d.id, !stale);
}

void MainWindowController::ClearReadings() {
  // The state machine's reset at a new link keeps each value's text, and the displays show the
  // text whether or not it is valid: without this the last sensor's readings would stand beside
  // the next sensor's ID, and through a whole search for it.
  for (const TRef<CZentrelValue>& v : sensor_.Params().values) {
    // Empty entries in the values list are skipped.
    if (!v) continue;
    v->Reset();
    v->text.clear();
  }
  TransferValues();
  view_.UpdatePages(kNoticeValues);
}

// ---- connect, find, disconnect --------------------------------------------------------------

bool MainWindowController::TakeSensorEntries() {
  // A hint from the checks goes to the status and nothing is stored. The page choice is compared
  // against the old sensor type before settings_.sensorType is overwritten; the password goes both
  // to the sensor's parameters and, as int32_t, to the settings.
  const SensorEntries entries = CheckSensorEntries(view_.Text(kIdSensorId), view_.Text(kIdSensorPassword));
  if (entries.hint) {
    view_.SetText(kIdStatus, entries.hint);
    return false;
  }
  settings_.sensorId = entries.id;
  if (PagesChangeWithType(settings_.sensorType, entries.type)) ShowPagesForSensorType(entries.type);
  settings_.sensorType = entries.type;
  sensor_.Params().password = entries.password;
  settings_.sensorPassword = static_cast<int32_t>(entries.password);
  return true;
}

void MainWindowController::OnConnect() {
  // Only from idle. In USB mode with no known port the port is looked for once more; still none,
  // the user may switch to the server path, after which usbMode_ is false and the else branch
  // below runs.
  if (sensor_.State() != kStateIdle) return;
  if (usbMode_ && trackerPort_.empty()) RefreshTrackerPort();
  if (usbMode_ && trackerPort_.empty() && !OfferWebForAbsentTracker()) return;
  if (usbMode_) {
    settings_.mode = kModeSerial;
    settings_.connectionTarget = trackerPort_;
  } else {
    TrackerEntries entries = CheckTrackerEntries(view_.Text(kIdTrackerId), view_.Text(kIdTrackerPassword));
    if (entries.hint) {
      view_.SetText(kIdStatus, entries.hint);
      return;
    }
    settings_.mode = kModeServer;
    settings_.connectionTarget = ConfigServerAddress(settings_);
    settings_.trackerId = static_cast<int32_t>(entries.id);
    settings_.trackerPassword = std::move(entries.password);
  }
  // Mode and target are already written to the settings when the sensor entries are checked; a
  // hint here stops before anything is started.
  if (!TakeSensorEntries()) return;
  // Readings are cleared before Start so the old sensor's values do not stand beside the new ID.
  ClearReadings();
  sensor_.SetTarget(settings_.connectionTarget);
  sensor_.Start();
  RefreshAfterAction();
}

void MainWindowController::OnFindSensor() {
  // Only when the sensor was not found: the scan is retried with the entries as now typed, on the
  // link already open.
  if (sensor_.State() != kStateSensorNotFound) return;
  if (!TakeSensorEntries()) return;
  ClearReadings();
  sensor_.RetryScan();
  RefreshAfterAction();
}

void MainWindowController::OnDisconnect() {
  const int32_t state = sensor_.State();
  if (state == kStateIdle) return;
  // A second press while the mode is being ended does not wait for it.
  if (!disconnectAfterExit_) {
    // A null question means no confirmation is needed.
    if (const char* question = DisconnectQuestion(state); question && !view_.Ask(question)) return;
    // Only in the states from kStateReadSettings to kStateReadSensorLog is the exit sent; in other
    // states the user is just warned and the link ends at once.
    if (calibrationExit_.Needed() && state >= kStateReadSettings && state <= kStateReadSensorLog) {
      // The sensor is told to leave the calibration mode first; the link ends once it did (or
      // could not).
      disconnectAfterExit_ = true;
      calibrationExit_.Request();
      AdvanceCalibrationExit();
      return;
    }
    if (calibrationExit_.Needed())
      view_.Inform("Датчик может остаться в режиме тарировки: связи с ним нет, выключить режим нельзя.");
  }
  StopLink();
}

void MainWindowController::StopLink() {
  // The flag and the exit are cleared before stopping, so AdvanceCalibrationExit cannot call
  // StopLink again for this disconnect.
  disconnectAfterExit_ = false;
  calibrationExit_.Forget();
  sensor_.Stop();
  RefreshAfterAction();
  UpdatePortReason();
}

void MainWindowController::OnTankCalibrationMode(bool inMode) {
  if (shutDown_) return;
  // Entering records the mode; a report of leaving while the stage is still InMode is taken as a
  // request to end it, then the exit is advanced either way.
  if (inMode) {
    calibrationExit_.ModeEntered();
  } else if (calibrationExit_.CurrentStage() == CalibrationExit::Stage::InMode) {
    calibrationExit_.Request();
  }
  AdvanceCalibrationExit();
}

void MainWindowController::AdvanceCalibrationExit() {
  // With no link and no disconnect waiting on the exit there is no one to tell, so the exit is
  // forgotten before advancing.
  if (sensor_.State() == kStateIdle && !disconnectAfterExit_) calibrationExit_.Forget();
  const CalibrationExit::Outcome outcome = calibrationExit_.Advance();
  if (outcome == CalibrationExit::Outcome::Failed)
    view_.Inform("Не удалось выключить режим тарировки: " + calibrationExit_.Failure() +
                 ". Датчик меряет с коротким интервалом; выключение повторится при новой связи с ним.");
  // A waiting disconnect ends the link once the exit stops running, whether it succeeded or
  // failed; StopLink refreshes the window itself, hence the return.
  if (disconnectAfterExit_ && !calibrationExit_.Running()) {
    StopLink();
    return;
  }
  // Menus and buttons are refreshed only when the exit step did something.
  if (outcome != CalibrationExit::Outcome::Nothing) RefreshAfterAction();
  UpdatePortReason();
}

void MainWindowController::OnSensorPasswordEdited(const std::string& text) {
  // The stored password follows each edit, as the number its digits make.
  settings_.sensorPassword = static_cast<int32_t>(DigitsToNumber(text));
}

// ---- actions menu ---------------------------------------------------------------------------

void MainWindowController::OnActionsMenu(int item) {
  // Each item is checked against the same Facts the menu was drawn from.
  if (!ActionAllowed(item, Facts())) return;
  switch (item) {
    case kActReadData:
      sensor_.SendParameterCommand(CmdGetData, false);
      break;
    case kActStartPolling:
      // A non-zero poll period means polling runs, so the item stops it.
      if (sensor_.PollPeriod() != 0)
        sensor_.StopPolling();
      else
        sensor_.StartPolling();
      break;
    case kActCalibrationMode:
      // Not a mistake: the sensor has no command of its own for calibration mode; the log
      // command puts it there.
      sensor_.SendParameterCommand(CmdGetLog, false);
      break;
    case kActCheckPassword:
      sensor_.SendParameterCommand(CmdCheckPassword, false);
      break;
    case kActChangePassword:
    case kActRequestLog:
    case kActSendCommand:
      // A cancelled dialog returns without refreshing the window.
      if (!view_.RunSmallDialog(item)) return;
      break;
    case kActSaveLog:
      SaveLog(false);
      break;
    case kActSaveRawLog:
      SaveLog(true);
      break;
    case kActViewLog:
      view_.ShowLogWindow();
      break;
    case kActOpenLog:
      view_.OpenLogFromDisk();
      break;
    case kActTankCalibration:
      view_.ShowTankWindow();
      break;
    case kActOpenTankSession:
      OpenStoredTankSession();
      break;
    case kActSettingsHistory:
    case kActCompareProfile:
      view_.ShowSettingsHistory(item == kActCompareProfile);
      break;
    default:
      // Unknown items do nothing.
      return;
  }
  if (ActionRefreshesWindow(item)) RefreshAfterAction();
}

void MainWindowController::OpenStoredTankSession() {
  std::string shownPath;
  const std::string path = view_.AskTankSessionFileName(TankSessionStartFolder(), shownPath);
  // An empty path means the dialog was cancelled; the shown path is the one reported in messages.
  if (path.empty()) return;
  std::string message;
  std::optional<StoredTankSession> stored = ReadStoredTankSession(path, shownPath, message);
  if (!stored) {
    view_.Inform(message);
    return;
  }
  view_.ShowStoredTankSession(std::move(*stored));
}

void MainWindowController::SaveLog(bool raw) {
  const SensorParameters& p = sensor_.Params();
  // The name is proposed from the log, the station ID, the sensor ID and whether the raw text is
  // saved.
  const std::string name =
      ProposedLogFileName(p.log, static_cast<uint32_t>(sensor_.StationId()), settings_.sensorId, raw);
  std::string shownPath;
  const std::string path = view_.AskSaveFileName(name, shownPath);
  if (path.empty()) return;
  // A file that cannot be written is reported: the user must not leave thinking it was saved.
  const int result = raw ? sensor_.SaveRawLog(path) : sensor_.SaveLogEntries(path);
  // Only a result of 1 counts as saved.
  if (result != 1) view_.Inform(SaveFailedMessage(shownPath));
}

// ---- notices --------------------------------------------------------------------------------

void MainWindowController::OnNotice(uint32_t bits) {
  if (shutDown_) return;
  // Failures to save the settings or their history are reported first, each once, since the Take
  // calls hand them over.
  if (sensor_.TakeSettingsSaveFailure())
    view_.Inform(SettingsSaveFailedMessage(ShownPath(SettingsFilePath(settings_.programFolder))));
  if (std::optional<std::string> failure = sensor_.TakeHistoryFailure())
    view_.Inform("Не удалось сохранить историю настроек датчика: " + *failure);
  const NoticeRefresh refresh = MainWindowRefresh(bits);
  if (refresh.statusText) view_.SetText(kIdStatus, Cp1251ToUtf8(sensor_.StatusText()));
  if (refresh.commandText) view_.SetText(kIdLastCommand, Cp1251ToUtf8(MaskSensorPasswords(sensor_.CommandText())));
  if (refresh.answerText) view_.SetText(kIdLastAnswer, Cp1251ToUtf8(sensor_.AnswerText()));
  UpdateReadingsAge(refresh.values);
  if (refresh.values) TransferValues();
  if (refresh.menusAndButtons) {
    RefreshAfterAction();
    UpdatePortReason();
  }
  // Page updates run on every notice, with the bits the rules picked.
  view_.UpdatePages(refresh.pageBits);
  if (refresh.commandResult) ShowResult();
  // The field shows the new password and the stored password follows it, so the next connect uses
  // it.
  if (refresh.passwordField) {
    const std::string text = SensorPasswordText(sensor_.Params().newPassword);
    view_.SetText(kIdSensorPassword, text);
    settings_.sensorPassword = static_cast<int32_t>(DigitsToNumber(text));
  }
  if (refresh.logResult) ShowLogResult();
  // A refusal asks for the tracker password again and reconnects from within this notice.
  if (const std::string refused = sensor_.TakeLoginRefusal(); !refused.empty()) AskTrackerPasswordAgain(refused);
  AdvanceCalibrationExit();
  if (const std::string reason = sensor_.TakeLogInterruption(); !reason.empty()) {
    const uint32_t validity = sensor_.Params().logValidity;
    // The message tells whether the part received is usable: a partly or fully valid log.
    view_.Inform(LogInterruptedMessage(Cp1251ToUtf8(reason), validity == kLogPartly || validity == kLogValid));
  }
}

void MainWindowController::ShowResult() {
  // A result that is reported clears its code even when its text is empty, and only a non-empty
  // text is shown.
  const ResultMessage message = CommandResultMessage(sensor_.ResultKind(), sensor_.ResultCode());
  if (!message.reported) return;
  sensor_.ClearResultCode();
  if (!message.text.empty()) view_.Inform(message.text);
}

void MainWindowController::ShowLogResult() {
  const SensorParameters& p = sensor_.Params();
  const std::string text = LogResultMessage(p.logValidity, p.log.blocks, p.log.entries.size());
  if (text.empty()) return;
  if (!LogResultOffersView(p.logValidity)) {
    view_.Inform(text);
    return;
  }
  // The view runs the action later, while the window still exists.
  view_.InformWithAction(text, kViewLogButton, [this] {
    if (!shutDown_) view_.ShowLogWindow();
  });
}

// ---- timer and closing ----------------------------------------------------------------------

void MainWindowController::OnSecondTimer() {
  // Each tick redraws the values and their age, follows the tracker port in states where
  // FollowsTrackerPort says so, refreshes menus and buttons, and advances the calibration exit.
  if (shutDown_) return;
  UpdateReadingsAge(false);
  TransferValues();
  if (FollowsTrackerPort(sensor_.State()) && RefreshTrackerPort()) UpdateConnectionChoice();
  RefreshAfterAction();
  AdvanceCalibrationExit();
}

void MainWindowController::OnCloseRequest() {
  if (shutDown_) return;
  // A null question closes without asking; a refused one keeps the window open and the link
  // running.
  if (const char* question = CloseQuestion(sensor_.State()); question && !view_.Ask(question)) return;
  Shutdown();
  view_.CloseWindow();
}

}  // namespace zentrel
