#pragma once
// A snapshot of a sensor's settings: every valid value the sensor reported (name, type, text,
// description), who it was (sensor ID and type, serial number, firmware, the tracker) and when;
// for a fuel sensor also the 50-point calibration table when it was read. Kept as one JSON file.
// Texts are Windows-1251 here and UTF-8 in the file. A snapshot never holds a password.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sensor_control/sensor_data_record.h"

namespace zentrel::history {

struct SnapshotValue {
  std::string name;  // Windows-1251, as in the catalogue
  uint32_t type = kTypeText;
  std::string text;  // as the window shows it (Windows-1251)
  std::optional<int64_t> number;  // integer values
  std::string description;
};

struct SnapshotTracker {
  int64_t station = 0;
  int64_t model = 0;
  int64_t board = 0;
  int64_t software = 0;
};

struct Snapshot {
  std::string sensorId;  // Windows-1251 (the valid forms are ASCII)
  int32_t sensorType = 0;
  std::string serial;    // "SE" as reported, empty when not
  std::string firmware;  // "VV"
  SnapshotTracker tracker;
  int64_t time = 0;  // Unix seconds, UTC
  bool hasTable = false;
  std::vector<SnapshotValue> values;

  const SnapshotValue* Find(std::string_view name) const;
};

// What a snapshot file is marked with, so that a profile or any other JSON is not taken for one.
inline constexpr char kSnapshotFormat[] = "zentrel-settings-snapshot";
inline constexpr int64_t kSnapshotVersion = 1;

// True for the values that are never stored: passwords, by type or by name.
bool IsSecretValue(std::string_view name, uint32_t type);

// The sensor's values as they are now. sensorType is the type derived from the sensor ID.
Snapshot TakeSnapshot(const SensorData& data, std::string_view sensorId, int32_t sensorType, int64_t unixTime);

std::string SnapshotToJson(const Snapshot& snapshot);
// False with a reason for anything that is not a usable snapshot; never trusts the file: names,
// counts and lengths are bounded, passwords dropped, the sensor ID checked.
bool SnapshotFromJson(std::string_view text, Snapshot& out, std::string& error);

// A snapshot or profile holds a bounded number of bounded values; a file larger than this is none
// of ours, and is refused before it is parsed (a parsed document takes many times its size).
inline constexpr size_t kMaxSettingsFileBytes = 1 << 20;

// Reads a settings file (at most kMaxSettingsFileBytes). False with a reason.
bool ReadTextFile(const std::string& path, std::string& out, std::string& error);

// A sensor ID that is safe as a folder name and is one of the known forms ("E123456").
bool UsableSensorId(std::string_view id);

// How snapshot times are shown (UTC): "2026-12-13 17:05:09".
inline constexpr std::string_view kSnapshotTimePattern = "%Y-%m-%d %H:%M:%S";

}  // namespace zentrel::history
