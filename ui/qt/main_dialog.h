#pragma once
// CPradexDlg: the main window. The user picks how to reach the tracker (its USB serial port or
// the configuration server), enters the tracker and sensor identities, connects, sees the
// sensor's identity and readings, and starts every other action from here. The window owns the
// sensor state machine and turns its posted "Updt notify" notices into updates of the status
// line, the value displays, the pages and the result messages.
#include <QColor>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/message_loop.h"
#include "ui/behaviour/main_window_controller.h"
#include "ui/qt/picture_button.h"
#include "ui/qt/resizable.h"

class QAction;
class QMenu;
class QPushButton;

namespace zentrel {

class CMainParamDlg;
class CDuParamDlg;
class CRawDlg;
class CTarDlg;
class CLogWindow;
class CTankWindow;
class CHistoryWindow;

class CPradexDlg : public CResizableDialog, private IMainWindowView {
  Q_OBJECT
public:
  // The tracker's serial port as the discovery finds it ("" when none is attached).
  using PortFinder = MainWindowController::PortFinder;

  // The dialog owns the backend; an empty finder means the sysfs discovery.
  explicit CPradexDlg(std::unique_ptr<ISensorBackend> sensor, PortFinder finder = {}, QWidget* parent = nullptr);
  ~CPradexDlg() override;

  ISensorBackend* Sensor() const { return sensor_.get(); }
  MainWindowController& Controller() { return controller_; }
  CResizableTabCtrl* Tab() const { return tab_; }
  CMainParamDlg* FuelPage() const { return mainPage_; }
  CDuParamDlg* TiltPage() const { return duPage_; }
  CRawDlg* AllPage() const { return rawPage_; }
  CTarDlg* TablePage() const { return tarPage_; }
  QMenu* ConnectionMenu() const { return connMenu_; }
  QMenu* ActionsMenu() const { return actionsMenu_; }
  // The actions-menu entry of an item, or null (item 9 outside command-entry mode).
  QAction* ActionItem(int item) const;
  QAction* ConnectionItem(int item) const;
  // The entries after item 8: the downloaded log in its window, and a saved log from disk.
  QAction* ViewLogItem() const { return actionItems_[kActViewLog]; }
  QAction* OpenLogItem() const { return actionItems_[kActOpenLog]; }
  // The settings-history window while it is open, else null.
  CHistoryWindow* HistoryWindow() const { return historyWindow_; }
  // The log window opened last (null when none is open).
  CLogWindow* LastLogWindow() const;
  bool UsbMode() const { return controller_.UsbMode(); }
  const std::string& TrackerPort() const { return controller_.TrackerPort(); }
  bool CommandEntryMode() const { return controller_.CommandEntryMode(); }
  // What the window's rules read of the state machine and the window now.
  MainWindowFacts Facts() const { return controller_.Facts(); }
  const QTimer& SecondTimer() const { return timer_; }
  // The level display's background: light red while polling sees the level change, else white.
  QColor LevelBackground() const;
  // The registered "Updt notify" message and the window the state machine posts it to.
  static uint32_t NoticeMessage();
  EventHandle NoticeWindow() const { return noticeWindow_; }

  // Handlers, public so the menus, the key hook and tests reach them the same way.
  void OnConnect() { controller_.OnConnect(); }
  void OnDisconnect() { controller_.OnDisconnect(); }
  void OnFindSensor() { controller_.OnFindSensor(); }
  void OnConnectionMenu(int item) { controller_.OnConnectionMenu(item); }
  void OnActionsMenu(int item) { controller_.OnActionsMenu(item); }
  // Shows the downloaded log (validity 3 or 4) in a log window; the window, or null.
  CLogWindow* OnViewLog();
  CLogWindow* OnOpenLog();
  // The tank calibration window (the one open, or a new one).
  CTankWindow* OnTankCalibration();
  CTankWindow* TankWindow() const;
  // The window of the stored session opened last, while it is open.
  CTankWindow* StoredTankWindow() const;
  // In the demo: pours litres into the simulated tank, offered in the tank window.
  void SetDemoPour(std::function<void(double)> pour) { demoPour_ = std::move(pour); }
  void OnUpdateNotify(uint32_t bits);
  void OnTimer();
  bool OnKey(uint32_t code) override;

  void UpdateConnectionChoice() { controller_.UpdateConnectionChoice(); }
  bool RefreshTrackerPort() { return controller_.RefreshTrackerPort(); }
  void UpdateButtons() { controller_.UpdateButtons(); }
  void UpdateActionsMenu() { controller_.UpdateActionsMenu(); }
  void ShowCommandControls() { controller_.ShowCommandControls(); }
  bool CanRequestLog() const;
  // Why "Прочитать лог датчика..." is greyed while a sensor is ready; empty when it is not.
  QString LogRequestHint() const;
  void ShowPagesForSensorType(int type) { controller_.ShowPagesForSensorType(type); }
  void TransferValues() { controller_.TransferValues(); }

  // Enter connects from the connection's entries and does nothing elsewhere; Esc does nothing;
  // the close box (reject) asks first while a link is active.
  void accept() override;
  void reject() override;

protected:
  bool OnInitDialog() override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // The main template's id of the focused control, 0 for none or another's.
  int FocusedMainId() const;

private:
  class NoticeTarget : public IEventTarget {
  public:
    explicit NoticeTarget(CPradexDlg* owner) : owner_(owner) {}
    void OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
    void OnTimerExpired(uint32_t) override {}

  private:
    CPradexDlg* owner_;
  };

  // IMainWindowView: what the controller shows and asks through this window.
  void SetText(int id, const std::string& text) override;
  std::string Text(int id) const override;
  void SetVisible(int id, bool visible) override;
  void SetEnabled(int id, bool enabled) override;
  void SetTooltip(int id, const std::string& text) override;
  void SetLevelHighlighted(bool highlighted) override;
  void SetProgress(int id, int permille) override;
  void ShowConnectionChoice(const ConnectionChoice& choice) override;
  void ShowActionItem(int item, const MenuItemState& state) override;
  void ShowPage(MainPage page, bool shown) override;
  void SelectPage(MainPage page) override;
  void UpdatePages(uint32_t bits) override;
  bool Ask(const std::string& question) override;
  void Inform(const std::string& text) override;
  void InformWithAction(const std::string& text, const std::string& actionText, std::function<void()> action) override;
  std::string AskSaveFileName(const std::string& proposedName, std::string& shownPath) override;
  bool RunSmallDialog(int item) override;
  std::optional<std::string> AskLine(const DialogTemplate& tpl, const std::string& question,
                                     const std::string& initial) override;
  void ShowLogWindow() override;
  void OpenLogFromDisk() override;
  void ShowTankWindow() override;
  std::string AskTankSessionFileName(const std::string& folder, std::string& shownPath) override;
  void ShowStoredTankSession(StoredTankSession session) override;
  void ShowSettingsHistory(bool compareWithProfile) override;
  void CloseWindow() override;

  void CloseDialog();
  void OnDestroy();
  void TrackLogWindow(CLogWindow* window);

  std::unique_ptr<ISensorBackend> sensor_;
  MainWindowController controller_;
  CPNGButton* logo_;
  CResizableTabCtrl* tab_;
  CMainParamDlg* mainPage_;
  CDuParamDlg* duPage_;
  CRawDlg* rawPage_;
  CTarDlg* tarPage_;
  QMenu* connMenu_ = nullptr;
  QMenu* actionsMenu_ = nullptr;
  QAction* connItems_[kConnServerAddress + 1] = {};
  static constexpr int kActionSlots = kActLastItem + 1;  // by ActionItem; slot 0 unused
  QAction* actionItems_[kActionSlots] = {};
  QPointer<CLogWindow> lastLogWindow_;
  QPointer<CTankWindow> tankWindow_;
  QPointer<CTankWindow> storedTankWindow_;
  std::function<void(double)> demoPour_;
  CHistoryWindow* historyWindow_ = nullptr;  // while open: it gets the notices too
  bool commandItemPresent_ = false;
  QTimer timer_;
  NoticeTarget noticeTarget_{this};
  EventHandle noticeWindow_ = 0;
  bool destroyed_ = false;
};

}  // namespace zentrel
