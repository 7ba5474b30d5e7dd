/*
 * Builds the main window from its template and passes user actions, keys, timer ticks and sensor
 * notices to the MainWindowController, then carries out the view calls the controller makes back.
 * OnInitDialog sets the icons and title, starts the sensor backend and gives it a message-only
 * event window, whose notices NoticeTarget passes on. It then creates the tab pages, tooltips and
 * menu hint, starts the controller and arms a one-second timer. The menus are rebuilt on each drop
 * from connection_ and actionItems_, which the controller fills through ShowConnectionChoice and
 * ShowActionItem. Once WM_DESTROY sets closing_, commands, keys, ticks and notices are ignored.
 */
#include "ui/win32/main_dialog.h"

#include <commctrl.h>

#include "foundation/wide_text.h"
#include "sensor_control/sensor_notice.h"
#include "sensor_control/settings.h"
#include "tank/sensor_table.h"
#include "ui/behaviour/window_keys.h"
#include "ui/behaviour/window_title.h"
#include "ui/win32/control_state.h"
#include "ui/win32/file_dialog.h"
#include "ui/win32/guide.h"
#include "ui/win32/history_window.h"
#include "ui/win32/log_window.h"
#include "ui/win32/small_dialogs.h"
#include "ui/win32/window_text.h"

namespace zentrel::win32 {

namespace {

// Timer id set in OnInitDialog, matched in WM_TIMER and killed in WM_DESTROY.
constexpr UINT_PTR kSecondTimer = 512;
constexpr UINT kSecondMs = 1000;
constexpr int kLogoPicture = 230;
// Loaded twice in OnInitDialog, once at the big and once at the small system icon size.
constexpr int kProgramIcon = 233;
// The level box's brushes are made from these same values, so the text background set by
// SetBkColor matches the brush returned for it.
constexpr COLORREF kLightRed = RGB(255, 96, 96);
constexpr COLORREF kWhite = RGB(255, 255, 255);

}  // namespace

uint32_t NoticeMessage() { return SensorNoticeMessage(); }

// Notices are dropped once closing_ is set. Otherwise the controller gets each one first, then the
// tank window if open, then the settings-history window while its Run is active.
void MainDialog::NoticeTarget::OnMessage(uint32_t msg, uintptr_t wParam, intptr_t) {
  if (msg != NoticeMessage() || owner_.closing_) return;
  owner_.controller_->OnNotice(static_cast<uint32_t>(wParam));
  if (TankWindow* tank = owner_.OpenTankWindow()) tank->OnNotice(static_cast<uint32_t>(wParam));
  if (owner_.historyWindow_) owner_.historyWindow_->OnNotice(static_cast<uint32_t>(wParam));
}

// tabs_ keeps pointers to the four pages, which are declared before it and so already constructed;
// the pages also get prompts_, declared ahead of them.
MainDialog::MainDialog(ISensorBackend& sensor, Settings& settings, MainWindowController::PortFinder finder)
    : ResizableDialog(kMainTemplate, kMainLayout),
      sensor_(sensor),
      settings_(settings),
      controller_(std::make_unique<MainWindowController>(sensor, settings, *this, std::move(finder))),
      fuelPage_(sensor, prompts_),
      tablePage_(sensor, prompts_),
      tiltPage_(sensor, prompts_),
      allPage_(sensor),
      tabs_({{&fuelPage_, kMainPages[kPageFuel].titleId},
             {&tablePage_, kMainPages[kPageTable].titleId},
             {&tiltPage_, kMainPages[kPageTilt].titleId},
             {&allPage_, kMainPages[kPageAll].titleId}}),
      lightRed_(CreateSolidBrush(kLightRed)),
      white_(CreateSolidBrush(kWhite)) {}

MainDialog::~MainDialog() {
  tankWindow_.reset();  // it reads the backend
  // While this object is whole: the window's destruction shuts the controller down.
  if (Hwnd()) DestroyWindow(Hwnd());
  if (noticeWindow_) TMessageLoop::Current().DestroyEventWindow(noticeWindow_);
  // The brushes were handed out through WM_CTLCOLORSTATIC, so they are deleted only after the
  // window is destroyed.
  DeleteObject(lightRed_);
  DeleteObject(white_);
}

HWND MainDialog::Create() {
  // The template holds a progress bar: without its class registered no dialog would be made.
  const INITCOMMONCONTROLSEX progress{sizeof progress, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&progress);
  return TemplateDialog::Create(nullptr);
}

CustomControl MainDialog::CustomControlOf(int id) const {
  if (id == kIdLogo) return {L"BUTTON", BS_OWNERDRAW, 0};
  if (id == kIdTab) return {WC_TABCONTROLW, WS_CLIPSIBLINGS | WS_TABSTOP, 0};
  return {};
}

void MainDialog::OnInitDialog() {
  // The controls are recorded before the pages exist: the tab control lays the pages out.
  ResizableDialog::OnInitDialog();
  HWND hwnd = Hwnd();
  prompts_.SetOwner(hwnd);
  for (auto [size, which] : {std::pair{SM_CXICON, ICON_BIG}, std::pair{SM_CXSMICON, ICON_SMALL}}) {
    const int px = GetSystemMetrics(size);
    // LR_SHARED makes these system-managed icons, so the handles are not destroyed anywhere here.
    HANDLE icon = LoadImageW(ProgramInstance(), MAKEINTRESOURCEW(kProgramIcon), IMAGE_ICON, px, px, LR_SHARED);
    SendMessageW(hwnd, WM_SETICON, which, reinterpret_cast<LPARAM>(icon));
  }
  SetWindowTextW(hwnd, WideFromUtf8(MainWindowTitle()).c_str());
  logo_.Load(kLogoPicture);

  // The backend is initialised before it learns where to post: the event window and the registered
  // notice message are the target of its notices.
  sensor_.Initialise();
  noticeWindow_ = TMessageLoop::Current().CreateEventWindow(&noticeTarget_);
  sensor_.SetOwner(noticeWindow_, NoticeMessage());

  HWND tab = Item(kIdTab);
  tabs_.CreatePages(hwnd, tab, GetWindow(tab, GW_HWNDPREV));
  labelTips_.Create(hwnd);  // after the pages: their labels too
  menuHint_.Create(hwnd);
  // The controller starts last, when every page, tooltip and the menu hint it may reach through
  // the view already exist; the timer then drives OnSecondTimer once a second.
  controller_->Start();
  SetTimer(hwnd, kSecondTimer, kSecondMs, nullptr);
}

// ---- user actions ---------------------------------------------------------------------------

bool MainDialog::OnCommand(int id, int code, HWND) {
  // After WM_DESTROY the controller has been shut down, so no command reaches it.
  if (closing_) return false;
  if (id == kIdSensorPassword && code == EN_CHANGE) {
    // Each edit sends the box's whole current text, not the change.
    controller_->OnSensorPasswordEdited(Text(kIdSensorPassword));
    return true;
  }
  if (id == IDOK) return true;  // Enter presses nothing here: these buttons write to the sensor
  if (id == IDCANCEL) {
    controller_->OnCloseRequest();
    return true;
  }
  // Past this point only button clicks are handled; other notifications go to the default
  // handling.
  if (code != BN_CLICKED) return false;
  switch (id) {
    case kIdConnect: controller_->OnConnect(); return true;
    case kIdDisconnect: controller_->OnDisconnect(); return true;
    case kIdFindSensor: controller_->OnFindSensor(); return true;
    case kIdConnectionMenu: DropConnectionMenu(); return true;
    case kIdActionsMenu: DropActionsMenu(); return true;
    default: return false;
  }
}

int MainDialog::TrackMenuUnder(HMENU menu, int id) {
  RECT r{};
  GetWindowRect(Item(id), &r);
  // The button's screen rectangle is the area the menu must not cover, so with TPM_VERTICAL it
  // opens below the button, or above it when there is no room.
  TPMPARAMS params{sizeof(params), r};
  // TPM_RETURNCMD makes the call return the chosen id instead of posting WM_COMMAND; 0 when the
  // menu is dismissed.
  return static_cast<int>(TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_VERTICAL,
                                           r.left, r.bottom, Hwnd(), &params));
}

void MainDialog::DropConnectionMenu() {
  // The web and USB items carry the controller's check marks; USB is greyed while portEnabled is
  // false.
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING | (connection_.webChecked ? MF_CHECKED : 0), kConnWeb,
              WideFromUtf8(connection_.webText).c_str());
  AppendMenuW(menu,
              MF_STRING | (connection_.portChecked ? MF_CHECKED : 0) | (connection_.portEnabled ? 0 : MF_GRAYED),
              kConnUsb, WideFromUtf8(connection_.portText).c_str());
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kConnServerAddress, WideFromUtf8(kServerAddressItem).c_str());
  const int chosen = TrackMenuUnder(menu, kIdConnectionMenu);
  DestroyMenu(menu);
  // The controller receives the chosen id; nothing happens when the menu is dismissed.
  if (chosen) controller_->OnConnectionMenu(chosen);
}

void MainDialog::DropActionsMenu() {
  HMENU menu = CreatePopupMenu();
  // Items marked absent are skipped, and a separator is added only when an item already precedes
  // it, so the menu never starts with one. The controller's text, when given, replaces the entry's
  // default.
  auto append = [&](const MenuItemEntry& entry) {
    const MenuItemState& state = actionItems_[entry.item];
    if (!state.present) return;
    if (entry.separatorBefore && GetMenuItemCount(menu) > 0) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    // A tab puts the shortcut in the menu's key column.
    std::string text = state.text.empty() ? entry.text : state.text;
    if (!state.shortcut.empty()) text += "\t" + state.shortcut;
    AppendMenuW(menu, MF_STRING | (state.enabled ? 0 : MF_GRAYED), static_cast<UINT_PTR>(entry.item),
                WideFromUtf8(text).c_str());
  };
  for (const MenuItemEntry& entry : kActionsMenuItems) append(entry);
  // The send-command item goes after every table item, under the same presence rule.
  append(kSendCommandItem);
  // While the menu is open, hints are given only for greyed items; the size check keeps ids
  // outside actionItems_ from indexing it.
  menuHint_.Track(menu, [this](UINT item) {
    return item < actionItems_.size() && !actionItems_[item].enabled ? actionItems_[item].tooltip : std::string();
  });
  const int chosen = TrackMenuUnder(menu, kIdActionsMenu);
  // Detached before DestroyMenu, which also hides any hint still shown.
  menuHint_.Track(nullptr, {});
  DestroyMenu(menu);
  if (chosen) controller_->OnActionsMenu(chosen);
}

// IsChild accepts any descendant, so the pages' controls count too.
bool MainDialog::IsInWindow(HWND window) const { return window == Hwnd() || IsChild(Hwnd(), window); }

bool MainDialog::PreTranslate(const MSG& msg) {
  if (closing_ || (msg.message != WM_KEYDOWN && msg.message != WM_KEYUP)) return false;
  // An open tank window sees the key before the controller and the main window's shortcuts.
  if (TankWindow* tank = OpenTankWindow(); tank && tank->PreTranslate(msg)) return true;
  const bool pressed = msg.message == WM_KEYDOWN;
  // Key-downs are told apart by an added 0x10000: VK_F5 (0x74) pressed gives 0x10074, released
  // gives 0x74.
  const uint32_t code = static_cast<uint32_t>(msg.wParam) + (pressed ? 0x10000u : 0u);
  // GetKeyState is negative while the key is held.
  const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
  if (controller_->OnKey(code, ctrl, shift)) return true;
  // Key-ups, and keys meant for other top-level windows, go only to the controller; the built-in
  // shortcuts act on key-down inside this window.
  if (!pressed || !IsInWindow(msg.hwnd)) return false;
  // Only the main template's own controls count: the pages reuse some of its ids.
  const int focusedId = GetParent(msg.hwnd) == Hwnd() ? GetDlgCtrlID(msg.hwnd) : 0;
  // This gets the plain virtual key, not the combined code the controller got.
  switch (MainWindowKeyAction(static_cast<uint32_t>(msg.wParam), ctrl, shift, focusedId)) {
    case WindowKeyAction::Swallow: return true;  // Esc among them: the close box quits
    case WindowKeyAction::Connect:
      controller_->OnConnect();
      return true;
    case WindowKeyAction::OpenGuide:
      OpenGuide(Hwnd());
      return true;
    case WindowKeyAction::OpenLog:
      controller_->OnActionsMenu(kActOpenLog);
      return true;
    case WindowKeyAction::OpenTankSession:
      controller_->OnActionsMenu(kActOpenTankSession);
      return true;
    case WindowKeyAction::None: return false;
  }
  return false;
}

// ---- messages -------------------------------------------------------------------------------

INT_PTR MainDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
  switch (msg) {
    case WM_TIMER:
      // The timer message is taken as handled even after closing, so the default handling never
      // sees it.
      if (wParam == kSecondTimer && !closing_) controller_->OnSecondTimer();
      handled = true;
      return 0;
    case WM_CLOSE:
      // Handled here: the dialog's default would send IDCANCEL and ask a second time.
      if (!closing_) controller_->OnCloseRequest();
      handled = true;
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      // The tooltips consume their own notifications first; the tab control's selection change is
      // passed on but left unhandled.
      if (labelTips_.OnNotify(*header)) {
        handled = true;
        return 0;
      }
      if (header->idFrom == static_cast<UINT_PTR>(kIdTab) && header->code == TCN_SELCHANGE)
        tabs_.OnSelectionChanged();
      return 0;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // Other owner-drawn items are left to the default handling.
      if (item->CtlID != static_cast<UINT>(kIdLogo)) return 0;
      logo_.Draw(*item);
      handled = true;
      return TRUE;
    }
    case WM_CTLCOLORSTATIC:
      // Only the level label is coloured; both the text background and the returned brush follow
      // levelHighlighted_.
      if (reinterpret_cast<HWND>(lParam) != Item(kIdLevel)) return 0;
      SetBkColor(reinterpret_cast<HDC>(wParam), levelHighlighted_ ? kLightRed : kWhite);
      handled = true;
      return reinterpret_cast<INT_PTR>(levelHighlighted_ ? lightRed_ : white_);
    case WM_MENUSELECT:
      menuHint_.OnMenuSelect(wParam, lParam);
      return 0;
    case Prompts::kShowMessage:
      prompts_.ShowNext();
      handled = true;
      return 0;
    case WM_DESTROY:
      // closing_ is set first, so calls reached from the shutdown below ignore commands, keys and
      // notices. The timer goes before the controller shuts down, so no tick reaches it
      // afterwards. PostQuitMessage ends the GetMessage loop.
      closing_ = true;
      KillTimer(Hwnd(), kSecondTimer);
      controller_->Shutdown();
      labelTips_.Destroy();
      ResizableDialog::OnMessage(msg, wParam, lParam, handled);
      PostQuitMessage(0);
      return 0;
    default:
      return ResizableDialog::OnMessage(msg, wParam, lParam, handled);
  }
}

// ---- the view -------------------------------------------------------------------------------

void MainDialog::SetText(int id, const std::string& text) { SetWindowTextUtf8(Item(id), text); }

std::string MainDialog::Text(int id) const { return WindowTextUtf8(Item(id)); }

void MainDialog::SetVisible(int id, bool visible) { SetControlVisible(Item(id), visible); }

void MainDialog::SetEnabled(int id, bool enabled) { SetControlEnabled(Item(id), enabled); }

void MainDialog::SetTooltip(int id, const std::string& text) { labelTips_.SetGiven(Item(id), text); }

void MainDialog::SetProgress(int id, int permille) {
  HWND bar = Item(id);
  if (!bar) return;
  // The range is set to 0..1000 on every call: 250 fills a quarter of the bar. An id with no
  // control does nothing.
  SendMessageW(bar, PBM_SETRANGE32, 0, 1000);
  SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(permille), 0);
}

void MainDialog::SetLevelHighlighted(bool highlighted) {
  // Repaints only on a change; the invalidation brings a new WM_CTLCOLORSTATIC with the new
  // colour.
  if (highlighted == levelHighlighted_) return;
  levelHighlighted_ = highlighted;
  InvalidateRect(Item(kIdLevel), nullptr, TRUE);
}

void MainDialog::ShowConnectionChoice(const ConnectionChoice& choice) {
  // Kept for the next DropConnectionMenu; only the label is shown at once.
  connection_ = choice;
  SetText(kIdConnectionChoice, choice.label);
}

void MainDialog::ShowActionItem(int item, const MenuItemState& state) {
  // Slot 0 and ids beyond the array are ignored.
  if (item > 0 && item < static_cast<int>(actionItems_.size())) actionItems_[item] = state;
}

void MainDialog::ShowPage(MainPage page, bool shown) { tabs_.ShowPage(page, shown); }

void MainDialog::SelectPage(MainPage page) { tabs_.SelectPage(page); }

void MainDialog::UpdatePages(uint32_t bits) { tabs_.Broadcast(bits); }

bool MainDialog::Ask(const std::string& question) { return prompts_.Ask(question); }

void MainDialog::Inform(const std::string& text) { prompts_.Inform(text); }

void MainDialog::InformWithAction(const std::string& text, const std::string& actionText,
                                  std::function<void()> action) {
  prompts_.InformWithAction(text, actionText, std::move(action));
}

std::string MainDialog::AskSaveFileName(const std::string& proposedName, std::string& shownPath) {
  const std::wstring path = win32::AskSaveFileName(Hwnd(), DocumentsFolder(), WideFromUtf8(proposedName));
  // Paths travel as UTF-8 inside the program; the file layer widens them again.
  shownPath = Utf8FromWide(path);
  return shownPath;
}

// Items with no small dialog return false.
bool MainDialog::RunSmallDialog(int item) {
  switch (item) {
    case kActChangePassword: return PasswordDialog(sensor_).Run(Hwnd());
    case kActRequestLog: return LogRequestDialog(sensor_).Run(Hwnd());
    case kActSendCommand: return CommandDialog(sensor_).Run(Hwnd());
    default: return false;
  }
}

std::optional<std::string> MainDialog::AskLine(const DialogTemplate& tpl, const std::string& question,
                                               const std::string& initial) {
  LineQuestionDialog dialog(tpl, question, initial);
  // Empty when the dialog's Run returns false.
  if (!dialog.Run(Hwnd())) return std::nullopt;
  return dialog.Answer();
}

void MainDialog::ShowTankWindow() {
  // An open tank window is only brought forward; a new one gets the demo pour and reports
  // calibration mode to the controller, and is dropped when it cannot be created.
  if (!OpenTankWindow()) {
    TankWindowOptions options{settings_.sensorId, demoPour_, {}, {},
                              [this](bool on) { controller_->OnTankCalibrationMode(on); }};
    tankWindow_ = std::make_unique<TankWindow>(sensor_, std::move(options));
    if (!tankWindow_->Create(Hwnd())) {
      tankWindow_.reset();
      return;
    }
  }
  ShowWindow(tankWindow_->Hwnd(), SW_SHOW);
  SetForegroundWindow(tankWindow_->Hwnd());
}

std::string MainDialog::AskTankSessionFileName(const std::string& folder, std::string& shownPath) {
  const std::wstring path =
      AskFileName(Hwnd(), OpenDialog(FileFilter({L"Тарировка (*.json)", L"*.json", L"Все файлы (*.*)", L"*.*"}),
                                     WideFromUtf8(folder)))
          .path;
  shownPath = Utf8FromWide(path);
  return shownPath;  // paths are UTF-8 inside the program on every platform
}

// A window of its own: the live session's window may be open beside it.
void MainDialog::ShowStoredTankSession(StoredTankSession session) {
  // Closed windows are freed here, before the next one is added.
  std::erase_if(storedTankWindows_, [](const std::unique_ptr<TankWindow>& w) { return !w->IsOpen(); });
  auto window = std::make_unique<TankWindow>(sensor_, TankWindowOptions{settings_.sensorId, {}, {}, std::move(session), {}});
  // A window that cannot be created is freed at once.
  if (!window->Create(Hwnd())) return;
  ShowWindow(window->Hwnd(), SW_SHOW);
  SetForegroundWindow(window->Hwnd());
  storedTankWindows_.push_back(std::move(window));
}

void MainDialog::ShowLogWindow() {
  const SensorParameters& p = sensor_.Params();
  // The window keeps a copy: the next download replaces the sensor's log.
  LogViewData data;
  data.log = p.log;
  data.validity = p.logValidity;
  data.raw = sensor_.TrackerLog();
  data.stationId = static_cast<uint32_t>(sensor_.StationId());
  data.sensorId = settings_.sensorId;
  // The sensor's own table is derived from the same parameters as the log.
  data.sensorTable = tank::SensorOwnTable(p);
  win32::ShowLogWindow(Hwnd(), std::move(data));
}

void MainDialog::OpenLogFromDisk() { win32::OpenLogFromDisk(Hwnd()); }

void MainDialog::ShowSettingsHistory(bool compareWithProfile) {
  // Run returns only when the window closes, so the pointer to this local is set exactly while the
  // object exists.
  HistoryWindow window(sensor_);
  historyWindow_ = &window;
  window.Run(Hwnd(), compareWithProfile);
  historyWindow_ = nullptr;
}

void MainDialog::CloseWindow() {
  // Destruction runs the WM_DESTROY path: controller shutdown and the quit message.
  if (Hwnd()) DestroyWindow(Hwnd());
}

}  // namespace zentrel::win32
