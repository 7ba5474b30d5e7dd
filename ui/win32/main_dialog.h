#pragma once
// MainDialog: the main window on Windows. It draws the main template, its tab pages, menus and
// dialogs, and hands every user action and notice to the MainWindowController, which decides
// everything; this class only shows what the controller tells it.
#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "foundation/message_loop.h"
#include "ui/behaviour/main_window_controller.h"
#include "ui/win32/label_tips.h"
#include "ui/win32/list_pages.h"
#include "ui/win32/menu_hint.h"
#include "ui/win32/param_pages.h"
#include "ui/win32/picture_button.h"
#include "ui/win32/prompts.h"
#include "ui/win32/resizable.h"
#include "ui/win32/tab_pages.h"
#include "ui/win32/tank_window.h"

namespace zentrel::win32 {

class HistoryWindow;

class MainDialog : public ResizableDialog, public IMainWindowView {
public:
  MainDialog(ISensorBackend& sensor, Settings& settings, MainWindowController::PortFinder finder);
  ~MainDialog() override;

  // Makes the window (hidden until shown); null on failure.
  HWND Create();
  // For the message loop, before IsDialogMessage: true when the message was consumed (keys the
  // controller takes, Enter in the window and its pages).
  bool PreTranslate(const MSG& msg);
  MainWindowController& Controller() { return *controller_; }
  const TabPages& Tabs() const { return tabs_; }
  const LabelTips& Tips() const { return labelTips_; }
  // The settings-history window while it is open, else null.
  HistoryWindow* OpenHistoryWindow() const { return historyWindow_; }

  // IMainWindowView.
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
  void InformWithAction(const std::string& text, const std::string& actionText,
                        std::function<void()> action) override;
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
  // In the demo: pours litres into the simulated tank, offered in the tank window.
  void SetDemoPour(std::function<void(double)> pour) { demoPour_ = std::move(pour); }
  // The tank calibration window while it is open, else null.
  TankWindow* OpenTankWindow() const { return tankWindow_ && tankWindow_->IsOpen() ? tankWindow_.get() : nullptr; }
  // The window of the stored session opened last, while it is open, else null.
  TankWindow* StoredTankWindow() const {
    return !storedTankWindows_.empty() && storedTankWindows_.back()->IsOpen() ? storedTankWindows_.back().get() : nullptr;
  }

protected:
  CustomControl CustomControlOf(int id) const override;
  void OnInitDialog() override;
  bool OnCommand(int id, int code, HWND control) override;
  INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
  void OnLayoutChanged() override { tabs_.MovePages(); }

private:
  class NoticeTarget : public IEventTarget {
  public:
    explicit NoticeTarget(MainDialog& owner) : owner_(owner) {}
    void OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
    void OnTimerExpired(uint32_t) override {}

  private:
    MainDialog& owner_;
  };

  void DropConnectionMenu();
  void DropActionsMenu();
  // Runs a popup under button `id`; the chosen item, 0 for none.
  int TrackMenuUnder(HMENU menu, int id);
  bool IsInWindow(HWND window) const;

  ISensorBackend& sensor_;
  Settings& settings_;
  std::unique_ptr<MainWindowController> controller_;
  Prompts prompts_;
  PictureButton logo_;
  FuelPage fuelPage_;
  TablePage tablePage_;
  TiltPage tiltPage_;
  AllParamsPage allPage_;
  TabPages tabs_;
  LabelTips labelTips_;  // the labels' whole texts and the link reasons
  MenuHint menuHint_;
  HBRUSH lightRed_ = nullptr;
  HBRUSH white_ = nullptr;
  bool levelHighlighted_ = false;
  ConnectionChoice connection_{};
  std::array<MenuItemState, kActLastItem + 1> actionItems_{};  // by ActionItem; slot 0 unused
  std::unique_ptr<TankWindow> tankWindow_;
  std::vector<std::unique_ptr<TankWindow>> storedTankWindows_;  // closed ones go at the next open
  std::function<void(double)> demoPour_;
  HistoryWindow* historyWindow_ = nullptr;  // while open: it gets the notices too
  NoticeTarget noticeTarget_{*this};
  EventHandle noticeWindow_ = 0;
  bool closing_ = false;
};

// The registered "Updt notify" message the state machine posts to its owner.
uint32_t NoticeMessage();

}  // namespace zentrel::win32
