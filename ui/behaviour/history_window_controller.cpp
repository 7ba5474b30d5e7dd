#include "ui/behaviour/history_window_controller.h"

#include <algorithm>

#include "foundation/file.h"
#include "foundation/text_codec.h"
#include "sensor_control/settings.h"
#include "sensor_history/history_store.h"
#include "sensor_history/profile.h"

namespace zentrel {

HistoryWindowController::HistoryWindowController(ISensorBackend& sensor, const Settings& settings,
                                                 IHistoryWindowView& view, std::string historyRoot,
                                                 std::function<int64_t()> now)
    : sensor_(sensor), settings_(settings), view_(view), root_(std::move(historyRoot)), now_(std::move(now)) {}

void HistoryWindowController::Start() {
  // The snapshot of this connection's read may still be on its way to the disk.
  sensor_.FinishHistoryWrites();
  ShowStoredSnapshots();
  if (!stored_.empty()) choice_.left = 0;
  view_.SelectSnapshot(stored_.empty() ? -1 : 0);
  RefreshComparison();
}

void HistoryWindowController::ShowStoredSnapshots() {
  LoadSnapshots();
  const std::string id = Cp1251ToUtf8(settings_.sensorId);
  view_.SetText(kIdHistoryHeading, "Датчик " + id + ": " +
                                       (stored_.empty() ? std::string("сохранённых снимков нет")
                                                        : "сохранённых снимков " + std::to_string(stored_.size())) +
                                       " (" + root_ + id + ")");
  view_.ShowSnapshots(rows_);
}

// A restore's read back is stored as a new snapshot: the list takes it in, and the snapshot
// restored from stays chosen where it has moved to.
void HistoryWindowController::ReloadSnapshotsKeepingChoice() {
  const std::optional<std::string> chosenPath =
      choice_.left ? std::optional<std::string>(stored_[*choice_.left].path) : std::nullopt;
  sensor_.FinishHistoryWrites();
  ShowStoredSnapshots();
  choice_.left.reset();
  for (size_t i = 0; chosenPath && i < stored_.size(); ++i) {
    if (stored_[i].path == *chosenPath) choice_.left = i;
  }
  view_.SelectSnapshot(choice_.left ? static_cast<int>(*choice_.left) : -1);
}

bool HistoryWindowController::StartWithProfile() {
  Start();
  OnCompareWithProfile();
  return choice_.profile.has_value();
}

void HistoryWindowController::LoadSnapshots() {
  stored_.clear();
  rows_.clear();
  std::vector<history::HistoryEntry> entries = history::ListHistory(root_, settings_.sensorId);
  std::vector<Stored> oldestFirst;
  for (const history::HistoryEntry& e : entries) {
    Stored s{e.path, std::nullopt, {}};
    std::string text, error;
    history::Snapshot snapshot;
    if (history::ReadTextFile(e.path, text, error) && history::SnapshotFromJson(text, snapshot, error)) s.snapshot = std::move(snapshot);
    else s.error = error;
    oldestFirst.push_back(std::move(s));
  }
  const history::Snapshot* previous = nullptr;
  std::vector<SnapshotRow> rows;
  for (const Stored& s : oldestFirst) {
    if (!s.snapshot) {
      rows.push_back(UnreadableSnapshotRow(FileNameOf(s.path), s.error));
      continue;
    }
    rows.push_back(SnapshotListRow(*s.snapshot, previous));
    previous = &*s.snapshot;
  }
  // Newest first: the one a technician looks for is usually the last before a change.
  stored_.assign(std::make_move_iterator(oldestFirst.rbegin()), std::make_move_iterator(oldestFirst.rend()));
  rows_.assign(rows.rbegin(), rows.rend());
}

history::Snapshot HistoryWindowController::SensorNow() const {
  return sensor_.SettingsSnapshot(settings_.sensorId, SensorTypeFromId(settings_.sensorId), now_());
}

bool HistoryWindowController::SensorReady() const { return sensor_.State() == kStateReady; }

bool HistoryWindowController::ComparesWithSensor() const {
  return choice_.profile.has_value() || (choice_.left && !choice_.right);
}

std::optional<history::RestoreTarget> HistoryWindowController::Target() const {
  if (choice_.profile) return choice_.profile;
  if (choice_.left && !choice_.right && stored_[*choice_.left].snapshot)
    return history::RestoreTarget{*stored_[*choice_.left].snapshot, {}};
  return std::nullopt;
}

std::string HistoryWindowController::TargetTitle() const {
  if (choice_.profile) return "профиль " + choice_.profileName;
  if (choice_.left) return "снимок " + rows_[*choice_.left].time;
  return {};
}

void HistoryWindowController::OnSelectionChanged(const std::vector<int>& rows) {
  if (restoring_) return;
  std::vector<size_t> chosen;
  for (int row : rows) {
    if (row >= 0 && static_cast<size_t>(row) < stored_.size()) chosen.push_back(static_cast<size_t>(row));
  }
  std::sort(chosen.begin(), chosen.end());
  choice_ = Choice();
  // The older of two on the left, so the right side is what it became.
  if (chosen.size() == 1) choice_.left = chosen[0];
  if (chosen.size() >= 2) {
    choice_.left = chosen[1];
    choice_.right = chosen[0];
  }
  RefreshComparison();
}

void HistoryWindowController::RefreshComparison() {
  CompareContent content;
  const history::Snapshot* left = choice_.left ? (stored_[*choice_.left].snapshot ? &*stored_[*choice_.left].snapshot : nullptr)
                                      : nullptr;
  const history::Snapshot* right =
      choice_.right ? (stored_[*choice_.right].snapshot ? &*stored_[*choice_.right].snapshot : nullptr) : nullptr;
  const std::optional<history::RestoreTarget> target = Target();
  if ((choice_.left && !left) || (choice_.right && !right)) {
    content.summary = "Этот снимок не читается";
  } else if (choice_.right) {
    content.title = "Снимок " + rows_[*choice_.left].time + " и снимок " + rows_[*choice_.right].time;
    content.leftTitle = rows_[*choice_.left].time;
    content.rightTitle = rows_[*choice_.right].time;
    content.rows = CompareRows(*left, *right);
    content.summary = CompareSummary(history::CompareSettings(*left, *right), left->sensorType, right->sensorType);
  } else if (target && SensorReady()) {
    const history::Snapshot now = SensorNow();
    const std::string title = TargetTitle();
    content.title = "Сравнение: " + title + " и датчик сейчас";
    content.leftTitle = choice_.profile ? "Профиль" : rows_[*choice_.left].time;
    content.rightTitle = "Датчик сейчас";
    content.rows = CompareRows(target->settings, now, target->Only());
    content.summary =
        CompareSummary(history::CompareSettings(target->settings, now, target->Only()), target->settings.sensorType, now.sensorType);
  } else if (target) {
    content.summary = "Датчик не готов: выберите два снимка, чтобы сравнить их между собой";
  } else {
    content.summary = "Выберите снимок: один сравнивается с датчиком, два — между собой";
  }
  if (content != shown_) {
    shown_ = content;
    view_.SetText(kIdHistoryCompareTitle, shown_.title);
    view_.ShowComparison(shown_);
    view_.SetText(kIdHistorySummary, shown_.summary);
  }
  UpdateButtons();
}

void HistoryWindowController::UpdateButtons() {
  const bool ready = SensorReady() && !restoring_;
  view_.SetEnabled(kIdHistoryRestore, ready && ComparesWithSensor() && Target().has_value());
  view_.SetEnabled(kIdHistorySaveProfile,
                   !restoring_ && choice_.left && !choice_.right && stored_[*choice_.left].snapshot.has_value());
  view_.SetEnabled(kIdHistoryCompareProfile, ready);
  view_.SetEnabled(kIdHistoryClose, !restoring_);
}

// ---- restore --------------------------------------------------------------------------------

void HistoryWindowController::OnRestore() {
  if (restoring_ || !SensorReady()) return;
  const std::optional<history::RestoreTarget> target = Target();
  if (!target || !ComparesWithSensor()) return;
  target_ = *target;
  const std::string id = Cp1251ToUtf8(settings_.sensorId);
  if (!history::restore_steps::Prepare(target_, SensorNow(), false, result_)) {
    const std::string text = RestoreOutcomeText(result_, id, target_.settings.sensorType, SensorTypeFromId(settings_.sensorId));
    if (RestoreSucceeded(result_))
      view_.InformDone(text);
    else
      view_.Inform(text);
    return;
  }
  if (result_.writes.empty()) {
    // Only settings no restore writes differ (a serial number, the firmware).
    result_.outcome = history::RestoreResult::Done;
    view_.Inform("Записывать нечего: различаются только настройки, которые не записываются.");
    return;
  }
  // One question lists every change with its values; the pages' own questions before those
  // writes are answered by it rather than asked again without the values.
  if (!view_.Ask(RestoreQuestion(TargetTitle(), id, result_))) return;
  history::restore_steps::AskAll([](const char*) { return true; }, result_);
  restoring_ = true;
  nextWrite_ = 0;
  UpdateButtons();
  SendNextWrite();
}

void HistoryWindowController::SendNextWrite() {
  if (nextWrite_ == result_.writes.size()) {
    history::restore_steps::Conclude(target_, SensorNow(), result_);
    FinishRestore();
    return;
  }
  if (!history::restore_steps::BeginWrite(nextWrite_, target_, sensor_.Params(), result_)) {
    FinishRestore();
    return;
  }
  if (sensor_.SendParameterCommand(result_.writes[nextWrite_].command, false) != 1) {
    history::restore_steps::EndWrite(false, false, result_);
    FinishRestore();
    return;
  }
  waitingForWrite_ = true;
}

void HistoryWindowController::FinishRestore() {
  restoring_ = false;
  waitingForWrite_ = false;
  const std::string text = RestoreOutcomeText(result_, Cp1251ToUtf8(settings_.sensorId), target_.settings.sensorType,
                                              SensorTypeFromId(settings_.sensorId));
  ReloadSnapshotsKeepingChoice();
  RefreshComparison();
  if (text.empty()) return;
  if (RestoreSucceeded(result_))
    view_.InformDone(text);
  else
    view_.Inform(text);
}

void HistoryWindowController::OnNotice(uint32_t) {
  if (waitingForWrite_) {
    const int32_t state = sensor_.State();
    if (state == kStateReady) {
      // The answer and any read back are in; a refusal leaves its flag set.
      waitingForWrite_ = false;
      if (history::restore_steps::EndWrite(true, sensor_.Params().refusalFlag > 0, result_)) {
        ++nextWrite_;
        SendNextWrite();
      } else {
        FinishRestore();
      }
      return;
    }
    if (state != kStateSendSensorCommand && state != kStateReadSettings) {
      waitingForWrite_ = false;
      history::restore_steps::EndWrite(false, false, result_);
      FinishRestore();
    }
    return;
  }
  if (!restoring_) RefreshComparison();
}

// ---- profiles -------------------------------------------------------------------------------

void HistoryWindowController::OnSaveProfile() {
  if (restoring_ || !choice_.left || choice_.right || !stored_[*choice_.left].snapshot) return;
  const history::Snapshot& snapshot = *stored_[*choice_.left].snapshot;
  std::vector<SettingChoice> choices = ProfileChoices(snapshot);
  if (!view_.ChooseSettings(choices)) return;
  std::vector<std::string> names;
  for (const SettingChoice& c : choices) {
    if (c.chosen) names.push_back(Cp1251ToUtf8(c.name));
  }
  if (names.empty()) {
    view_.Inform("Профиль не сохранён: не отмечено ни одной настройки.");
    return;
  }
  history::Profile profile;
  std::string error;
  if (!history::MakeProfile(snapshot, names, profile, error)) {
    view_.Inform("Профиль не составлен: " + error);
    return;
  }
  std::string shownPath;
  const std::string path = view_.AskSaveFileName(ProposedProfileName(snapshot), shownPath);
  if (path.empty()) return;
  if (!WriteFileAtomically(path, history::ProfileToJson(profile), 0644)) {
    view_.Inform("Не удалось записать профиль в файл " + shownPath);
    return;
  }
  view_.InformDone("Профиль для датчиков типа " + history::SensorTypeName(profile.sensorType) + " (" + history::JoinNames(profile.Names()) +
               ") сохранён в файл " + shownPath);
}

void HistoryWindowController::OnCompareWithProfile() {
  if (restoring_ || !SensorReady()) return;
  std::string shownPath;
  const std::string path = view_.AskOpenFileName(shownPath);
  if (path.empty()) return;
  std::string text, error;
  history::Profile profile;
  if (!history::ReadTextFile(path, text, error) || !history::ProfileFromJson(text, profile, error)) {
    view_.Inform("Файл " + shownPath + " не прочитан как профиль настроек: " + error);
    return;
  }
  choice_ = Choice();
  choice_.profile = history::RestoreTarget{profile.AsSnapshot(), profile.Names()};
  choice_.profileName = FileNameOf(shownPath);
  view_.SelectSnapshot(-1);
  RefreshComparison();
}

bool HistoryWindowController::OnCloseRequest() {
  if (restoring_) return false;
  view_.CloseWindow();
  return true;
}

}  // namespace zentrel
