#pragma once
// MainWindowController: what the main window does, without a toolkit. It owns no control: it
// reads the user's entries through IMainWindowView, runs the state machine through
// ISensorBackend, and tells the view what to show. The Qt window and the Win32 window each
// implement the view (controls by id, menus, prompts, small dialogs, the log window) and hand
// every user action and notice to the controller, so both run the same flow.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "sensor_control/wait_progress.h"
#include "ui/behaviour/calibration_exit.h"
#include "ui/behaviour/main_window_rules.h"
#include "ui/behaviour/sensor_backend.h"
#include "ui/behaviour/tank_window_controller.h"

namespace zentrel {

struct Settings;

class IMainWindowView {
public:
  virtual ~IMainWindowView() = default;

  // Controls of the main template, by id. Texts are UTF-8.
  virtual void SetText(int id, const std::string& text) = 0;
  virtual std::string Text(int id) const = 0;  // what an edit holds
  virtual void SetVisible(int id, bool visible) = 0;
  virtual void SetEnabled(int id, bool enabled) = 0;
  virtual void SetTooltip(int id, const std::string& text) = 0;
  // A progress bar's share, 0 to 1000.
  virtual void SetProgress(int id, int permille) = 0;
  // The level display's background: light red while polling sees the level change.
  virtual void SetLevelHighlighted(bool highlighted) = 0;

  // Menus: the connection menu's two items and the actions menu's items (the command item
  // appears and goes with its `present`).
  virtual void ShowConnectionChoice(const ConnectionChoice& choice) = 0;
  virtual void ShowActionItem(int item, const MenuItemState& state) = 0;

  // Pages of the tab control.
  virtual void ShowPage(MainPage page, bool shown) = 0;
  virtual void SelectPage(MainPage page) = 0;
  // Every page, shown or not, gets the notice bits (PageRefreshFor says what each does).
  virtual void UpdatePages(uint32_t bits) = 0;

  // The user's answers. Result messages do not block: they arrive while notices are delivered.
  virtual bool Ask(const std::string& question) = 0;  // OK / Cancel; true for OK
  virtual void Inform(const std::string& text) = 0;
  virtual void InformWithAction(const std::string& text, const std::string& actionText,
                                std::function<void()> action) = 0;
  // A save-file request for the proposed name in the user's documents folder; the chosen path in
  // the file system's encoding, empty when cancelled. `shownPath` gets the path as the user
  // reads it (UTF-8, native separators).
  virtual std::string AskSaveFileName(const std::string& proposedName, std::string& shownPath) = 0;
  // A line asked for in the template's dialog (kServerAddressTemplate, kTrackerPasswordTemplate):
  // the question above the entry, the entry filled with `initial`; nullopt when cancelled.
  virtual std::optional<std::string> AskLine(const DialogTemplate& tpl, const std::string& question,
                                             const std::string& initial) {
    (void)tpl, (void)question, (void)initial;
    return std::nullopt;
  }
  // Runs the password, log-request or command dialog (by the actions-menu item); true for OK.
  virtual bool RunSmallDialog(int item) = 0;
  // The downloaded log in a log window of its own, and a saved log chosen from disk.
  virtual void ShowLogWindow() = 0;
  virtual void OpenLogFromDisk() = 0;
  // The tank calibration window for the linked sensor (one at a time).
  virtual void ShowTankWindow() {}
  // An open-file request for a tank session starting in `folder` (the documents folder when
  // empty); the path as AskSaveFileName gives it, empty when cancelled.
  virtual std::string AskTankSessionFileName(const std::string& folder, std::string& shownPath) {
    (void)folder, (void)shownPath;
    return {};
  }
  // A stored session in a tank window of its own that never talks to the sensor.
  virtual void ShowStoredTankSession(StoredTankSession session) { (void)session; }
  // The settings-history window (HistoryWindowController), modal; with `compareWithProfile` it
  // starts by asking for a profile file to compare with the sensor.
  virtual void ShowSettingsHistory(bool compareWithProfile) = 0;
  // The window goes away (after the close question was answered).
  virtual void CloseWindow() = 0;
};

class MainWindowController {
public:
  // The tracker's serial port as the discovery finds it ("" when none is attached).
  using PortFinder = std::function<std::string()>;

  MainWindowController(ISensorBackend& sensor, Settings& settings, IMainWindowView& view, PortFinder finder);

  // The window's controls exist: fill them from the settings and show the first state.
  void Start();
  // The window goes away: the state machine is shut down. Safe to call twice.
  void Shutdown();

  // User actions.
  void OnConnect();
  void OnDisconnect();
  void OnFindSensor();
  void OnConnectionMenu(int item);
  void OnActionsMenu(int item);
  void OnSensorPasswordEdited(const std::string& text);
  // A key press (code as MainWindowKey takes it); true when the window consumed it.
  bool OnKey(uint32_t code, bool ctrlHeld, bool shiftHeld);
  // Esc or the close box: asks first while a link is active, then closes the view.
  void OnCloseRequest();
  // The tank window put the sensor in calibration mode (true) or was closed while it had (false):
  // the mode is then ended here, and the flag read back (see CalibrationExit).
  void OnTankCalibrationMode(bool inMode);
  const CalibrationExit& Exit() const { return calibrationExit_; }

  // The state machine's notice and the window's one-second timer.
  void OnNotice(uint32_t bits);
  void OnSecondTimer();

  // What the rules read now.
  MainWindowFacts Facts() const;
  bool UsbMode() const { return usbMode_; }
  const std::string& TrackerPort() const { return trackerPort_; }
  bool CommandEntryMode() const { return commandMode_; }
  bool ShutDown() const { return shutDown_; }

  // Pieces the window also runs on its own.
  void UpdateButtons();
  void UpdateActionsMenu();
  void UpdateConnectionChoice();
  bool RefreshTrackerPort();
  void ShowCommandControls();
  void ShowPagesForSensorType(int type);
  void TransferValues();

private:
  bool TakeSensorEntries();
  void ClearReadings();
  // Greys the value displays while their readings are from a link that was lost.
  void UpdateReadingsAge(bool valuesArrived);
  void SaveLog(bool raw);
  void OpenStoredTankSession();
  void ShowResult();
  void ShowLogResult();
  void UpdatePortReason();
  void UpdateProgress();
  void RefreshAfterAction();
  // USB mode with no tracker attached: says so and offers WEB; true when WEB was taken.
  bool OfferWebForAbsentTracker();
  void AskServerAddress();
  void AskTrackerPasswordAgain(const std::string& why);
  void AdvanceCalibrationExit();
  void StopLink();

  ISensorBackend& sensor_;
  Settings& settings_;
  IMainWindowView& view_;
  PortFinder finder_;
  bool usbMode_ = false;
  std::string trackerPort_;
  bool commandMode_ = false;
  bool shutDown_ = false;
  std::string portReason_;
  WaitProgress progress_;
  std::string statusLine_;  // what the line under the status shows
  bool readingsStale_ = false;
  CalibrationExit calibrationExit_{sensor_};
  bool disconnectAfterExit_ = false;  // the user's disconnect waits for the mode's end
};


}  // namespace zentrel
