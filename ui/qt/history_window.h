#pragma once
// CHistoryWindow: the "История настроек" window — the stored snapshots of the connected sensor,
// the comparison of the chosen ones (or of a profile) with the sensor, restore and profiles. It
// draws what HistoryWindowController tells it; the main window forwards the state machine's
// notices while it is open. CProfileChoiceDlg lets the user tick the settings of a profile.
#include <QTableWidget>
#include <string>
#include <vector>

#include "ui/behaviour/history_window_controller.h"
#include "ui/qt/resizable.h"

namespace zentrel {

// A list whose columns share its width by weight; rows may be highlighted.
class CHistoryList : public QTableWidget {
  Q_OBJECT
public:
  CHistoryList(QAbstractItemView::SelectionMode mode, QWidget* parent = nullptr);
  void SetColumns(const ColumnSet& columns);
  // Rows of cell texts; highlighted rows get a light background.
  void SetRows(const std::vector<std::vector<std::string>>& rows, const std::vector<bool>& highlighted);
  void FitColumns();
  static QColor HighlightColour();

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  std::vector<int> weights_;
  int givesWay_ = -1;
};

class CHistoryWindow : public CResizableDialog, private IHistoryWindowView {
  Q_OBJECT
public:
  CHistoryWindow(ISensorBackend* sensor, QWidget* parent);
  // Lists the snapshots; with `withProfile` asks for a profile first. False when there is
  // nothing to show (no profile chosen).
  bool Start(bool withProfile);
  void OnNotice(uint32_t bits) { controller_.OnNotice(bits); }

  HistoryWindowController& Controller() { return controller_; }
  CHistoryList* SnapshotList() const { return snapshots_; }
  CHistoryList* CompareList() const { return compare_; }

  void reject() override;

protected:
  bool OnInitDialog() override;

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

  CHistoryList* snapshots_;
  CHistoryList* compare_;
  HistoryWindowController controller_;
  bool selecting_ = false;  // the controller marks a row: not the user's choice
};

class CProfileChoiceDlg : public CResizableDialog {
  Q_OBJECT
public:
  CProfileChoiceDlg(std::vector<SettingChoice>& choices, QWidget* parent);
  CHistoryList* List() const { return list_; }
  void accept() override;

protected:
  bool OnInitDialog() override;

private:
  std::vector<SettingChoice>& choices_;
  CHistoryList* list_;
};

}  // namespace zentrel
