#include "ui/qt/main_dialog.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>

#include "connections/port_discovery.h"
#include "sensor_control/sensor_notice.h"
#include "sensor_control/settings.h"
#include "tank/sensor_table.h"
#include "ui/behaviour/main_window_rules.h"
#include "ui/behaviour/notice_rules.h"
#include "ui/behaviour/window_keys.h"
#include "ui/behaviour/window_title.h"
#include "ui/qt/guide.h"
#include "ui/qt/history_window.h"
#include "ui/qt/list_pages.h"
#include "ui/qt/log_window.h"
#include "ui/qt/tank_window.h"
#include "ui/qt/app.h"
#include "ui/qt/param_pages.h"
#include "ui/qt/small_dialogs.h"
#include "ui/qt/prompts.h"

namespace zentrel {

namespace {

constexpr int kTimerPeriodMs = 1000;
const QColor kLightRed(255, 96, 96);
const QColor kWhite(255, 255, 255);

}  // namespace

uint32_t CPradexDlg::NoticeMessage() { return SensorNoticeMessage(); }

void CPradexDlg::NoticeTarget::OnMessage(uint32_t msg, uintptr_t wParam, intptr_t) {
  if (msg == NoticeMessage()) owner_->OnUpdateNotify(static_cast<uint32_t>(wParam));
}

CPradexDlg::CPradexDlg(std::unique_ptr<ISensorBackend> sensor, PortFinder finder, QWidget* parent)
    : CResizableDialog(kMainLayout, kMainTemplate, parent),
      sensor_(std::move(sensor)),
      controller_(*sensor_, AppSettings(), *this, finder ? std::move(finder) : PortFinder([] { return FirstTrackerPort(); })),
      logo_(new CPNGButton(230)),
      tab_(new CResizableTabCtrl(this)) {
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
  // The tank window reads the backend, which goes before the window's children do.
  delete tankWindow_.data();
  OnDestroy();
  if (noticeWindow_) TMessageLoop::Current().DestroyEventWindow(noticeWindow_);
  // Pages that were never created have no parent to delete them.
  for (QWidget* page : {static_cast<QWidget*>(mainPage_), static_cast<QWidget*>(duPage_),
                        static_cast<QWidget*>(rawPage_), static_cast<QWidget*>(tarPage_)})
    if (!page->parent()) delete page;
}

QAction* CPradexDlg::ActionItem(int item) const {
  if (item < kActReadData || item >= kActionSlots) return nullptr;
  if (item == kActSendCommand && !commandItemPresent_) return nullptr;
  return actionItems_[item];
}

QAction* CPradexDlg::ConnectionItem(int item) const { return item == 1 || item == 2 ? connItems_[item] : nullptr; }

bool CPradexDlg::OnInitDialog() {
  sensor_->Initialise();
  CResizableDialog::OnInitDialog();
  setWindowIcon(QIcon(IconResourcePath(233)));
  setWindowTitle(QString::fromUtf8(MainWindowTitle()));
  noticeWindow_ = TMessageLoop::Current().CreateEventWindow(&noticeTarget_);
  sensor_->SetOwner(noticeWindow_, NoticeMessage());
  tab_->CreatePages();

  auto* connButton = ItemAs<QPushButton>(kIdConnectionMenu);
  connMenu_ = new QMenu(connButton);
  connItems_[1] = connMenu_->addAction(QStringLiteral("WEB"));
  connItems_[2] = connMenu_->addAction(QStringLiteral("USB"));
  connMenu_->addSeparator();
  connItems_[kConnServerAddress] = connMenu_->addAction(UiText(kServerAddressItem));
  for (int i = 1; i <= kConnServerAddress; ++i) {
    connItems_[i]->setCheckable(i != kConnServerAddress);
    connect(connItems_[i], &QAction::triggered, this, [this, i] { OnConnectionMenu(i); });
  }
  connButton->setMenu(connMenu_);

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
  // The window's own shortcuts work anywhere in it, the menu's among them even while the menu
  // is not there.
  auto* guideItem = new QAction(this);
  connect(guideItem, &QAction::triggered, this, [this] { OpenGuide(this); });
  for (const WindowShortcut& shortcut : MainWindowShortcuts()) {
    QAction* item = shortcut.action == WindowKeyAction::OpenLog           ? actionItems_[kActOpenLog]
                    : shortcut.action == WindowKeyAction::OpenTankSession ? actionItems_[kActOpenTankSession]
                                                                          : guideItem;
    item->setShortcut(KeySequenceOf(shortcut.virtualKey, shortcut.ctrl));
    item->setShortcutContext(Qt::WindowShortcut);
    addAction(item);
  }
  // A greyed item says why in its tooltip.
  actionsMenu_->setToolTipsVisible(true);
  actButton->setMenu(actionsMenu_);

  controller_.Start();
  connect(ItemAs<QLineEdit>(kIdSensorPassword), &QLineEdit::textChanged, this,
          [this](const QString& text) { controller_.OnSensorPasswordEdited(ToUtf8(text)); });
  connect(ItemAs<QPushButton>(kIdConnect), &QPushButton::clicked, this, [this] { OnConnect(); });
  connect(ItemAs<QPushButton>(kIdDisconnect), &QPushButton::clicked, this, [this] { OnDisconnect(); });
  connect(ItemAs<QPushButton>(kIdFindSensor), &QPushButton::clicked, this, [this] { OnFindSensor(); });
  timer_.start(kTimerPeriodMs);
  return true;
}

// ---- the view the controller drives ---------------------------------------------------------

void CPradexDlg::SetText(int id, const std::string& text) {
  const QString shown = UiText(text);
  QWidget* w = Item(id);
  if (auto* label = qobject_cast<QLabel*>(w)) {
    if (label->text() != shown) label->setText(shown);
  } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    if (edit->text() != shown) edit->setText(shown);
  }
}

std::string CPradexDlg::Text(int id) const { return ToUtf8(ItemAs<QLineEdit>(id)->text()); }

void CPradexDlg::SetVisible(int id, bool visible) { Item(id)->setVisible(visible); }

void CPradexDlg::SetEnabled(int id, bool enabled) { Item(id)->setEnabled(enabled); }

void CPradexDlg::SetTooltip(int id, const std::string& text) {
  QWidget* w = Item(id);
  const QString tip = UiText(text);
  if (w->toolTip() != tip) w->setToolTip(tip);
}

void CPradexDlg::SetProgress(int id, int permille) {
  if (auto* bar = qobject_cast<QProgressBar*>(Item(id))) bar->setValue(permille);
}

void CPradexDlg::SetLevelHighlighted(bool highlighted) {
  QWidget* level = Item(kIdLevel);
  QPalette pal = level->palette();
  const QColor bg = highlighted ? kLightRed : kWhite;
  if (pal.color(QPalette::Base) == bg) return;
  pal.setColor(QPalette::Base, bg);
  pal.setColor(QPalette::Window, bg);
  level->setPalette(pal);
  level->update();
}

void CPradexDlg::ShowConnectionChoice(const ConnectionChoice& choice) {
  connItems_[1]->setChecked(choice.webChecked);
  connItems_[1]->setText(UiText(choice.webText));
  connItems_[2]->setText(UiText(choice.portText));
  connItems_[2]->setEnabled(choice.portEnabled);
  connItems_[2]->setChecked(choice.portChecked);
  SetText(kIdConnectionChoice, choice.label);
}

void CPradexDlg::ShowActionItem(int item, const MenuItemState& state) {
  if (item < kActReadData || item >= kActionSlots) return;
  if (item == kActSendCommand && state.present != commandItemPresent_) {
    if (state.present)
      actionsMenu_->addAction(actionItems_[kActSendCommand]);
    else
      actionsMenu_->removeAction(actionItems_[kActSendCommand]);
    commandItemPresent_ = state.present;
  }
  actionItems_[item]->setEnabled(state.enabled);
  actionItems_[item]->setToolTip(UiText(state.tooltip));
  if (!state.text.empty() && actionItems_[item]->text() != UiText(state.text)) actionItems_[item]->setText(UiText(state.text));
}

void CPradexDlg::ShowPage(MainPage page, bool shown) { tab_->ShowPage(page, shown); }

void CPradexDlg::SelectPage(MainPage page) { tab_->SelectPage(page); }

void CPradexDlg::UpdatePages(uint32_t bits) { tab_->BroadcastUpdate(bits); }

bool CPradexDlg::Ask(const std::string& question) { return UserPrompts().Ask(this, UiText(question)); }

void CPradexDlg::Inform(const std::string& text) { UserPrompts().Inform(this, UiText(text)); }

void CPradexDlg::InformWithAction(const std::string& text, const std::string& actionText,
                                  std::function<void()> action) {
  QPointer<CPradexDlg> self(this);
  UserPrompts().InformWithAction(this, UiText(text), UiText(actionText), [self, action = std::move(action)] {
    if (self) action();
  });
}

std::string CPradexDlg::AskSaveFileName(const std::string& proposedName, std::string& shownPath) {
  const QString path = UserPrompts().AskSaveFileName(this, DocumentsFolder(), UiText(proposedName));
  if (path.isEmpty()) return {};
  shownPath = ToUtf8(QDir::toNativeSeparators(path));
  return QFile::encodeName(path).toStdString();
}

bool CPradexDlg::RunSmallDialog(int item) {
  std::unique_ptr<QDialog> dlg;
  switch (item) {
    case kActChangePassword:
      dlg = std::make_unique<CPwdDlg>(sensor_.get(), this);
      break;
    case kActRequestLog:
      dlg = std::make_unique<CLogReqDlg>(sensor_.get(), this);
      break;
    case kActSendCommand:
      dlg = std::make_unique<CSetupDlg>(sensor_.get(), this);
      break;
    default:
      return false;
  }
  return UserPrompts().RunDialog(*dlg) == QDialog::Accepted;
}

std::optional<std::string> CPradexDlg::AskLine(const DialogTemplate& tpl, const std::string& question,
                                               const std::string& initial) {
  CLineQuestionDlg dlg(tpl, UiText(question), UiText(initial), this);
  if (UserPrompts().RunDialog(dlg) != QDialog::Accepted) return std::nullopt;
  return ToUtf8(dlg.Answer());
}

void CPradexDlg::ShowLogWindow() { OnViewLog(); }

void CPradexDlg::OpenLogFromDisk() { OnOpenLog(); }

void CPradexDlg::ShowTankWindow() { OnTankCalibration(); }

CTankWindow* CPradexDlg::TankWindow() const { return tankWindow_.data(); }

CTankWindow* CPradexDlg::StoredTankWindow() const { return storedTankWindow_.data(); }

CTankWindow* CPradexDlg::OnTankCalibration() {
  if (!tankWindow_) {
    TankWindowOptions options{AppSettings().sensorId, demoPour_, {}, {},
                              [this](bool on) { controller_.OnTankCalibrationMode(on); }};
    tankWindow_ = new CTankWindow(*sensor_, std::move(options), this);
  }
  tankWindow_->show();
  tankWindow_->raise();
  tankWindow_->activateWindow();
  return tankWindow_;
}

std::string CPradexDlg::AskTankSessionFileName(const std::string& folder, std::string& shownPath) {
  const QString start = folder.empty() ? DocumentsFolder() : QFile::decodeName(folder.c_str());
  const QString path = UserPrompts().AskOpenFileName(this, start, QStringLiteral("Тарировка (*.json)"));
  if (path.isEmpty()) return {};
  shownPath = ToUtf8(QDir::toNativeSeparators(path));
  return QFile::encodeName(path).toStdString();
}

// A window of its own: the live session's window may be open beside it.
void CPradexDlg::ShowStoredTankSession(StoredTankSession session) {
  auto* window = new CTankWindow(*sensor_, TankWindowOptions{AppSettings().sensorId, {}, {}, std::move(session), {}}, this);
  storedTankWindow_ = window;
  window->show();
  window->raise();
  window->activateWindow();
}

void CPradexDlg::ShowSettingsHistory(bool compareWithProfile) {
  CHistoryWindow window(sensor_.get(), this);
  historyWindow_ = &window;
  if (window.Start(compareWithProfile)) UserPrompts().RunDialog(window);
  historyWindow_ = nullptr;
}

void CPradexDlg::CloseWindow() { CloseDialog(); }

// ---- the window's own parts -----------------------------------------------------------------

QColor CPradexDlg::LevelBackground() const {
  return LevelHighlighted(sensor_->PollPeriod(), sensor_->PollChanged()) ? kLightRed : kWhite;
}

bool CPradexDlg::CanRequestLog() const { return zentrel::CanRequestLog(Facts()); }

QString CPradexDlg::LogRequestHint() const { return UiText(zentrel::LogRequestHint(Facts())); }

bool CPradexDlg::OnKey(uint32_t code) {
  const Qt::KeyboardModifiers held = KeyModifiersHeld();
  return controller_.OnKey(code, held & Qt::ControlModifier, held & Qt::ShiftModifier);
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
  data.sensorTable = tank::SensorOwnTable(p);
  auto* window = new CLogWindow(std::move(data), this);
  window->show();
  TrackLogWindow(window);
  return window;
}

CLogWindow* CPradexDlg::OnOpenLog() {
  CLogWindow* window = zentrel::OpenLogFromDisk(this);
  TrackLogWindow(window);
  return window;
}

void CPradexDlg::OnUpdateNotify(uint32_t bits) {
  if (destroyed_) return;
  controller_.OnNotice(bits);
  if (tankWindow_) tankWindow_->OnNotice(bits);
  if (historyWindow_) historyWindow_->OnNotice(bits);
}

void CPradexDlg::OnTimer() {
  if (destroyed_) return;
  timer_.start(kTimerPeriodMs);
  controller_.OnSecondTimer();
}

void CPradexDlg::accept() {}

void CPradexDlg::keyPressEvent(QKeyEvent* event) {
  // Enter (OK) does nothing anywhere in the window, whatever has the focus; QDialog would look
  // for a default button among all our children, pages included.
  // Esc does nothing either: the close box quits, asking while a link stands.
  const Qt::KeyboardModifiers held = event->modifiers();
  const WindowKeyAction action = MainWindowKeyAction(VirtualKeyCode(event->key()), held.testFlag(Qt::ControlModifier),
                                                     held.testFlag(Qt::ShiftModifier), FocusedMainId());
  if (action == WindowKeyAction::Swallow || action == WindowKeyAction::Connect) {
    event->accept();
    if (action == WindowKeyAction::Connect) OnConnect();
    return;
  }
  CResizableDialog::keyPressEvent(event);
}

void CPradexDlg::reject() { controller_.OnCloseRequest(); }

int CPradexDlg::FocusedMainId() const {
  // Only the main template's own controls count: the pages reuse some of its ids.
  QWidget* focused = focusWidget();
  if (focused == nullptr) return 0;
  const int id = focused->property(kCtlIdProperty).toInt();
  return Item(id) == focused ? id : 0;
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
  controller_.Shutdown();
  OnDestroyResizable();
}

}  // namespace zentrel
