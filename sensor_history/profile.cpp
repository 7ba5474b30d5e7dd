/*
 * Builds, serializes and validates settings profiles. MakeProfile picks chosen settings out of a
 * snapshot's comparable settings and expands a fuel sensor's WM into its four work-mode fields.
 * ProfileToJson writes them as UTF-8 JSON. ProfileFromJson parses the file, bounds and checks each
 * entry, and then puts the whole profile through the same write check a restore uses. Inside a
 * Profile, names and texts are held in Windows-1251; they are converted only at the JSON and
 * message boundary.
 */
#include "sensor_history/profile.h"

#include <algorithm>

#include "foundation/text_codec.h"
#include "sensor_control/settings.h"
#include "sensor_history/compare.h"
#include "sensor_history/setting_limits.h"
#include "foundation/json_value.h"

namespace zentrel::history {
namespace {

// Caps for a file that may come from anywhere. A setting's text or description is measured in
// UTF-8 bytes before conversion.
constexpr size_t kMaxProfileSettings = 256;
constexpr size_t kMaxTextBytes = 1024;

// Name and text are required. The type falls back to kTypeText when it is missing or outside
// kTypeText..kTypeInt. An over-long description is dropped silently instead of failing the
// setting.
bool ReadSetting(const json::Value& item, SnapshotValue& out, std::string& error) {
  // The comma expression stores the reason and then returns false; the same idiom recurs below.
  if (item.kind != json::Value::Object) return error = "a setting is not an object", false;
  std::optional<std::string> name = item.StringAt("name");
  std::optional<std::string> text = item.StringAt("text");
  std::optional<int64_t> type = item.IntAt("type");
  if (!name || name->empty() || name->size() > kMaxParamNameLength) return error = "a setting has no usable name", false;
  if (!text || text->size() > kMaxTextBytes) return error = "the setting " + *name + " has no usable text", false;
  out.name = Utf8ToCp1251(*name);
  out.text = Utf8ToCp1251(*text);
  out.type = type && *type >= kTypeText && *type <= kTypeInt ? static_cast<uint32_t>(*type) : kTypeText;
  // A value such as 3000000000 does not fit int32 and leaves number unset, so the text alone then
  // carries the setting.
  if (std::optional<int64_t> n = item.IntAt("value"); n && *n >= INT32_MIN && *n <= INT32_MAX) out.number = n;
  std::optional<std::string> description = item.StringAt("description");
  if (description && description->size() <= kMaxTextBytes) out.description = Utf8ToCp1251(*description);
  return true;
}

}  // namespace

// The names come back as stored, in Windows-1251, not in the UTF-8 that MakeProfile takes.
std::vector<std::string> Profile::Names() const {
  std::vector<std::string> names;
  for (const SnapshotValue& v : settings) names.push_back(v.name);
  return names;
}

// Only the type and the values are filled. sensorId stays empty, which Prepare in restore takes as
// no other sensor to name.
Snapshot Profile::AsSnapshot() const {
  Snapshot s;
  s.sensorType = sensorType;
  s.values = settings;
  return s;
}

std::string SensorTypeName(int32_t sensorType) {
  // Indexed directly by sensorType; 0 and anything outside 1..5 give "?".
  static const char* const kNames[] = {"?", "E", "ET", "EL", "EU", "EH"};
  return sensorType >= 1 && sensorType <= 5 ? kNames[sensorType] : "?";
}

bool MakeProfile(const Snapshot& snapshot, const std::vector<std::string>& names, Profile& out, std::string& error) {
  // Reset first, but a failure part way through leaves the settings added before the failing name
  // in out.
  out = Profile();
  out.sensorType = snapshot.sensorType;
  // Only comparable settings can be chosen. The message tells a self-changing reading apart from a
  // name the snapshot simply lacks.
  const std::vector<SnapshotValue> comparable = ComparableSettings(snapshot);
  auto add = [&](const std::string& name) {
    auto it = std::find_if(comparable.begin(), comparable.end(), [&](const SnapshotValue& v) { return v.name == name; });
    if (it == comparable.end()) {
      error = IsSelfChangingReading(name) ? Cp1251ToUtf8(name) + " is a reading, not a setting"
                                          : "the snapshot has no setting \"" + Cp1251ToUtf8(name) + "\"";
      return false;
    }
    // A name chosen twice, or both alone and through WM, is kept once, at its first position. For
    // example, {"WM", "wm_sm"} on a fuel sensor gives the four fields only.
    bool known = std::any_of(out.settings.begin(), out.settings.end(), [&](const SnapshotValue& v) { return v.name == name; });
    if (!known) out.settings.push_back(*it);
    return true;
  };
  if (names.empty()) return error = "no setting chosen", false;
  for (const std::string& utf8 : names) {
    // Chosen names arrive in UTF-8 and are matched against the snapshot's Windows-1251 names.
    const std::string name = Utf8ToCp1251(utf8);
    // Only a fuel sensor expands WM; for any other type, "WM" is looked up as an ordinary name.
    if (snapshot.sensorType == kSensorFuel && name == "WM") {
      for (const char* field : {"wm_alg", "wm_rng", "wm_sm", "wm_tc"}) {
        if (!add(field)) return false;
      }
    } else if (!add(name)) {
      return false;
    }
  }
  return true;
}

std::string ProfileToJson(const Profile& p) {
  json::Writer w;
  w.SetPretty(true);
  w.BeginObject();
  w.Field("format", kProfileFormat);
  w.Field("version", kProfileVersion);
  w.Field("sensor_type", static_cast<int64_t>(p.sensorType));
  w.Field("sensor_kind", SensorTypeName(p.sensorType));
  w.Key("settings").BeginArray();
  for (const SnapshotValue& v : p.settings) {
    w.BeginObject();
    w.Field("name", Cp1251ToUtf8(v.name));
    w.Field("type", static_cast<int64_t>(v.type));
    w.Field("text", Cp1251ToUtf8(v.text));
    // The value is written only when present, and ReadSetting reads it back only when it fits
    // int32.
    if (v.number) w.Field("value", *v.number);
    w.Field("description", Cp1251ToUtf8(v.description));
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  return w.Text();
}

bool ProfileFromJson(std::string_view text, Profile& out, std::string& error) {
  out = Profile();
  json::Value root;
  if (!json::Parse(text, root, error)) return false;
  // The comparison is between optionals, so a missing or non-string format also fails.
  if (root.StringAt("format") != std::optional<std::string>(kProfileFormat)) return error = "not a settings profile", false;
  std::optional<int64_t> version = root.IntAt("version");
  // Versions 1 through kProfileVersion are accepted; a newer file is refused instead of being half
  // read.
  if (!version || *version < 1 || *version > kProfileVersion) return error = "an unknown profile version", false;
  std::optional<int64_t> type = root.IntAt("sensor_type");
  if (!type || *type < kSensorFuel || *type > kSensorEH) return error = "no usable sensor type", false;
  out.sensorType = static_cast<int32_t>(*type);
  const json::Value* settings = root.ArrayAt("settings");
  if (!settings || settings->items.empty()) return error = "no settings", false;
  if (settings->items.size() > kMaxProfileSettings) return error = "too many settings", false;
  for (const json::Value& item : settings->items) {
    SnapshotValue v;
    if (!ReadSetting(item, v, error)) return false;
    // Each entry is checked as it is read, and one bad entry fails the whole profile.
    if (IsSecretValue(v.name, v.type)) return error = "a profile never holds a password", false;
    if (IsSelfChangingReading(v.name)) return error = Cp1251ToUtf8(v.name) + " is a reading, not a setting", false;
    if (out.sensorType == kSensorFuel && v.name == "WM") return error = "a fuel sensor's profile names the four work-mode settings, not WM", false;
    // Duplicates are detected on the converted names, over at most kMaxProfileSettings entries.
    for (const SnapshotValue& known : out.settings) {
      if (known.name == v.name) return error = "the setting " + Cp1251ToUtf8(v.name) + " is listed twice", false;
    }
    out.settings.push_back(std::move(v));
  }
  // A profile is made to be written: one a window would not send is no usable profile, for the
  // check, the diff and the fleet alike.
  std::string setting;
  // Null checks every setting. The name of the offending setting is discarded; error keeps the
  // reason.
  return CheckSettingsToWrite(out.AsSnapshot(), nullptr, setting, error);
}

}  // namespace zentrel::history
