#pragma once
// The one comparison of settings, used by the history (has anything changed?), the diff, the
// restore and the fleet's profile check. Readings that change by themselves (level, temperature,
// voltage, the sensor's clock, ...) never count; passwords are never compared; a fuel sensor's
// work-mode word is compared by its four settings as the window shows them; the calibration table
// only when both sides have it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sensor_history/snapshot.h"

namespace zentrel::history {

struct Difference {
  std::string name;         // Windows-1251
  std::string description;  // Windows-1251
  std::optional<std::string> left;   // the text on each side; nullopt where the side has none
  std::optional<std::string> right;
  bool writable = false;  // a restore can write it
};

// The measured values a sensor reports that change without anyone setting them.
bool IsSelfChangingReading(std::string_view name);
// Written by a restore: the work mode ("SW"), the calibration levels ("SD"), a tilt sensor's
// on and off times ("ST").
bool IsWritableSetting(std::string_view name, int32_t sensorType);

// Where a setting goes in a listing: the writable ones first, in the order a restore writes
// them, then the catalogue's order, then names a sensor added.
size_t SettingRank(std::string_view name, int32_t sensorType);

// The settings of left and right that differ, the writable ones first, then in catalogue order.
// With `only`, just those names are compared (a profile's choice); a name the right side lacks
// counts as a difference then, too.
std::vector<Difference> CompareSettings(const Snapshot& left, const Snapshot& right,
                                        const std::vector<std::string>* only = nullptr);

// The settings a comparison looks at, in the form it compares them: readings and passwords left
// out, a fuel sensor's "WM" replaced by its four decoded settings.
std::vector<SnapshotValue> ComparableSettings(const Snapshot& snapshot);

}  // namespace zentrel::history
