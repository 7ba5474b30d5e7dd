#include "ui/pradex_dlg.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>

#include "connections/port_discovery.h"
#include "connections/serial_connection.h"
#include "foundation/text_codec.h"
#include "sensor_control/settings.h"
#include "sensor_data/log_export.h"
#include "ui/behaviour/entry_checks.h"
#include "ui/behaviour/main_window_rules.h"
#include "ui/behaviour/notice_rules.h"
#include "ui/help_guide.h"
#include "ui/list_pages.h"
#include "ui/log_window.h"
#include "ui/pradex_app.h"
#include "ui/param_pages.h"
#include "ui/small_dialogs.h"
#include "ui/user_prompts.h"

namespace zentrel {

namespace {

constexpr int kTimerPeriodMs = 1000;
const QColor kLightRed(255, 96, 96);
const QColor kWhite(255, 255, 255);

QString FromCp1251(const std::string& text) {
  std::u16string w = Cp1251ToUtf16(text);
  return QString::fromUtf16(w.data(), static_cast<qsizetype>(w.size()));
}

// Why `path` would not open, and what the user can do about it.
QString PortReasonText(const std::string& path, uint32_t error) {
  QString text = QStringLiteral("cannot open %1: ").arg(QString::fromLocal8Bit(path.c_str()));
  switch (error) {
    case EACCES:
    case EPERM:
      return text + QString::fromLocal8Bit(std::strerror(static_cast<int>(error))) +
             QStringLiteral(" — install the udev rule or join the dialout group");
    case EBUSY:
      return text + QString::fromLocal8Bit(std::strerror(EBUSY)) + QStringLiteral(" — another program holds the port");
    case ENOENT:
    case ENOTDIR:
    case ENODEV:
    case ENXIO:
      return text + QStringLiteral("no such device");
    case kErrInvalidParameter:  // not an errno here: a name too long to be a path
      return text + QStringLiteral("not a valid port name");
    default:
      return text + QString::fromLocal8Bit(std::strerror(static_cast<int>(error)));
  }
}

QString ValueText(ISensorBackend& sensor, uint32_t index) {
  const CZentrelValue* v = sensor.Params().Value(index);
  return v ? FromCp1251(v->text) : QString();
}

}  // namespace

uint32_t CPradexDlg::NoticeMessage() {
  static const uint32_t message = TMessageLoop::RegisterMessage("Updt notify");
  return message;
}

void CPradexDlg::NoticeTarget::OnMessage(uint32_t msg, uintptr_t wParam, intptr_t) {
  if (msg == NoticeMessage()) owner_->OnUpdateNotify(static_cast<uint32_t>(wParam));
}

CPradexDlg::CPradexDlg(std::unique_ptr<ISensorBackend> sensor, PortFinder finder, QWidget* parent)
    : CResizableDialog(kMainLayout, kMainTemplate, parent),
      sensor_(std::move(sensor)),
      finder_(std::move(finder)),
      logo_(new CPNGButton(230)),
      tab_(new CResizableTabCtrl(this)) {
  if (!finder_) finder_ = [] { return FirstTrackerPort(); };
  BindControl(kIdLogo, logo_);
  BindControl(kIdTab, tab_);
  // The pages become children of this window when the tab control creates them, after the
  // window's own controls were recorded: they are laid out by the tab control, not scaled as
  // controls of this window.
  mainPage_ = new CMainParamDlg(sensor_.get());
  duPage_ = new CDuParamDlg(sensor_.get());
  rawPage_ = new CRawDlg(sensor_.get());
  tarPage_ = new CTarDlg(sensor_.get());
  AddTabControl(tab_);
  CResizableDialog* pages[] = {mainPage_, tarPage_, duPage_, rawPage_};  // by MainPage
  for (const PageEntry& entry : kMainPages) tab_->AddPage(pages[entry.page], entry.titleId);
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { OnTimer(); });
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
}

CPradexDlg::~CPradexDlg() {
  OnDestroy();
  if (noticeWindow_) TMessageLoop::Current().DestroyEventWindow(noticeWindow_);
  // Pages that were never created have no parent to delete them.
  for (QWidget* page : {static_cast<QWidget*>(mainPage_), static_cast<QWidget*>(duPage_),
                        static_cast<QWidget*>(rawPage_), static_cast<QWidget*>(tarPage_)})
    if (!page->parent()) delete page;
}

QAction* CPradexDlg::ActionItem(int item) const {
  if (item < kActReadData || item > kActSendCommand) return nullptr;
  if (item == kActSendCommand && !commandItemPresent_) return nullptr;
  return actionItems_[item];
}

MainWindowFacts CPradexDlg::Facts() const {
  MainWindowFacts f;
  f.state = sensor_->State();
  f.sensorType = AppSettings().sensorType;
  f.pollPeriod = sensor_->PollPeriod();
  f.pollChanged = sensor_->PollChanged();
  f.logValidity = sensor_->Params().logValidity;
  f.trackerKind = sensor_->TrackerKind();
  f.softwareVersion = sensor_->SoftwareVersion();
  f.commandMode = commandMode_;
  return f;
}

std::string CPradexDlg::EntryText(int id) const { return ToUtf8(ItemAs<QLineEdit>(id)->text()); }

QAction* CPradexDlg::ConnectionItem(int item) const { return item == 1 || item == 2 ? connItems_[item] : nullptr; }

bool CPradexDlg::OnInitDialog() {
  sensor_->Initialise();
  CResizableDialog::OnInitDialog();
  setWindowIcon(QIcon(IconResourcePath(233)));
  setWindowTitle(windowTitle() + QStringLiteral(" %1.%2.%3").arg(1).arg(5).arg(1));
  noticeWindow_ = TMessageLoop::Current().CreateEventWindow(&noticeTarget_);
  sensor_->SetOwner(noticeWindow_, NoticeMessage());
  tab_->CreatePages();

  auto* connButton = ItemAs<QPushButton>(kIdConnectionMenu);
  connMenu_ = new QMenu(connButton);
  connItems_[1] = connMenu_->addAction(QStringLiteral("WEB"));
  connItems_[2] = connMenu_->addAction(QStringLiteral("USB"));
  for (int i = 1; i <= 2; ++i) {
    connItems_[i]->setCheckable(true);
    connect(connItems_[i], &QAction::triggered, this, [this, i] { OnConnectionMenu(i); });
  }
  connButton->setMenu(connMenu_);

  RefreshTrackerPort();
  usbMode_ = StartsInUsbMode(AppSettings().mode, trackerPort_);
  UpdateConnectionChoice();

  auto* actButton = ItemAs<QPushButton>(kIdActionsMenu);
  actionsMenu_ = new QMenu(actButton);
  for (const MenuItemEntry& entry : kActionsMenuItems) {
    if (entry.separatorBefore) actionsMenu_->addSeparator();
    actionItems_[entry.item] = actionsMenu_->addAction(UiText(entry.text));
  }
  // The command item exists only while command-entry mode is on; it is appended and removed then.
  actionItems_[kActSendCommand] = new QAction(UiText(kSendCommandItem.text), actionsMenu_);
  for (int i = kActReadData; i < kActionSlots; ++i)
    connect(actionItems_[i], &QAction::triggered, this, [this, i] { OnActionsMenu(i); });
  QAction* openLogItem = actionItems_[kActOpenLog];
  // The actions menu is only there while a sensor is linked; a saved log can be opened at any
  // time with Ctrl+O as well.
  openLogItem->setShortcut(QKeySequence::Open);
  openLogItem->setShortcutContext(Qt::WindowShortcut);
  addAction(openLogItem);
  // F1 anywhere in the window opens the technician's guide.
  auto* guideItem = new QAction(this);
  guideItem->setShortcut(QKeySequence(Qt::Key_F1));
  guideItem->setShortcutContext(Qt::WindowShortcut);
  connect(guideItem, &QAction::triggered, this, [this] { OpenGuide(this); });
  addAction(guideItem);
  // A greyed item says why in its tooltip.
  actionsMenu_->setToolTipsVisible(true);
  actButton->setMenu(actionsMenu_);
  UpdateActionsMenu();

  TransferValues();
  SetStatus(UiText(kPromptEntries));
  const Settings& s = AppSettings();
  SetText(kIdTrackerId, QString::number(static_cast<uint32_t>(s.trackerId)));
  SetText(kIdTrackerPassword, FromCp1251(s.trackerPassword));
  SetText(kIdSensorId, FromCp1251(s.sensorId));
  SetText(kIdSensorPassword, UiText(SensorPasswordText(static_cast<uint32_t>(s.sensorPassword))));
  SetText(kIdLastCommand, QString());
  SetText(kIdLastAnswer, QString());
  connect(ItemAs<QLineEdit>(kIdSensorPassword), &QLineEdit::textChanged, this,
          [](const QString& text) { AppSettings().sensorPassword = static_cast<int32_t>(DigitsToNumber(ToUtf8(text))); });

  connect(ItemAs<QPushButton>(kIdConnect), &QPushButton::clicked, this, [this] { OnConnect(); });
  connect(ItemAs<QPushButton>(kIdDisconnect), &QPushButton::clicked, this, [this] { OnDisconnect(); });
  connect(ItemAs<QPushButton>(kIdFindSensor), &QPushButton::clicked, this, [this] { OnFindSensor(); });

  UpdateButtons();
  ShowCommandControls();
  ShowPagesForSensorType(s.sensorType);
  timer_.start(kTimerPeriodMs);
  return true;
}

void CPradexDlg::SetStatus(const QString& text) { SetText(kIdStatus, text); }

void CPradexDlg::SetText(int id, const QString& text) {
  QWidget* w = Item(id);
  if (auto* label = qobject_cast<QLabel*>(w)) {
    if (label->text() != text) label->setText(text);
  } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    if (edit->text() != text) edit->setText(text);
  }
}

// ---- connection choice ----------------------------------------------------------------------

void CPradexDlg::UpdateConnectionChoice() {
  const ConnectionChoice choice = ConnectionChoiceFor(usbMode_, trackerPort_);
  connItems_[1]->setChecked(choice.webChecked);
  connItems_[2]->setText(QString::fromStdString(choice.portText));
  connItems_[2]->setEnabled(choice.portEnabled);
  connItems_[2]->setChecked(choice.portChecked);
  SetText(kIdConnectionChoice, QString::fromStdString(choice.label));
}

bool CPradexDlg::RefreshTrackerPort() {
  std::string port = finder_();
  bool changed = port != trackerPort_;
  trackerPort_ = std::move(port);
  return changed;
}

void CPradexDlg::OnConnectionMenu(int item) {
  if (!ConnectionMenuAllowed(sensor_->State())) return;
  if (item != 1 && item != 2) return;
  usbMode_ = item == 2;
  UpdateConnectionChoice();
}

// ---- buttons and menus ----------------------------------------------------------------------

void CPradexDlg::UpdateButtons() {
  for (const ControlRule& rule : MainButtonsFor(sensor_->State())) {
    QWidget* w = Item(rule.id);
    w->setVisible(rule.visible);
    w->setEnabled(rule.enabled);
  }
}

bool CPradexDlg::CanRequestLog() const { return zentrel::CanRequestLog(Facts()); }

QString CPradexDlg::LogRequestHint() const { return UiText(zentrel::LogRequestHint(Facts())); }

void CPradexDlg::UpdateActionsMenu() {
  const MainWindowFacts facts = Facts();
  const bool commandItem = ActionItemState(kActSendCommand, facts).present;
  if (commandItem != commandItemPresent_) {
    if (commandItem)
      actionsMenu_->addAction(actionItems_[kActSendCommand]);
    else
      actionsMenu_->removeAction(actionItems_[kActSendCommand]);
    commandItemPresent_ = commandItem;
  }
  for (int i = kActReadData; i < kActionSlots; ++i) {
    const MenuItemState state = ActionItemState(i, facts);
    actionItems_[i]->setEnabled(state.enabled);
    actionItems_[i]->setToolTip(UiText(state.tooltip));
  }
}

void CPradexDlg::ShowCommandControls() {
  for (int id : kCommandControls) Item(id)->setVisible(commandMode_);
  tab_->ShowPage(kPageAll, commandMode_);
  UpdatePortReason();
}

void CPradexDlg::UpdatePortReason() {
  QString reason;
  if (sensor_->State() == kStateWaitLink && sensor_->LastConnectError() != 0) {
    std::string path;
    uint32_t baud = 0;
    CSerialConnection::ParseTarget(AppSettings().connectionTarget, path, baud);
    reason = PortReasonText(path, sensor_->LastConnectError());
  } else if (sensor_->State() == kStateWaitLink && !sensor_->LastServerError().empty()) {
    reason = QStringLiteral("configuration server not reached: %1")
                 .arg(QString::fromLocal8Bit(sensor_->LastServerError().c_str()));
  }
  QWidget* status = Item(kIdStatus);
  if (status->toolTip() != reason) status->setToolTip(reason);
  SetText(kIdPortReason, reason);
  Item(kIdPortReason)->setToolTip(reason);
  // The command-entry row takes the same place; the tooltip still tells.
  Item(kIdPortReason)->setVisible(!reason.isEmpty() && !commandMode_);
}

void CPradexDlg::ShowPagesForSensorType(int type) {
  const PageChoice choice = PagesForSensorType(type);
  for (MainPage page : choice.shown) tab_->ShowPage(page, true);
  tab_->SelectPage(choice.selected);
  for (MainPage page : choice.hidden) tab_->ShowPage(page, false);
}

bool CPradexDlg::OnKey(uint32_t code) {
  const Qt::KeyboardModifiers held = KeyModifiersHeld();
  const KeyOutcome outcome = MainWindowKey(code, held & Qt::ControlModifier, held & Qt::ShiftModifier);
  if (outcome.toggleCommandMode) {
    commandMode_ = !commandMode_;
    ShowCommandControls();
    UpdateActionsMenu();
    UpdateButtons();
  }
  return outcome.consumed;
}

// ---- values ---------------------------------------------------------------------------------

void CPradexDlg::TransferValues() {
  ISensorBackend& s = *sensor_;
  for (const ValueDisplay& d : ValueDisplaysFor(AppSettings().sensorType)) SetText(d.id, ValueText(s, d.value));
  QWidget* level = Item(kIdLevel);
  QPalette pal = level->palette();
  QColor bg = LevelBackground();
  if (pal.color(QPalette::Base) != bg) {
    pal.setColor(QPalette::Base, bg);
    pal.setColor(QPalette::Window, bg);
    level->setPalette(pal);
  }
}

void CPradexDlg::ClearReadings() {
  // The state machine's reset at a new link keeps each value's text, and the displays show the
  // text whether or not it is valid: without this the last sensor's readings would stand beside
  // the next sensor's ID, and through a whole search for it.
  for (const TRef<CZentrelValue>& v : sensor_->Params().values) {
    if (!v) continue;
    v->Reset();
    v->text.clear();
  }
  TransferValues();
  tab_->BroadcastUpdate(kNoticeValues);
}

QColor CPradexDlg::LevelBackground() const {
  return LevelHighlighted(sensor_->PollPeriod(), sensor_->PollChanged()) ? kLightRed : kWhite;
}

// ---- connect, find, disconnect --------------------------------------------------------------

bool CPradexDlg::TakeSensorEntries() {
  Settings& settings = AppSettings();
  const SensorEntries entries = CheckSensorEntries(EntryText(kIdSensorId), EntryText(kIdSensorPassword));
  if (entries.hint) {
    SetStatus(UiText(entries.hint));
    return false;
  }
  settings.sensorId = entries.id;
  if (PagesChangeWithType(settings.sensorType, entries.type)) ShowPagesForSensorType(entries.type);
  settings.sensorType = entries.type;
  sensor_->Params().password = entries.password;
  settings.sensorPassword = static_cast<int32_t>(entries.password);
  return true;
}

void CPradexDlg::OnConnect() {
  if (sensor_->State() != kStateIdle) return;
  Settings& settings = AppSettings();
  if (usbMode_) {
    settings.mode = kModeSerial;
    settings.connectionTarget = trackerPort_;
  } else {
    TrackerEntries entries = CheckTrackerEntries(EntryText(kIdTrackerId), EntryText(kIdTrackerPassword));
    if (entries.hint) {
      SetStatus(UiText(entries.hint));
      return;
    }
    settings.mode = kModeServer;
    settings.connectionTarget = ConfigServerAddress(settings);
    settings.trackerId = static_cast<int32_t>(entries.id);
    settings.trackerPassword = std::move(entries.password);
  }
  if (!TakeSensorEntries()) return;
  ClearReadings();
  sensor_->SetTarget(settings.connectionTarget);
  sensor_->Start();
  UpdateActionsMenu();
  UpdateButtons();
}

void CPradexDlg::OnFindSensor() {
  if (sensor_->State() != kStateSensorNotFound) return;
  if (!TakeSensorEntries()) return;
  ClearReadings();
  sensor_->RetryScan();
  UpdateActionsMenu();
  UpdateButtons();
}

void CPradexDlg::OnDisconnect() {
  int s = sensor_->State();
  if (s == kStateIdle) return;
  if (const char* question = DisconnectQuestion(s); question && !UserPrompts().Ask(this, UiText(question))) return;
  sensor_->Stop();
  UpdateActionsMenu();
  UpdateButtons();
}

// ---- actions menu ---------------------------------------------------------------------------

void CPradexDlg::OnActionsMenu(int item) {
  if (!ActionAllowed(item, Facts())) return;
  switch (item) {
    case kActReadData:
      sensor_->SendParameterCommand(CmdGetData, false);
      break;
    case kActStartPolling:
      sensor_->StartPolling();
      break;
    case kActCalibrationMode:
      sensor_->SendParameterCommand(CmdGetLog, false);
      break;
    case kActCheckPassword:
      sensor_->SendParameterCommand(CmdCheckPassword, false);
      break;
    case kActChangePassword: {
      CPwdDlg dlg(sensor_.get(), this);
      if (UserPrompts().RunDialog(dlg) != QDialog::Accepted) return;
      break;
    }
    case kActRequestLog: {
      CLogReqDlg dlg(sensor_.get(), this);
      if (UserPrompts().RunDialog(dlg) != QDialog::Accepted) return;
      break;
    }
    case kActSaveLog:
      SaveLog(false);
      break;
    case kActSaveRawLog:
      SaveLog(true);
      break;
    case kActSendCommand: {
      CSetupDlg dlg(sensor_.get(), this);
      if (UserPrompts().RunDialog(dlg) != QDialog::Accepted) return;
      break;
    }
    case kActViewLog:
      OnViewLog();
      break;
    case kActOpenLog:
      OnOpenLog();
      break;
    default:
      return;
  }
  if (!ActionRefreshesWindow(item)) return;
  UpdateActionsMenu();
  UpdateButtons();
}

CLogWindow* CPradexDlg::LastLogWindow() const { return lastLogWindow_.data(); }

void CPradexDlg::TrackLogWindow(CLogWindow* window) {
  if (!window) return;
  lastLogWindow_ = window;
}

CLogWindow* CPradexDlg::OnViewLog() {
  SensorParameters& p = sensor_->Params();
  if (p.logValidity != kLogPartly && p.logValidity != kLogValid) return nullptr;
  // The window keeps a copy: the next download replaces the sensor's log.
  LogViewData data;
  data.log = p.log;
  data.validity = p.logValidity;
  data.raw = sensor_->TrackerLog();
  data.stationId = static_cast<uint32_t>(sensor_->StationId());
  data.sensorId = AppSettings().sensorId;
  auto* window = new CLogWindow(std::move(data), this);
  window->show();
  TrackLogWindow(window);
  return window;
}

CLogWindow* CPradexDlg::OnOpenLog() {
  CLogWindow* window = OpenLogFromDisk(this);
  TrackLogWindow(window);
  return window;
}

void CPradexDlg::SaveLog(bool raw) {
  const SensorParameters& p = sensor_->Params();
  std::string name = ProposedLogFileName(p.log, static_cast<uint32_t>(sensor_->StationId()), AppSettings().sensorId, raw);
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty()) folder = QDir::homePath();
  QString path = UserPrompts().AskSaveFileName(this, folder, QString::fromUtf8(name.c_str()));
  if (path.isEmpty()) return;
  // A file that cannot be written is reported: the user must not leave thinking it was saved.
  std::string local = QFile::encodeName(path).toStdString();
  const int result = raw ? sensor_->SaveRawLog(local) : sensor_->SaveLogEntries(local);
  if (result != 1) {
    UserPrompts().Inform(this, UiText(SaveFailedMessage(ToUtf8(QDir::toNativeSeparators(path)))));
  }
}

// ---- notices --------------------------------------------------------------------------------

void CPradexDlg::OnUpdateNotify(uint32_t bits) {
  if (destroyed_) return;
  if (sensor_->TakeSettingsSaveFailure()) {
    const QString path = QString::fromLocal8Bit(SettingsFilePath(AppSettings().programFolder).c_str());
    UserPrompts().Inform(this, UiText(SettingsSaveFailedMessage(ToUtf8(QDir::toNativeSeparators(path)))));
  }
  const NoticeRefresh refresh = MainWindowRefresh(bits);
  if (refresh.statusText) SetStatus(FromCp1251(sensor_->StatusText()));
  if (refresh.commandText) SetText(kIdLastCommand, FromCp1251(sensor_->CommandText()));
  if (refresh.answerText) SetText(kIdLastAnswer, FromCp1251(sensor_->AnswerText()));
  if (refresh.values) {
    TransferValues();
    Item(kIdLevel)->update();
  }
  if (refresh.menusAndButtons) {
    UpdateActionsMenu();
    UpdateButtons();
    UpdatePortReason();
  }
  tab_->BroadcastUpdate(refresh.pageBits);
  if (refresh.commandResult) ShowResult();
  if (refresh.passwordField) {
    const std::string text = SensorPasswordText(sensor_->Params().newPassword);
    SetText(kIdSensorPassword, UiText(text));
    AppSettings().sensorPassword = static_cast<int32_t>(DigitsToNumber(text));
  }
  if (refresh.logResult) ShowLogResult();
}

void CPradexDlg::ShowResult() {
  const ResultMessage message = CommandResultMessage(sensor_->ResultKind(), sensor_->ResultCode());
  if (!message.reported) return;
  sensor_->ClearResultCode();
  if (!message.text.empty()) UserPrompts().Inform(this, UiText(message.text));
}

void CPradexDlg::ShowLogResult() {
  const SensorParameters& p = sensor_->Params();
  const QString text = UiText(LogResultMessage(p.logValidity, p.log.blocks, p.log.entries.size()));
  if (text.isEmpty()) return;
  if (LogResultOffersView(p.logValidity)) {
    QPointer<CPradexDlg> self(this);
    UserPrompts().InformWithAction(this, text, UiText(kViewLogButton), [self] {
      if (self) self->OnViewLog();
    });
    return;
  }
  UserPrompts().Inform(this, text);
}

// ---- timer and closing ----------------------------------------------------------------------

void CPradexDlg::OnTimer() {
  if (destroyed_) return;
  TransferValues();
  timer_.start(kTimerPeriodMs);
  if (FollowsTrackerPort(sensor_->State()) && RefreshTrackerPort()) UpdateConnectionChoice();
  UpdateActionsMenu();
  UpdateButtons();
  UpdatePortReason();
}

void CPradexDlg::accept() {}

void CPradexDlg::keyPressEvent(QKeyEvent* event) {
  // Enter (OK) does nothing anywhere in the window, whatever has the focus; QDialog would look
  // for a default button among all our children, pages included.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  CResizableDialog::keyPressEvent(event);
}

void CPradexDlg::reject() {
  if (const char* question = CloseQuestion(sensor_->State()); question && !UserPrompts().Ask(this, UiText(question)))
    return;
  CloseDialog();
}

void CPradexDlg::closeEvent(QCloseEvent* event) {
  if (destroyed_) {
    event->accept();
    return;
  }
  event->ignore();
  reject();
}

void CPradexDlg::CloseDialog() {
  OnDestroy();
  QDialog::done(QDialog::Rejected);
}

void CPradexDlg::OnDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  timer_.stop();
  sensor_->Shutdown();
  OnDestroyResizable();
}

}  // namespace zentrel
