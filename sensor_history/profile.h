#pragma once
// A profile: the settings a fleet wants on every sensor of one type (e.g. the four work-mode
// settings, or a tilt sensor's times), as a small JSON file made from a snapshot by choosing
// settings. Checked against a sensor with the same comparison as a snapshot, restricted to its
// names; applied with the same restore.
#include <string>
#include <string_view>
#include <vector>

#include "sensor_history/snapshot.h"

namespace zentrel::history {

struct Profile {
  int32_t sensorType = 0;
  std::vector<SnapshotValue> settings;

  std::vector<std::string> Names() const;
  // The profile as a snapshot of only its settings, so the one comparison takes it as it is.
  Snapshot AsSnapshot() const;
};

inline constexpr char kProfileFormat[] = "zentrel-settings-profile";
inline constexpr int64_t kProfileVersion = 1;

// The chosen settings of the snapshot (names as in the catalogue, UTF-8). A fuel sensor's "WM"
// stands for its four settings. False with a reason for a name the snapshot lacks, a reading that
// changes by itself, or a password.
bool MakeProfile(const Snapshot& snapshot, const std::vector<std::string>& names, Profile& out, std::string& error);

std::string ProfileToJson(const Profile& profile);
// False with a reason for anything that is not a usable profile (files from anywhere).
bool ProfileFromJson(std::string_view text, Profile& out, std::string& error);

// "E" for a fuel sensor, "EU" for a tilt sensor: what a message calls the type.
std::string SensorTypeName(int32_t sensorType);

}  // namespace zentrel::history
