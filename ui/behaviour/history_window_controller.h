#pragma once
// HistoryWindowController: the "История настроек" window without a toolkit. It lists the stored
// snapshots of the connected sensor (newest first, with what each changed), compares the chosen
// ones (one against the sensor now, two with each other, or a profile file against the sensor),
// restores the sensor from the snapshot or profile shown, and saves chosen settings of a snapshot
// as a profile. Both renderers implement IHistoryWindowView and hand it every action and notice.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sensor_history/restore.h"
#include "sensor_history/snapshot.h"
#include "ui/behaviour/history_window_rules.h"
#include "ui/behaviour/sensor_backend.h"

namespace zentrel {

struct Settings;

class IHistoryWindowView {
public:
  virtual ~IHistoryWindowView() = default;
  // Controls of kHistoryTemplate by id; texts UTF-8.
  virtual void SetText(int id, const std::string& text) = 0;
  virtual void SetEnabled(int id, bool enabled) = 0;
  virtual void ShowSnapshots(const std::vector<SnapshotRow>& rows) = 0;
  // Marks the row as chosen (-1: none) without reporting it back as the user's choice.
  virtual void SelectSnapshot(int row) = 0;
  virtual void ShowComparison(const CompareContent& content) = 0;
  virtual bool Ask(const std::string& question) = 0;  // OK / Cancel; true for OK
  virtual void Inform(const std::string& text) = 0;  // a problem: the warning icon
  // A success (a profile written, settings restored): the information icon.
  virtual void InformDone(const std::string& text) { Inform(text); }
  // The profile's settings to choose (kProfileChoiceTemplate); false when cancelled.
  virtual bool ChooseSettings(std::vector<SettingChoice>& choices) = 0;
  // A save-file / open-file request for a JSON file; the path in the file system's encoding,
  // empty when cancelled; `shownPath` gets it as the user reads it.
  virtual std::string AskSaveFileName(const std::string& proposedName, std::string& shownPath) = 0;
  virtual std::string AskOpenFileName(std::string& shownPath) = 0;
  virtual void CloseWindow() = 0;
};

class HistoryWindowController {
public:
  HistoryWindowController(ISensorBackend& sensor, const Settings& settings, IHistoryWindowView& view,
                          std::string historyRoot, std::function<int64_t()> now);

  // The window's controls exist: list the snapshots, compare the newest with the sensor.
  void Start();
  // Start, then a profile file is asked for and compared with the sensor; false when none was
  // chosen or it could not be read (the window has nothing to show then).
  bool StartWithProfile();

  // User actions. `rows` are the chosen rows of the snapshot list (as ShowSnapshots gave them).
  void OnSelectionChanged(const std::vector<int>& rows);
  void OnRestore();
  void OnSaveProfile();
  void OnCompareWithProfile();
  // Esc or the close box: not while a restore is writing; true when the window closed.
  bool OnCloseRequest();
  // The state machine's notice, forwarded by the main window.
  void OnNotice(uint32_t bits);

  bool Restoring() const { return restoring_; }
  const CompareContent& Comparison() const { return shown_; }
  const std::vector<SnapshotRow>& Snapshots() const { return rows_; }
  const history::RestoreResult& LastRestore() const { return result_; }

private:
  struct Stored {
    std::string path;
    std::optional<history::Snapshot> snapshot;
    std::string error;  // UTF-8, why it could not be read
  };
  // What the compare view shows on its left side, and against what.
  struct Choice {
    std::optional<size_t> left;    // a stored snapshot
    std::optional<size_t> right;   // a stored snapshot; none: the sensor now
    std::optional<history::RestoreTarget> profile;
    std::string profileName;       // UTF-8, the file's name as shown
  };

  void LoadSnapshots();
  void ShowStoredSnapshots();
  void ReloadSnapshotsKeepingChoice();
  history::Snapshot SensorNow() const;
  bool SensorReady() const;
  bool ComparesWithSensor() const;
  std::optional<history::RestoreTarget> Target() const;
  std::string TargetTitle() const;
  void RefreshComparison();
  void UpdateButtons();
  void SendNextWrite();
  void FinishRestore();

  ISensorBackend& sensor_;
  const Settings& settings_;
  IHistoryWindowView& view_;
  const std::string root_;
  const std::function<int64_t()> now_;
  std::vector<Stored> stored_;  // newest first, as listed
  std::vector<SnapshotRow> rows_;
  Choice choice_;
  CompareContent shown_;
  bool restoring_ = false;
  bool waitingForWrite_ = false;
  size_t nextWrite_ = 0;
  history::RestoreTarget target_;
  history::RestoreResult result_;
};

}  // namespace zentrel
