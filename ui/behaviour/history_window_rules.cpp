#include "ui/behaviour/history_window_rules.h"

#include <algorithm>

#include "foundation/text_codec.h"
#include "foundation/utc_time.h"
#include "sensor_history/profile.h"

namespace zentrel {

namespace {

constexpr const char* kAbsent = "—";

const CtlTemplate kHistoryControls[] = {
    {kIdHistoryHeading, CtlKind::Label, "", 7, 5, 436, 10},
    {kStaticId, CtlKind::Label, "Снимки настроек, новые сверху", 7, 17, 170, 10},
    {kIdHistorySnapshots, CtlKind::Custom, "", 7, 29, 170, 204},
    {kIdHistoryCompareTitle, CtlKind::Label, "", 183, 17, 260, 10},
    {kIdHistoryCompare, CtlKind::Custom, "", 183, 29, 260, 190},
    {kIdHistorySummary, CtlKind::Label, "", 183, 222, 260, 11},
    {kIdHistoryRestore, CtlKind::PushButton, "Восстановить...", 7, 239, 80, 14},
    {kIdHistorySaveProfile, CtlKind::PushButton, "Сохранить как профиль...", 91, 239, 110, 14},
    {kIdHistoryCompareProfile, CtlKind::PushButton, "Сравнить с профилем...", 205, 239, 110, 14},
    {kIdHistoryClose, CtlKind::PushButton, "Закрыть", 393, 239, 50, 14},
};

const CtlTemplate kProfileChoiceControls[] = {
    {kStaticId, CtlKind::Label, "Отметьте настройки, которые войдут в профиль:", 7, 5, 266, 10},
    {kIdProfileChoices, CtlKind::Custom, "", 7, 17, 266, 160},
    {kIdOk, CtlKind::DefaultButton, "Сохранить...", 169, 183, 50, 14},
    {kIdCancel, CtlKind::PushButton, "Отмена", 223, 183, 50, 14},
};

std::string Shown(const std::optional<std::string>& text) { return text ? Cp1251ToUtf8(*text) : kAbsent; }

std::string MarkedName(const std::string& name, bool writable) { return (writable ? "* " : "") + Cp1251ToUtf8(name); }
std::string BareName(const std::string& shown) { return Utf8ToCp1251(shown.rfind("* ", 0) == 0 ? shown.substr(2) : shown); }

const history::SnapshotValue* FindIn(const std::vector<history::SnapshotValue>& values, const std::string& name) {
  auto it = std::find_if(values.begin(), values.end(), [&](const history::SnapshotValue& v) { return v.name == name; });
  return it == values.end() ? nullptr : &*it;
}

// A change as the user reads it: the parameter's description (its short name only when it has
// none), the sensor's value and the one to be written.
std::string ChangeLine(const history::Difference& d) {
  const std::string title = Cp1251ToUtf8(d.description.empty() ? d.name : d.description);
  return title + ": " + Shown(d.right) + " → " + Shown(d.left);
}

}  // namespace

// Not `sizable`: that one is the main window's, whose size the shared fonts follow. These windows
// are resized by their renderers all the same; their controls follow their size, their fonts the
// main window's.
const DialogTemplate kHistoryTemplate{240, "История настроек", 450, 260, 8, false, false, kHistoryControls};
const DialogTemplate kProfileChoiceTemplate{241, "Сохранить как профиль", 280, 204, 8, false, false,
                                            kProfileChoiceControls};

ColumnSet SnapshotColumns() { return {{"Время (UTC)", "Изменено"}, {11, 10}}; }

ColumnSet CompareColumns(const CompareContent& content) {
  return {{"Параметр", "Описание", content.leftTitle, content.rightTitle}, {5, 12, 9, 9}};
}

ColumnSet ChoiceColumns() { return {{"Параметр", "Описание", "Значение"}, {7, 16, 8}}; }

SnapshotRow SnapshotListRow(const history::Snapshot& snapshot, const history::Snapshot* previous) {
  SnapshotRow row{UtcTimeText(snapshot.time, history::kSnapshotTimePattern), {}};
  if (!previous) {
    row.changed = "первый сохранённый";
    return row;
  }
  std::vector<std::string> names;
  for (const history::Difference& d : CompareSettings(*previous, snapshot)) names.push_back(d.name);
  row.changed = names.empty() ? "без изменений" : history::JoinNames(names);
  return row;
}

SnapshotRow UnreadableSnapshotRow(const std::string& fileName, const std::string& error) {
  return {fileName, "не читается: " + error};
}

std::vector<CompareRow> CompareRows(const history::Snapshot& left, const history::Snapshot& right, const std::vector<std::string>* only) {
  std::vector<CompareRow> rows;
  for (const history::Difference& d : CompareSettings(left, right, only)) {
    rows.push_back({MarkedName(d.name, d.writable), Cp1251ToUtf8(d.description), Shown(d.left), Shown(d.right), true});
  }
  const std::vector<history::SnapshotValue> a = history::ComparableSettings(left);
  const std::vector<history::SnapshotValue> b = ComparableSettings(right);
  const size_t differing = rows.size();
  for (const history::SnapshotValue& v : a) {
    if (only && std::find(only->begin(), only->end(), v.name) == only->end()) continue;
    const history::SnapshotValue* other = FindIn(b, v.name);
    if (!other) continue;
    const std::string name = Cp1251ToUtf8(v.name);
    const bool listed = std::any_of(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(differing),
                                    [&](const CompareRow& r) { return r.name == name || r.name == "* " + name; });
    if (listed) continue;
    rows.push_back({MarkedName(v.name, history::IsWritableSetting(v.name, right.sensorType)), Cp1251ToUtf8(v.description),
                    Cp1251ToUtf8(v.text), Cp1251ToUtf8(other->text), false});
  }
  // The settings alike in the order a diff lists them, the writable ones first.
  std::stable_sort(rows.begin() + static_cast<std::ptrdiff_t>(differing), rows.end(),
                   [&](const CompareRow& x, const CompareRow& y) {
                     return history::SettingRank(BareName(x.name), right.sensorType) < history::SettingRank(BareName(y.name), right.sensorType);
                   });
  return rows;
}

std::string CompareSummary(const std::vector<history::Difference>& differences, int32_t leftType, int32_t rightType) {
  std::string text;
  if (differences.empty()) text = "Различий нет";
  else {
    const size_t writable = static_cast<size_t>(
        std::count_if(differences.begin(), differences.end(), [](const history::Difference& d) { return d.writable; }));
    text = "Различий: " + std::to_string(differences.size()) + ", из них записываемых (*): " + std::to_string(writable);
  }
  if (leftType != rightType) {
    text += ". Настройки датчика другого типа (" + history::SensorTypeName(leftType) + ", датчик — " +
            history::SensorTypeName(rightType) + ")";
  }
  return text;
}

std::vector<SettingChoice> ProfileChoices(const history::Snapshot& snapshot) {
  std::vector<SettingChoice> choices;
  std::vector<history::SnapshotValue> settings = history::ComparableSettings(snapshot);
  // In the order a diff lists them: the writable ones first.
  std::stable_sort(settings.begin(), settings.end(), [&](const history::SnapshotValue& a, const history::SnapshotValue& b) {
    return history::SettingRank(a.name, snapshot.sensorType) < history::SettingRank(b.name, snapshot.sensorType);
  });
  for (const history::SnapshotValue& v : settings) {
    const bool writable = history::IsWritableSetting(v.name, snapshot.sensorType);
    choices.push_back({v.name, MarkedName(v.name, writable), Cp1251ToUtf8(v.description), Cp1251ToUtf8(v.text), writable});
  }
  return choices;
}

std::string ProposedProfileName(const history::Snapshot& snapshot) {
  return "profile-" + history::SensorTypeName(snapshot.sensorType) + "-" + Cp1251ToUtf8(snapshot.sensorId) + ".json";
}

std::string RestoreQuestion(const std::string& targetTitle, const std::string& sensorId, const history::RestoreResult& planned) {
  std::string text = "Записать в датчик " + sensorId + " настройки (" + targetTitle + ")?\n";
  for (const history::Difference& d : planned.before) {
    if (d.writable && d.left) text += "\n" + ChangeLine(d);
  }
  return text;
}

namespace {

// After a restore cut short: what the sensor now has of the plan, write by write.
std::string WriteStatesLines(const history::RestoreResult& r) {
  static const char* const kWords[] = {"не записано", "записано", "отклонено датчиком",
                                       "неизвестно (связь прервалась во время записи)"};
  std::string text;
  for (size_t i = 0; i < r.writes.size() && i < r.states.size(); ++i) {
    text += "\n" + history::JoinNames(r.writes[i].names) + ": " + kWords[static_cast<int>(r.states[i])];
  }
  return text;
}

}  // namespace

bool RestoreSucceeded(const history::RestoreResult& r) {
  return r.outcome == history::RestoreResult::Done || r.outcome == history::RestoreResult::NothingToDo;
}

std::string RestoreOutcomeText(const history::RestoreResult& r, const std::string& sensorId, int32_t targetType,
                               int32_t sensorType) {
  switch (r.outcome) {
    case history::RestoreResult::Done:
      return r.remaining.empty()
                 ? "Настройки записаны и прочитаны из датчика снова: различий нет."
                 : "Настройки записаны и прочитаны из датчика снова. Различаются только настройки, которые не "
                   "записываются: " + history::JoinNames([&] {
                       std::vector<std::string> names;
                       for (const history::Difference& d : r.remaining) names.push_back(d.name);
                       return names;
                     }());
    case history::RestoreResult::NothingToDo: return "Настройки датчика " + sensorId + " уже такие же: ничего не записано.";
    case history::RestoreResult::WrongType:
      return "Восстановление отклонено: настройки для датчика типа " + history::SensorTypeName(targetType) + ", а датчик " +
             sensorId + " — типа " + history::SensorTypeName(sensorType) + ".";
    case history::RestoreResult::Declined: return {};
    case history::RestoreResult::Refused:
      return "Датчик отказался записать: " + r.setting + ". Дальше ничего не записано (записано команд: " +
             std::to_string(r.written) + ")." + WriteStatesLines(r);
    case history::RestoreResult::LinkFailed:
      return "Связь с датчиком прервалась при записи: " + r.setting + "." + WriteStatesLines(r);
    case history::RestoreResult::Unwritable: return "Нельзя записать " + r.setting + ": " + r.error;
    case history::RestoreResult::Remaining: {
      std::string text = "Записано, но датчик прочитал другие значения:";
      for (const history::Difference& d : r.remaining) {
        if (d.writable) text += "\n" + Cp1251ToUtf8(d.name) + ": " + Shown(d.right) + " (нужно " + Shown(d.left) + ")";
      }
      return text;
    }
    case history::RestoreResult::DryRun: return {};
  }
  return {};
}

}  // namespace zentrel
