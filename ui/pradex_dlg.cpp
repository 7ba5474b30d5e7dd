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
#include "ui/help_guide.h"
#include "ui/list_pages.h"
#include "ui/log_window.h"
#include "ui/pradex_app.h"
#include "ui/param_pages.h"
#include "ui/small_dialogs.h"
#include "ui/user_prompts.h"

namespace zentrel {

namespace {

// Value indexes shown in the main window.
constexpr uint32_t kValUT = 0;
constexpr uint32_t kValUL = 1;
constexpr uint32_t kValUS = 5;
constexpr uint32_t kValUN = 10;
constexpr uint32_t kValVB = 11;
constexpr uint32_t kValVV = 140;
constexpr uint32_t kValVD = 141;

constexpr int kTimerPeriodMs = 1000;
const QColor kLightRed(255, 96, 96);
const QColor kWhite(255, 255, 255);

// Labels are as tall as a line of the smallest font and centred on the control they name; every
// text has room at the smallest window size, where the fonts shrink less than the frames.
const CtlTemplate kMainControls[] = {
    {kIdLogo, CtlKind::Custom, "", 7, 7, 82, 73},
    {kStaticId, CtlKind::Label, "Соединение", 95, 6, 52, 10},
    {kIdConnectionChoice, CtlKind::FramedLabel, "WEB", 149, 5, 64, 12},
    {kIdConnectionMenu, CtlKind::MenuButton, "Изменить", 216, 4, 65, 14},
    {kStaticId, CtlKind::Label, "ID трекера", 95, 20, 52, 10},
    {kIdTrackerId, CtlKind::Edit, "", 149, 19, 48, 12},
    {kStaticId, CtlKind::Label, "Пароль", 199, 20, 33, 10},
    {kIdTrackerPassword, CtlKind::EditPassword, "", 234, 19, 47, 12},
    {kStaticId, CtlKind::Label, "ID датчика", 95, 34, 52, 10},
    {kIdSensorId, CtlKind::Edit, "", 149, 33, 48, 12},
    {kStaticId, CtlKind::Label, "Пароль", 199, 34, 33, 10},
    {kIdSensorPassword, CtlKind::EditPassword, "", 234, 33, 47, 12},
    {kStaticId, CtlKind::Label, "Тип датчика", 284, 8, 56, 10},
    {kIdSensorType, CtlKind::Label, "", 342, 8, 58, 10},
    {kStaticId, CtlKind::Label, "Версия ПО", 284, 19, 56, 10},
    {kIdFirmware, CtlKind::Label, "", 342, 19, 58, 10},
    {kStaticId, CtlKind::Label, "Значение", 284, 30, 56, 10},
    {kIdValue, CtlKind::Label, "", 342, 30, 58, 10},
    {kStaticId, CtlKind::Label, "Уровень", 284, 47, 56, 10},
    {kIdLevel, CtlKind::EditReadOnlyCentre, "", 342, 42, 58, 20},
    {kStaticId, CtlKind::Label, "Температура", 284, 65, 56, 10},
    {kIdTemperature, CtlKind::Label, "", 342, 65, 58, 10},
    {kStaticId, CtlKind::Label, "Напряжение", 284, 76, 56, 10},
    {kIdVoltage, CtlKind::Label, "", 342, 76, 58, 10},
    {kIdLastCommandLabel, CtlKind::Label, "Последняя команда", 7, 88, 85, 10},
    {kIdLastCommand, CtlKind::Edit, "", 94, 87, 107, 12},
    {kIdAnswerLabel, CtlKind::Label, "ответ", 204, 88, 26, 10},
    {kIdLastAnswer, CtlKind::Edit, "", 231, 87, 169, 12},
    {kIdStatus, CtlKind::StatusLine, "Состояние связи", 95, 47, 188, 22},
    {kIdConnect, CtlKind::PushButton, "Подключиться к датчику", 95, 71, 110, 14},
    {kIdTab, CtlKind::Custom, "", 7, 102, 393, 150},
    {kIdDisconnect, CtlKind::PushButton, "Отключиться от датчика", 95, 71, 110, 14},
    {kIdFindSensor, CtlKind::PushButton, "Найти датчик", 207, 71, 76, 14},
    {kIdActionsMenu, CtlKind::MenuButton, "Доп. действия", 207, 71, 76, 14},
    {kIdPortReason, CtlKind::Label, "", 95, 87, 305, 12},
};
const DialogTemplate kMainTemplate{135, "Morvane : Утилита настройки датчиков Зентрель BLE", 407, 259, 8, true, false,
                                   kMainControls};

// The status line and the tab control follow the window's right and bottom edges; the level
// display uses the font 2.25 times as high.
const uint32_t kMainLayout[] = {0x00E003EA, 0x00A003E9, 0x000204DB, 0};

QString FromCp1251(const std::string& text) {
  std::u16string w = Cp1251ToUtf16(text);
  return QString::fromUtf16(w.data(), static_cast<qsizetype>(w.size()));
}

std::string ToCp1251(const QString& text) { return Utf8ToCp1251(text.toUtf8().toStdString()); }

// "A number": not empty, decimal digits only.
bool IsNumber(const QString& text) { return !text.isEmpty() && DigitCount(text) >= 0; }
bool IsNumberOrEmpty(const QString& text) { return DigitCount(text) >= 0; }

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
  tab_->AddPage(mainPage_, 229);
  tab_->AddPage(tarPage_, 231);
  tab_->AddPage(duPage_, 233);
  tab_->AddPage(rawPage_, 230);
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
  if (item < 1 || item > 9) return nullptr;
  if (item == 9 && !commandItemPresent_) return nullptr;
  return actionItems_[item];
}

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
  usbMode_ = AppSettings().mode == kModeSerial && !trackerPort_.empty();
  UpdateConnectionChoice();

  auto* actButton = ItemAs<QPushButton>(kIdActionsMenu);
  actionsMenu_ = new QMenu(actButton);
  const char* texts[10] = {nullptr,
                           "Прочитать показания",
                           "Включить обновление показаний",
                           "Включить режим тарировки",
                           "Проверить пароль датчика",
                           "Изменить пароль датчика...",
                           "Прочитать лог датчика...",
                           "Сохранить данные лога в файл...",
                           "Сохранить сырые данные лога в файл...",
                           "Послать команду..."};
  for (int i = 1; i <= 9; ++i) {
    // Item 9 exists only while command-entry mode is on; it is appended and removed then.
    actionItems_[i] = new QAction(QString::fromUtf8(texts[i]), actionsMenu_);
    connect(actionItems_[i], &QAction::triggered, this, [this, i] { OnActionsMenu(i); });
    if (i == 9) continue;
    actionsMenu_->addAction(actionItems_[i]);
    if (i == 2 || i == 3 || i == 5) actionsMenu_->addSeparator();
  }
  viewLogItem_ = actionsMenu_->addAction(QStringLiteral("Просмотреть лог..."));
  openLogItem_ = actionsMenu_->addAction(QStringLiteral("Открыть лог..."));
  connect(viewLogItem_, &QAction::triggered, this, [this] { OnViewLog(); });
  connect(openLogItem_, &QAction::triggered, this, [this] { OnOpenLog(); });
  // The actions menu is only there while a sensor is linked; a saved log can be opened at any
  // time with Ctrl+O as well.
  openLogItem_->setShortcut(QKeySequence::Open);
  openLogItem_->setShortcutContext(Qt::WindowShortcut);
  addAction(openLogItem_);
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
  SetStatus(QStringLiteral("Ожидается ввод параметров связи..."));
  const Settings& s = AppSettings();
  SetText(kIdTrackerId, QString::number(static_cast<uint32_t>(s.trackerId)));
  SetText(kIdTrackerPassword, FromCp1251(s.trackerPassword));
  SetText(kIdSensorId, FromCp1251(s.sensorId));
  SetText(kIdSensorPassword, s.sensorPassword == 0 ? QString() : QString::number(static_cast<uint32_t>(s.sensorPassword)));
  SetText(kIdLastCommand, QString());
  SetText(kIdLastAnswer, QString());
  connect(ItemAs<QLineEdit>(kIdSensorPassword), &QLineEdit::textChanged, this,
          [](const QString& text) { AppSettings().sensorPassword = static_cast<int32_t>(DigitsToNumber(text)); });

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
  QString portText = trackerPort_.empty() ? QStringLiteral("USB") : QString::fromStdString(trackerPort_);
  connItems_[1]->setChecked(!usbMode_);
  connItems_[2]->setText(portText);
  connItems_[2]->setEnabled(!trackerPort_.empty());
  connItems_[2]->setChecked(usbMode_);
  SetText(kIdConnectionChoice, usbMode_ ? portText : QStringLiteral("WEB"));
}

bool CPradexDlg::RefreshTrackerPort() {
  std::string port = finder_();
  bool changed = port != trackerPort_;
  trackerPort_ = std::move(port);
  return changed;
}

void CPradexDlg::OnConnectionMenu(int item) {
  if (sensor_->State() != kStateIdle) return;
  if (item != 1 && item != 2) return;
  usbMode_ = item == 2;
  UpdateConnectionChoice();
}

// ---- buttons and menus ----------------------------------------------------------------------

void CPradexDlg::UpdateButtons() {
  const int s = sensor_->State();
  const bool idle = s == kStateIdle;
  const bool linked = s >= kStateEnableNotifications && s <= kStateSendSensorCommand;
  Item(kIdConnectionMenu)->setEnabled(idle);
  Item(kIdConnect)->setVisible(idle);
  Item(kIdConnect)->setEnabled(idle);
  Item(kIdDisconnect)->setVisible(!idle);
  Item(kIdDisconnect)->setEnabled(!idle);
  Item(kIdFindSensor)->setVisible(!linked);
  Item(kIdFindSensor)->setEnabled(s == kStateSensorNotFound);
  Item(kIdActionsMenu)->setVisible(linked);
  Item(kIdActionsMenu)->setEnabled(s == kStateReady);
}

bool CPradexDlg::CanRequestLog() const {
  const int kind = sensor_->TrackerKind();
  return sensor_->State() == kStateReady && AppSettings().sensorType == kSensorFuel && (kind == 3 || kind == 4) &&
         sensor_->SoftwareVersion() >= 96;
}

QString CPradexDlg::LogRequestHint() const {
  // Only the reasons the technician cannot change by waiting: the sensor and the tracker.
  if (sensor_->State() != kStateReady) return QString();
  if (AppSettings().sensorType != kSensorFuel) return QStringLiteral("Лог хранится только в датчике уровня топлива");
  const int kind = sensor_->TrackerKind();
  if (kind != 3 && kind != 4) return QStringLiteral("Лог датчика читается только через трекер Kyrrel-4");
  if (sensor_->SoftwareVersion() < 96)
    return QStringLiteral("ПО трекера версии %1: для чтения лога датчика нужна версия 96 или выше")
        .arg(sensor_->SoftwareVersion());
  return QString();
}

void CPradexDlg::UpdateActionsMenu() {
  if (commandMode_ != commandItemPresent_) {
    if (commandMode_)
      actionsMenu_->addAction(actionItems_[9]);
    else
      actionsMenu_->removeAction(actionItems_[9]);
    commandItemPresent_ = commandMode_;
  }
  const int s = sensor_->State();
  const bool ready = s == kStateReady;
  const bool fuel = AppSettings().sensorType == kSensorFuel;
  const uint32_t validity = sensor_->Params().logValidity;
  actionItems_[1]->setEnabled(ready && fuel);
  actionItems_[2]->setEnabled((s == kStateReadSettings || ready) && sensor_->PollPeriod() == 0 && fuel);
  actionItems_[3]->setEnabled(ready && fuel);
  actionItems_[4]->setEnabled(ready);
  actionItems_[5]->setEnabled(ready);
  actionItems_[6]->setEnabled(CanRequestLog());
  actionItems_[6]->setToolTip(LogRequestHint());
  actionItems_[7]->setEnabled(validity == kLogPartly || validity == kLogValid);
  actionItems_[8]->setEnabled(validity > 0);
  actionItems_[9]->setEnabled(ready);
  viewLogItem_->setEnabled(validity == kLogPartly || validity == kLogValid);
  openLogItem_->setEnabled(true);
}

void CPradexDlg::ShowCommandControls() {
  for (int id : {kIdLastCommandLabel, kIdLastCommand, kIdAnswerLabel, kIdLastAnswer}) Item(id)->setVisible(commandMode_);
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
  if (type == kSensorTilt) {
    tab_->ShowPage(kPageTilt, true);
    tab_->SelectPage(kPageTilt);
    tab_->ShowPage(kPageFuel, false);
    tab_->ShowPage(kPageTable, false);
  } else {
    tab_->ShowPage(kPageFuel, true);
    tab_->ShowPage(kPageTable, true);
    tab_->SelectPage(kPageFuel);
    tab_->ShowPage(kPageTilt, false);
  }
}

bool CPradexDlg::OnKey(uint32_t code) {
  if (code != 0x10075) return false;  // F6 pressed
  Qt::KeyboardModifiers held = KeyModifiersHeld();
  if ((held & Qt::ControlModifier) && (held & Qt::ShiftModifier)) {
    commandMode_ = !commandMode_;
    ShowCommandControls();
    UpdateActionsMenu();
    UpdateButtons();
  }
  return true;
}

// ---- values ---------------------------------------------------------------------------------

void CPradexDlg::TransferValues() {
  ISensorBackend& s = *sensor_;
  SetText(kIdSensorType, ValueText(s, kValVD));
  SetText(kIdFirmware, ValueText(s, kValVV));
  SetText(kIdValue, ValueText(s, AppSettings().sensorType == kSensorTilt ? kValUN : kValUS));
  SetText(kIdLevel, ValueText(s, kValUL));
  SetText(kIdTemperature, ValueText(s, kValUT));
  SetText(kIdVoltage, ValueText(s, kValVB));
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
  return sensor_->PollPeriod() != 0 && sensor_->PollChanged() ? kLightRed : kWhite;
}

// ---- connect, find, disconnect --------------------------------------------------------------

bool CPradexDlg::TakeSensorEntries() {
  Settings& settings = AppSettings();
  QString id = ItemAs<QLineEdit>(kIdSensorId)->text();
  QString password = ItemAs<QLineEdit>(kIdSensorPassword)->text();
  int type = SensorTypeFromId(id.toStdString());
  if (type == kSensorUnknown) {
    SetStatus(QStringLiteral("Ожидается ввод ID датчика..."));
    return false;
  }
  if (!IsNumberOrEmpty(password)) {
    SetStatus(QStringLiteral("Ожидается ввод пароля датчика..."));
    return false;
  }
  settings.sensorId = ToCp1251(id);
  if ((type == kSensorTilt) != (settings.sensorType == kSensorTilt)) ShowPagesForSensorType(type);
  settings.sensorType = type;
  uint32_t n = DigitsToNumber(password);
  sensor_->Params().password = n;
  settings.sensorPassword = static_cast<int32_t>(n);
  return true;
}

void CPradexDlg::OnConnect() {
  if (sensor_->State() != kStateIdle) return;
  Settings& settings = AppSettings();
  if (usbMode_) {
    settings.mode = kModeSerial;
    settings.connectionTarget = trackerPort_;
  } else {
    QString idText = ItemAs<QLineEdit>(kIdTrackerId)->text();
    QString password = ItemAs<QLineEdit>(kIdTrackerPassword)->text();
    uint32_t id = IsNumber(idText) ? DigitsToNumber(idText) : 0;
    if (id == 0) {
      SetStatus(QStringLiteral("Ожидается ввод ID трекера..."));
      return;
    }
    if (password.size() < 4 || password.size() > 8) {
      SetStatus(QStringLiteral("Ожидается ввод пароля трекера..."));
      return;
    }
    // The settings file would refuse it, and with it every other change of the next save.
    if (!StorableSettingText(ToCp1251(password))) {
      SetStatus(QStringLiteral("Пароль трекера не должен содержать запятых, управляющих символов и пробелов по краям"));
      return;
    }
    settings.mode = kModeServer;
    settings.connectionTarget = ConfigServerAddress(settings);
    settings.trackerId = static_cast<int32_t>(id);
    settings.trackerPassword = ToCp1251(password);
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
  if (s >= kStateConnectBle && s <= kStateReadSensorLog &&
      !UserPrompts().Ask(this, QStringLiteral("Разорвать соединение с датчиком?")))
    return;
  sensor_->Stop();
  UpdateActionsMenu();
  UpdateButtons();
}

// ---- actions menu ---------------------------------------------------------------------------

void CPradexDlg::OnActionsMenu(int item) {
  const int s = sensor_->State();
  const bool ready = s == kStateReady;
  switch (item) {
    case 1:
      if (ready) sensor_->SendParameterCommand(CmdGetData, false);
      break;
    case 2:
      if ((s == kStateReadSettings || ready) && sensor_->PollPeriod() == 0 && AppSettings().sensorType == kSensorFuel)
        sensor_->StartPolling();
      break;
    case 3:
      if (ready) sensor_->SendParameterCommand(CmdGetLog, false);
      break;
    case 4:
      if (ready) sensor_->SendParameterCommand(CmdCheckPassword, false);
      break;
    case 5:
      if (ready) {
        CPwdDlg dlg(sensor_.get(), this);
        if (UserPrompts().RunDialog(dlg) != QDialog::Accepted) return;
      }
      break;
    case 6:
      if (CanRequestLog()) {
        CLogReqDlg dlg(sensor_.get(), this);
        if (UserPrompts().RunDialog(dlg) != QDialog::Accepted) return;
      }
      break;
    case 7: {
      uint32_t v = sensor_->Params().logValidity;
      if (v == kLogPartly || v == kLogValid) SaveLog(false);
      return;
    }
    case 8:
      if (sensor_->Params().logValidity > 0) SaveLog(true);
      return;
    case 9:
      if (commandMode_ && ready) {
        CSetupDlg dlg(sensor_.get(), this);
        if (UserPrompts().RunDialog(dlg) != QDialog::Accepted) return;
      }
      break;
    default:
      return;
  }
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
    UserPrompts().Inform(this, QStringLiteral("Не удалось сохранить файл %1!").arg(QDir::toNativeSeparators(path)));
  }
}

// ---- notices --------------------------------------------------------------------------------

void CPradexDlg::OnUpdateNotify(uint32_t bits) {
  if (destroyed_) return;
  if (sensor_->TakeSettingsSaveFailure()) {
    const QString path = QString::fromLocal8Bit(SettingsFilePath(AppSettings().programFolder).c_str());
    UserPrompts().Inform(this, QStringLiteral("Не удалось сохранить настройки в файл %1!").arg(QDir::toNativeSeparators(path)));
  }
  if (bits & kNoticeStatus) SetStatus(FromCp1251(sensor_->StatusText()));
  if (bits & kNoticeCommand) SetText(kIdLastCommand, FromCp1251(sensor_->CommandText()));
  if (bits & kNoticeAnswer) SetText(kIdLastAnswer, FromCp1251(sensor_->AnswerText()));
  if (bits & kNoticeValues) {
    TransferValues();
    Item(kIdLevel)->update();
  }
  if (bits & kNoticeStatus) {
    UpdateActionsMenu();
    UpdateButtons();
    UpdatePortReason();
  }
  tab_->BroadcastUpdate(bits);
  if (bits & kNoticeResult) ShowResult();
  if (bits & kNoticePassword) {
    uint32_t n = sensor_->Params().newPassword;
    QString text = n == 0 ? QString() : QString::number(n);
    SetText(kIdSensorPassword, text);
    AppSettings().sensorPassword = static_cast<int32_t>(DigitsToNumber(text));
  }
  if (bits & kNoticeLog) ShowLogResult();
}

void CPradexDlg::ShowResult() {
  const int kind = sensor_->ResultKind();
  QString text;
  switch (kind) {
    case CmdCheckPassword:
    case CmdChangePassword:
    case CmdGetTable:
    case CmdSetMode:
    case CmdSetCalibration:
    case CmdSetEmpty:
    case CmdSetFull:
    case CmdSF:
    case CmdSetTimes:
    // A refused horizon set-up is a refused parameter change like the others.
    case CmdSetHorizon:
      break;
    default:
      return;
  }
  const int code = sensor_->ResultCode();
  sensor_->ClearResultCode();
  if (kind == CmdCheckPassword) {
    if (code == 0) text = QStringLiteral("Проверка пароля прошла успешно!");
    if (code > 0) text = QStringLiteral("Проверка пароля НЕ прошла!");
  } else if (kind == CmdChangePassword) {
    if (code == 0) text = QStringLiteral("Пароль изменен!");
    if (code > 0) text = QStringLiteral("Пароль НЕ изменен!");
  } else if (code > 0) {
    text = QStringLiteral("Команда изменения параметров НЕ выполнена!");
  }
  if (!text.isEmpty()) UserPrompts().Inform(this, text);
}

void CPradexDlg::ShowLogResult() {
  const SensorParameters& p = sensor_->Params();
  QString text;
  switch (p.logValidity) {
    case kLogNone:
    case kLogUnusable:
      text = QStringLiteral("Принят недействительный файл лога!");
      break;
    case kLogRefused:
      text = QStringLiteral("При запросе лога был указан недействительный пароль!\rПринят недействительный файл лога!");
      break;
    case kLogPartly:
      text = QStringLiteral("Принят не полностью корректный файл лога!\r\nПринято: блоков (часов) - %1, действительных значений - %2.")
                 .arg(p.log.blocks)
                 .arg(p.log.entries.size());
      break;
    case kLogValid:
      text = QStringLiteral("Файл лога успешно принят!\r\nПринято: блоков (часов) - %1, значений - %2.")
                 .arg(p.log.blocks)
                 .arg(p.log.entries.size());
      break;
    default:
      return;
  }
  if (p.logValidity == kLogPartly || p.logValidity == kLogValid) {
    QPointer<CPradexDlg> self(this);
    UserPrompts().InformWithAction(this, text, QStringLiteral("Просмотреть лог..."), [self] {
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
  if (sensor_->State() == kStateIdle && RefreshTrackerPort()) UpdateConnectionChoice();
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
  if (sensor_->State() != kStateIdle && !UserPrompts().Ask(this, QStringLiteral("Завершить работу?"))) return;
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
