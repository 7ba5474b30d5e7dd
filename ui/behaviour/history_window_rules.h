#pragma once
// The settings-history window as data: its two templates, its control ids, and what its lists
// and messages say. Texts are UTF-8.
#include <optional>
#include <string>
#include <vector>

#include "sensor_history/compare.h"
#include "sensor_history/restore.h"
#include "sensor_history/snapshot.h"
#include "ui/behaviour/dialog_templates.h"

namespace zentrel {

enum HistoryWindowId : int {
  kIdHistoryHeading = 1301,
  kIdHistorySnapshots = 1302,  // list: the stored snapshots, several may be chosen
  kIdHistoryCompareTitle = 1303,
  kIdHistoryCompare = 1304,    // list: the compared settings, differences first and highlighted
  kIdHistorySummary = 1305,
  kIdHistoryRestore = 1306,
  kIdHistorySaveProfile = 1307,
  kIdHistoryCompareProfile = 1308,
  kIdHistoryClose = kIdCancel,
};
enum ProfileChoiceId : int {
  kIdProfileChoices = 1311,  // list with a check box per setting
};

extern const DialogTemplate kHistoryTemplate;
extern const DialogTemplate kProfileChoiceTemplate;

struct SnapshotRow {
  std::string time;     // "2026-12-13 17:05:09"
  std::string changed;  // what it changed against the one before it
  bool operator==(const SnapshotRow&) const = default;
};

struct CompareRow {
  std::string name;  // "* " before a setting a restore writes
  std::string description;
  std::string left;
  std::string right;
  bool differs = false;  // shown highlighted
  bool operator==(const CompareRow&) const = default;
};

struct CompareContent {
  std::string title;  // what is compared with what
  std::string leftTitle;
  std::string rightTitle;
  std::vector<CompareRow> rows;
  std::string summary;
  bool operator==(const CompareContent&) const = default;
};

// A list's column titles and the shares of its width (as ColumnWidths takes them).
struct ColumnSet {
  std::vector<std::string> titles;
  std::vector<int> weights;
  // The column of long texts (descriptions, lists of names) that gives way when the texts are
  // wider than the list together: it wraps its texts (or, where a list cannot wrap, ends them
  // with an ellipsis) so the times, names and values stay in sight.
  int givesWay = 1;
};
ColumnSet SnapshotColumns();
ColumnSet CompareColumns(const CompareContent& content);
ColumnSet ChoiceColumns();

struct SettingChoice {
  std::string name;  // Windows-1251, as in the catalogue
  std::string shownName;
  std::string description;
  std::string value;
  bool chosen = false;
};

// "2026-12-13 17:05:09" and what it changed against `previous` (none for the oldest kept).
SnapshotRow SnapshotListRow(const history::Snapshot& snapshot, const history::Snapshot* previous);
SnapshotRow UnreadableSnapshotRow(const std::string& fileName, const std::string& error);

// The rows of a comparison: the differing settings as CompareSettings orders them (writable
// first), highlighted, then the settings both sides hold alike. With `only` (a profile), just
// those names.
std::vector<CompareRow> CompareRows(const history::Snapshot& left, const history::Snapshot& right,
                                    const std::vector<std::string>* only = nullptr);
std::string CompareSummary(const std::vector<history::Difference>& differences, int32_t leftType, int32_t rightType);

// The settings of a snapshot a profile may hold, the writable ones chosen at first.
std::vector<SettingChoice> ProfileChoices(const history::Snapshot& snapshot);
// "profile-E-E123456.json": the proposed file name.
std::string ProposedProfileName(const history::Snapshot& snapshot);

// The question before a restore writes: what is written, from what to what.
std::string RestoreQuestion(const std::string& targetTitle, const std::string& sensorId, const history::RestoreResult& planned);
// What the user is told at a restore's end; empty when nothing needs saying (declined).
// `targetType` the type the settings are for, `sensorType` the connected sensor's.
// The sensor ends as the file says (written, or nothing to write): told with the information icon.
bool RestoreSucceeded(const history::RestoreResult& result);
std::string RestoreOutcomeText(const history::RestoreResult& result, const std::string& sensorId, int32_t targetType,
                               int32_t sensorType);

inline constexpr const char* kJsonFileFilter = "Файлы JSON (*.json)";

}  // namespace zentrel
