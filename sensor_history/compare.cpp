#include "sensor_history/compare.h"

#include <algorithm>
#include <array>

#include "sensor_control/settings.h"
#include "sensor_data/sensor_parameters.h"

namespace zentrel::history {
namespace {

// Every measured value of the catalogue's first rows, the error word among them: each moves with
// the tank, the weather, the battery or the clock.
constexpr std::array<std::string_view, 17> kReadings = {"UT", "UL", "UM", "UZ", "UC", "US", "UV", "UI", "UF",
                                                        "UP", "UN", "VB", "ER", "HS", "TS", "LM", "UH"};
constexpr std::array<std::string_view, 4> kWorkModeFields = {"wm_alg", "wm_rng", "wm_sm", "wm_tc"};
// Writable settings in the order a restore writes them, and a diff lists them.
constexpr std::array<std::string_view, 9> kWritableOrder = {"wm_alg", "wm_rng", "wm_sm", "wm_tc", "WM",
                                                            "LK",     "HK",     "TO",    "TF"};

bool IsWorkModeField(std::string_view name) {
  return std::find(kWorkModeFields.begin(), kWorkModeFields.end(), name) != kWorkModeFields.end();
}

bool IsTableName(std::string_view name) {
  for (uint32_t i = kParamFirstTable; i <= kParamLastTable; ++i) {
    if (CatalogueRow(i)->name == name) return true;
  }
  return false;
}

// The four settings as the window shows them, from the word: the same decode the answer parser uses.
std::vector<SnapshotValue> DecodedWorkMode(int64_t word) {
  SensorParameters p;
  p.DecodeWorkMode(static_cast<uint32_t>(word));
  std::vector<SnapshotValue> out;
  for (uint32_t index : {kParamWmAlg, kParamWmRng, kParamWmSm, kParamWmTc}) {
    const CZentrelValue* v = p.Value(index);
    out.push_back({v->name, v->type, v->text, v->intValue, v->description});
  }
  return out;
}

bool SameValue(const SnapshotValue& a, const SnapshotValue& b) {
  if (a.number && b.number) return *a.number == *b.number;
  return a.text == b.text;
}

const SnapshotValue* FindIn(const std::vector<SnapshotValue>& values, std::string_view name) {
  auto it = std::find_if(values.begin(), values.end(), [&](const SnapshotValue& v) { return v.name == name; });
  return it == values.end() ? nullptr : &*it;
}

}  // namespace

size_t SettingRank(std::string_view name, int32_t sensorType) {
  if (IsWritableSetting(name, sensorType)) {
    return static_cast<size_t>(std::find(kWritableOrder.begin(), kWritableOrder.end(), name) - kWritableOrder.begin());
  }
  for (uint32_t i = 0; i < kCatalogueSize; ++i) {
    if (CatalogueRow(i)->name == name) return kWritableOrder.size() + i;
  }
  return kWritableOrder.size() + kCatalogueSize;
}

bool IsSelfChangingReading(std::string_view name) {
  return std::find(kReadings.begin(), kReadings.end(), name) != kReadings.end();
}

bool IsWritableSetting(std::string_view name, int32_t sensorType) {
  if (name == "LK" || name == "HK") return true;
  if (sensorType == kSensorFuel) return IsWorkModeField(name);
  if (sensorType == kSensorTilt) return name == "WM" || name == "TO" || name == "TF";
  return false;
}

std::vector<SnapshotValue> ComparableSettings(const Snapshot& s) {
  const bool fuel = s.sensorType == kSensorFuel;
  const SnapshotValue* word = fuel ? s.Find("WM") : nullptr;
  std::vector<SnapshotValue> out;
  for (const SnapshotValue& v : s.values) {
    if (IsSelfChangingReading(v.name) || IsSecretValue(v.name, v.type)) continue;
    if (IsTableName(v.name) && !s.hasTable) continue;
    if (fuel && v.name == "WM") continue;
    if (word && word->number && IsWorkModeField(v.name)) continue;  // taken from the word below
    out.push_back(v);
  }
  if (word && word->number) {
    for (SnapshotValue& v : DecodedWorkMode(*word->number)) out.push_back(std::move(v));
  }
  return out;
}

std::vector<Difference> CompareSettings(const Snapshot& left, const Snapshot& right,
                                        const std::vector<std::string>* only) {
  const std::vector<SnapshotValue> a = ComparableSettings(left);
  const std::vector<SnapshotValue> b = ComparableSettings(right);
  const bool tables = left.hasTable && right.hasTable;
  std::vector<std::string> names;
  auto consider = [&](const std::string& name) {
    if (only && std::find(only->begin(), only->end(), name) == only->end()) return;
    if (!only && IsTableName(name) && !tables) return;  // not read on one side is no difference
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  };
  if (only) {
    for (const std::string& name : *only) consider(name);
  } else {
    for (const SnapshotValue& v : a) consider(v.name);
    for (const SnapshotValue& v : b) consider(v.name);
  }
  std::vector<Difference> out;
  for (const std::string& name : names) {
    const SnapshotValue* l = FindIn(a, name);
    const SnapshotValue* r = FindIn(b, name);
    if (l && r && SameValue(*l, *r)) continue;
    if (!l && !r) continue;
    Difference d;
    d.name = name;
    d.description = l && !l->description.empty() ? l->description : r ? r->description : std::string();
    if (l) d.left = l->text;
    if (r) d.right = r->text;
    d.writable = IsWritableSetting(name, right.sensorType);
    out.push_back(std::move(d));
  }
  std::stable_sort(out.begin(), out.end(), [&](const Difference& x, const Difference& y) {
    return SettingRank(x.name, right.sensorType) < SettingRank(y.name, right.sensorType);
  });
  return out;
}

}  // namespace zentrel::history
