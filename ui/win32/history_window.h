#pragma once
// The "История настроек" window on Windows: the stored snapshots of the connected sensor, the
// comparison of the chosen ones (or of a profile) with the sensor, restore and profiles, drawn as
// HistoryWindowController says. The main window forwards the state machine's notices while it is
// open. ProfileChoiceDialog lets the user tick the settings of a profile.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "ui/behaviour/history_window_controller.h"
#include "ui/win32/prompts.h"
#include "ui/win32/resizable.h"

namespace zentrel::win32 {

// A report list view whose columns share its width by weight; some rows drawn highlighted.
class WeightedList {
public:
  void Attach(HWND list, DWORD extendedStyle);
  void SetColumns(const ColumnSet& columns);
  void SetRows(const std::vector<std::vector<std::string>>& rows, const std::vector<bool>& highlighted);
  void FitColumns();
  // NM_CUSTOMDRAW of the list: true with `result` set when it was answered.
  bool OnCustomDraw(NMLVCUSTOMDRAW& draw, LRESULT& result) const;
  HWND Hwnd() const { return list_; }
  int Rows() const;
  std::string Cell(int row, int column) const;  // UTF-8

private:
  HWND list_ = nullptr;
  int columns_ = 0;
  std::vector<int> weights_;
  int givesWay_ = -1;
  std::vector<bool> highlighted_;
};

// Keeps a window built from a template without a sizing border sizable: the border is added,
// the controls follow through the shared layout, and the window never gets smaller than designed
// (its fonts do not shrink with it).
class SizableFrame {
public:
  void Add(HWND window);
  void OnGetMinMaxInfo(MINMAXINFO& info) const;
  // Sizes set by other means than a drag (a window manager, another program) obey it too.
  void OnWindowPosChanging(HWND window, WINDOWPOS& pos) const;

private:
  SIZE initial_{};
};

class HistoryWindow : public ResizableDialog, private IHistoryWindowView {
public:
  explicit HistoryWindow(ISensorBackend& sensor);
  // Runs the window modally; with `withProfile` a profile is asked for first and the window
  // does not open without one.
  void Run(HWND owner, bool withProfile);
  void OnNotice(uint32_t bits);
  HistoryWindowController& Controller() { return controller_; }
  const WeightedList& SnapshotList() const { return snapshots_; }
  const WeightedList& CompareList() const { return compare_; }

protected:
  CustomControl CustomControlOf(int id) const override;
  void OnInitDialog() override;
  bool OnCommand(int id, int code, HWND control) override;
  INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
  void OnLayoutChanged() override;

private:
  void SetText(int id, const std::string& text) override;
  void SetEnabled(int id, bool enabled) override;
  void ShowSnapshots(const std::vector<SnapshotRow>& rows) override;
  void SelectSnapshot(int row) override;
  void ShowComparison(const CompareContent& content) override;
  bool Ask(const std::string& question) override;
  void Inform(const std::string& text) override;
  void InformDone(const std::string& text) override;
  bool ChooseSettings(std::vector<SettingChoice>& choices) override;
  std::string AskSaveFileName(const std::string& proposedName, std::string& shownPath) override;
  std::string AskOpenFileName(std::string& shownPath) override;
  void CloseWindow() override;

  void OnSelection();

  HistoryWindowController controller_;
  WeightedList snapshots_;
  WeightedList compare_;
  SizableFrame frame_;
  Prompts prompts_;
  bool withProfile_ = false;
  bool started_ = false;
  bool selecting_ = false;  // the controller marks a row: not the user's choice
};

class ProfileChoiceDialog : public ResizableDialog {
public:
  explicit ProfileChoiceDialog(std::vector<SettingChoice>& choices)
      : ResizableDialog(kProfileChoiceTemplate, nullptr), choices_(choices) {}
  bool Run(HWND owner) { return RunModal(owner) == IDOK; }

protected:
  CustomControl CustomControlOf(int id) const override;
  void OnInitDialog() override;
  bool OnCommand(int id, int code, HWND control) override;
  INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
  void OnLayoutChanged() override { list_.FitColumns(); }

private:
  std::vector<SettingChoice>& choices_;
  WeightedList list_;
  SizableFrame frame_;
};

}  // namespace zentrel::win32
