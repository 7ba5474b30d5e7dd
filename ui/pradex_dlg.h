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
#include "ui/behaviour/main_window_rules.h"
#include "ui/png_button.h"
#include "ui/resizable.h"
#include "ui/behaviour/sensor_backend.h"

class QAction;
class QMenu;
class QPushButton;

namespace zentrel {

class CMainParamDlg;
class CDuParamDlg;
class CRawDlg;
class CTarDlg;
class CLogWindow;

class CPradexDlg : public CResizableDialog {
  Q_OBJECT
public:
  // The tracker's serial port as the discovery finds it ("" when none is attached).
  using PortFinder = std::function<std::string()>;

  // The dialog owns the backend; an empty finder means the sysfs discovery.
  explicit CPradexDlg(std::unique_ptr<ISensorBackend> sensor, PortFinder finder = {}, QWidget* parent = nullptr);
  ~CPradexDlg() override;

  ISensorBackend* Sensor() const { return sensor_.get(); }
  CResizableTabCtrl* Tab() const { return tab_; }
  CMainParamDlg* FuelPage() const { return mainPage_; }
  CDuParamDlg* TiltPage() const { return duPage_; }
  CRawDlg* AllPage() const { return rawPage_; }
  CTarDlg* TablePage() const { return tarPage_; }
  QMenu* ConnectionMenu() const { return connMenu_; }
  QMenu* ActionsMenu() const { return actionsMenu_; }
  // The actions-menu entry of item 1..9, or null (item 9 outside command-entry mode).
  QAction* ActionItem(int item) const;
  QAction* ConnectionItem(int item) const;
  // The entries after item 8: the downloaded log in its window, and a saved log from disk.
  QAction* ViewLogItem() const { return actionItems_[kActViewLog]; }
  QAction* OpenLogItem() const { return actionItems_[kActOpenLog]; }
  // The log window opened last (null when none is open).
  CLogWindow* LastLogWindow() const;
  bool UsbMode() const { return usbMode_; }
  const std::string& TrackerPort() const { return trackerPort_; }
  bool CommandEntryMode() const { return commandMode_; }
  // What the window's rules read of the state machine and the window now.
  MainWindowFacts Facts() const;
  const QTimer& SecondTimer() const { return timer_; }
  // The level display's background: light red while polling sees the level change, else white.
  QColor LevelBackground() const;
  // The registered "Updt notify" message and the window the state machine posts it to.
  static uint32_t NoticeMessage();
  EventHandle NoticeWindow() const { return noticeWindow_; }

  // Handlers, public so the menus, the key hook and tests reach them the same way.
  void OnConnect();
  void OnDisconnect();
  void OnFindSensor();
  void OnConnectionMenu(int item);
  void OnActionsMenu(int item);
  // Shows the downloaded log (validity 3 or 4) in a log window; the window, or null.
  CLogWindow* OnViewLog();
  CLogWindow* OnOpenLog();
  void OnUpdateNotify(uint32_t bits);
  void OnTimer();
  bool OnKey(uint32_t code) override;

  void UpdateConnectionChoice();
  bool RefreshTrackerPort();
  void UpdateButtons();
  void UpdateActionsMenu();
  void ShowCommandControls();
  bool CanRequestLog() const;
  // Why "Прочитать лог датчика..." is greyed while a sensor is ready; empty when it is not.
  QString LogRequestHint() const;
  void ShowPagesForSensorType(int type);
  void TransferValues();

  // Enter does nothing; Esc and the close box ask first while a link is active.
  void accept() override;
  void reject() override;

protected:
  bool OnInitDialog() override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  class NoticeTarget : public IEventTarget {
  public:
    explicit NoticeTarget(CPradexDlg* owner) : owner_(owner) {}
    void OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
    void OnTimerExpired(uint32_t) override {}

  private:
    CPradexDlg* owner_;
  };

  // Steps 3 to 6 of a connect: the sensor entries. False when one is refused (status hint set).
  bool TakeSensorEntries();
  std::string EntryText(int id) const;
  // Empties every reading (value displays and pages) when a session starts.
  void ClearReadings();
  void SetStatus(const QString& text);
  void SetText(int id, const QString& text);
  void SaveLog(bool raw);
  void CloseDialog();
  void OnDestroy();
  void ShowResult();
  void ShowLogResult();
  // The status line's tooltip and the line under it: why the port would not open, while waiting.
  void UpdatePortReason();
  void TrackLogWindow(CLogWindow* window);

  std::unique_ptr<ISensorBackend> sensor_;
  PortFinder finder_;
  CPNGButton* logo_;
  CResizableTabCtrl* tab_;
  CMainParamDlg* mainPage_;
  CDuParamDlg* duPage_;
  CRawDlg* rawPage_;
  CTarDlg* tarPage_;
  QMenu* connMenu_ = nullptr;
  QMenu* actionsMenu_ = nullptr;
  QAction* connItems_[3] = {};
  static constexpr int kActionSlots = kActOpenLog + 1;  // by ActionItem; slot 0 unused
  QAction* actionItems_[kActionSlots] = {};
  QPointer<CLogWindow> lastLogWindow_;
  bool usbMode_ = false;
  std::string trackerPort_;
  bool commandMode_ = false;
  bool commandItemPresent_ = false;
  QTimer timer_;
  NoticeTarget noticeTarget_{this};
  EventHandle noticeWindow_ = 0;
  bool destroyed_ = false;
};

}  // namespace zentrel
