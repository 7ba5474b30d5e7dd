// Snapshots to and from their JSON files.
#include "sensor_history/snapshot.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include "foundation/error_codes.h"
#include "foundation/file.h"
#include "foundation/text_codec.h"
#include "foundation/utc_time.h"
#include "sensor_control/settings.h"
#include "foundation/json_value.h"

namespace zentrel::history {
namespace {

// Bounds on what a file may bring in: the catalogue and what a sensor can add to it, and texts far
// longer than any a sensor sends.
constexpr size_t kMaxValues = kCatalogueSize + kMaxAddedParams;
constexpr size_t kMaxTextBytes = 1024;
constexpr size_t kMaxIdBytes = 64;

bool IsTableIndex(uint32_t index) { return index >= kParamFirstTable && index <= kParamLastTable; }

// By the fixed catalogue only: names from a file must not grow the process's name map.
bool IsTableName(std::string_view name) {
  for (uint32_t i = kParamFirstTable; i <= kParamLastTable; ++i) {
    if (CatalogueRow(i)->name == name) return true;
  }
  return false;
}

void WriteValue(json::Writer& w, const SnapshotValue& v) {
  w.BeginObject();
  w.Field("name", Cp1251ToUtf8(v.name));
  w.Field("type", static_cast<int64_t>(v.type));
  w.Field("text", Cp1251ToUtf8(v.text));
  if (v.number) w.Field("value", *v.number);
  w.Field("description", Cp1251ToUtf8(v.description));
  w.EndObject();
}

// A text member within the bounds, converted to Windows-1251; nullopt when missing or too long.
std::optional<std::string> BoundedText(const json::Value& object, std::string_view key, size_t limit) {
  std::optional<std::string> text = object.StringAt(key);
  if (!text || text->size() > limit) return std::nullopt;
  return Utf8ToCp1251(*text);
}

bool ReadValue(const json::Value& item, SnapshotValue& out, std::string& error) {
  if (item.kind != json::Value::Object) return error = "a value is not an object", false;
  std::optional<std::string> name = BoundedText(item, "name", kMaxParamNameLength);
  std::optional<int64_t> type = item.IntAt("type");
  std::optional<std::string> text = BoundedText(item, "text", kMaxTextBytes);
  if (!name || name->empty()) return error = "a value has no usable name", false;
  if (!type || *type < kTypeText || *type > kTypePassword) return error = "a value has no usable type", false;
  if (!text) return error = "the value " + Cp1251ToUtf8(*name) + " has no usable text", false;
  out.name = std::move(*name);
  out.type = static_cast<uint32_t>(*type);
  out.text = std::move(*text);
  out.description = BoundedText(item, "description", kMaxTextBytes).value_or("");
  out.number.reset();
  if (std::optional<int64_t> number = item.IntAt("value"); number && *number >= INT32_MIN && *number <= INT32_MAX) {
    out.number = number;
  }
  return true;
}

bool ReadValues(const json::Value& root, Snapshot& out, std::string& error) {
  const json::Value* values = root.ArrayAt("values");
  if (!values) return error = "no \"values\" list", false;
  if (values->items.size() > kMaxValues) return error = "too many values", false;
  for (const json::Value& item : values->items) {
    SnapshotValue v;
    if (!ReadValue(item, v, error)) return false;
    if (IsSecretValue(v.name, v.type)) continue;  // a hand-made file must not bring one in
    if (out.Find(v.name)) return error = "the value " + Cp1251ToUtf8(v.name) + " is listed twice", false;
    out.values.push_back(std::move(v));
  }
  return true;
}

void ReadTracker(const json::Value& root, SnapshotTracker& t) {
  const json::Value* tracker = root.ObjectAt("tracker");
  if (!tracker) return;
  auto number = [&](std::string_view key) {
    std::optional<int64_t> n = tracker->IntAt(key);
    return n && *n >= 0 && *n <= UINT32_MAX ? *n : 0;
  };
  t.station = number("station");
  t.model = number("model");
  t.board = number("board");
  t.software = number("software");
}

}  // namespace

const SnapshotValue* Snapshot::Find(std::string_view name) const {
  for (const SnapshotValue& v : values) {
    if (v.name == name) return &v;
  }
  return nullptr;
}

bool IsSecretValue(std::string_view name, uint32_t type) {
  return type == kTypePassword || name == "PW" || name == "PN" || name == "FP";
}

bool UsableSensorId(std::string_view id) {
  if (id.empty() || id.size() > kMaxIdBytes) return false;
  return SensorTypeFromId(id) != kSensorUnknown;  // letters then digits only: safe as a folder name
}

Snapshot TakeSnapshot(const SensorData& data, std::string_view sensorId, int32_t sensorType, int64_t unixTime) {
  Snapshot s;
  s.sensorId = std::string(sensorId);
  s.sensorType = sensorType;
  s.time = unixTime;
  s.tracker = {data.stationId, (data.boardCode >> 16) & 0xFF, data.boardCode & 0xFFFF, data.softwareVersion};
  for (uint32_t i = 0; i < data.values.size(); ++i) {
    const CZentrelValue* v = data.values[i].Get();
    if (!v || !v->valid || IsSecretValue(v->name, v->type)) continue;
    if (IsTableIndex(i)) s.hasTable = true;
    SnapshotValue out{v->name, v->type, v->text, std::nullopt, v->description};
    if (v->type == kTypeInt) out.number = v->intValue;
    s.values.push_back(std::move(out));
  }
  if (const SnapshotValue* se = s.Find("SE")) s.serial = se->text;
  if (const SnapshotValue* vv = s.Find("VV")) s.firmware = vv->text;
  return s;
}

std::string SnapshotToJson(const Snapshot& s) {
  json::Writer w;
  w.SetPretty(true);
  w.BeginObject();
  w.Field("format", kSnapshotFormat);
  w.Field("version", kSnapshotVersion);
  w.Field("time", s.time);
  w.Field("time_text", UtcTimeText(s.time, kSnapshotTimePattern));
  w.Key("sensor").BeginObject();
  w.Field("id", Cp1251ToUtf8(s.sensorId));
  w.Field("type", static_cast<int64_t>(s.sensorType));
  w.Field("serial", Cp1251ToUtf8(s.serial));
  w.Field("firmware", Cp1251ToUtf8(s.firmware));
  w.EndObject();
  w.Key("tracker").BeginObject();
  w.Field("station", s.tracker.station);
  w.Field("model", s.tracker.model);
  w.Field("board", s.tracker.board);
  w.Field("software", s.tracker.software);
  w.EndObject();
  w.Field("table", s.hasTable);
  w.Key("values").BeginArray();
  for (const SnapshotValue& v : s.values) WriteValue(w, v);
  w.EndArray();
  w.EndObject();
  return w.Text();
}

bool SnapshotFromJson(std::string_view text, Snapshot& out, std::string& error) {
  out = Snapshot();
  json::Value root;
  if (!json::Parse(text, root, error)) return false;
  if (root.StringAt("format") != std::optional<std::string>(kSnapshotFormat)) {
    return error = "not a settings snapshot", false;
  }
  std::optional<int64_t> version = root.IntAt("version");
  if (!version || *version < 1 || *version > kSnapshotVersion) return error = "an unknown snapshot version", false;
  const json::Value* sensor = root.ObjectAt("sensor");
  if (!sensor) return error = "no \"sensor\"", false;
  std::optional<std::string> id = BoundedText(*sensor, "id", kMaxIdBytes);
  if (!id || !UsableSensorId(*id)) return error = "no usable sensor ID", false;
  out.sensorId = *id;
  out.sensorType = SensorTypeFromId(*id);
  if (std::optional<int64_t> type = sensor->IntAt("type"); type && *type != out.sensorType) {
    return error = "the sensor type does not match the sensor ID", false;
  }
  out.serial = BoundedText(*sensor, "serial", kMaxTextBytes).value_or("");
  out.firmware = BoundedText(*sensor, "firmware", kMaxTextBytes).value_or("");
  ReadTracker(root, out.tracker);
  out.time = root.IntAt("time").value_or(0);
  if (!ReadValues(root, out, error)) return false;
  for (const SnapshotValue& v : out.values) {
    if (IsTableName(v.name)) out.hasTable = true;
  }
  return true;
}

bool ReadTextFile(const std::string& path, std::string& out, std::string& error) {
  out.clear();
  std::optional<std::string> bytes = ReadFileBytes(path, kMaxSettingsFileBytes);
  if (!bytes) {
    const int why = errno;
    error = path + ": " + (why == static_cast<int>(kErrNotRegularFile) ? "not a file (a FIFO or a device)" : std::strerror(why));
    return false;
  }
  if (bytes->size() > kMaxSettingsFileBytes) return error = path + ": the file is too large for a settings file", false;
  out = std::move(*bytes);
  return true;
}


}  // namespace zentrel::history
