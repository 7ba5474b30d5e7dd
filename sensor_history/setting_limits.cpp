#include "sensor_history/setting_limits.h"

#include <algorithm>
#include <array>

#include "foundation/text_codec.h"
#include "sensor_control/settings.h"
#include "sensor_data/catalogue.h"
#include "sensor_data/sensor_parameters.h"

namespace zentrel::history {
namespace {

// The pages take digits only, so nothing is negative; the fuel page's flags are radio buttons,
// its smoothing "Число [0..15]"; the work-mode word keeps its fields in sixteen bits.
constexpr std::array<SettingLimit, 12> kLimits = {{
    {"wm_alg", kSensorFuel, 0, 1},
    {"wm_rng", kSensorFuel, 0, 1},
    {"wm_sm", kSensorFuel, 0, 15},
    {"wm_tc", kSensorFuel, 0, 1},
    {"WM", kSensorFuel, 0, 0xFFFF},
    {"LK", kSensorFuel, 0, kMaxSettingNumber},
    {"HK", kSensorFuel, 0, kMaxSettingNumber},
    {"WM", kSensorTilt, 0, kMaxSettingNumber},
    {"LK", kSensorTilt, 0, kMaxSettingNumber},
    {"HK", kSensorTilt, 0, kMaxSettingNumber},
    {"TO", kSensorTilt, 0, kMaxSettingNumber},
    {"TF", kSensorTilt, 0, kMaxSettingNumber},
}};

// The work-mode fields shown as words: the decode of a word with only that field set.
bool IsWordField(std::string_view name, int32_t sensorType) {
  return sensorType == kSensorFuel && (name == "wm_alg" || name == "wm_rng" || name == "wm_tc");
}

std::string WordFieldText(std::string_view name, bool set) {
  uint32_t word = 0;
  if (set) word = name == "wm_alg" ? 0x100u : name == "wm_rng" ? 0x8000u : 0x80u;
  SensorParameters p;
  p.DecodeWorkMode(word);
  return p.Value(ParamIndex(name))->text;
}

std::optional<int64_t> DecimalOf(std::string_view text) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) ++i;
  if (i == text.size() || text.size() - i > 18) return std::nullopt;
  int64_t n = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    n = n * 10 + (text[i] - '0');
  }
  return negative ? -n : n;
}

bool Listed(const std::vector<std::string>* only, const std::string& name) {
  return !only || std::find(only->begin(), only->end(), name) != only->end();
}

// The number the value stands for; false with the reason when it has none or its two forms differ.
bool AgreedNumber(const SnapshotValue& v, int32_t sensorType, int64_t& number, std::string& error) {
  const std::string name = Cp1251ToUtf8(v.name), text = Cp1251ToUtf8(v.text);
  const std::optional<int64_t> fromText = SettingNumberOfText(v.name, sensorType, v.text);
  if (!v.number) {
    if (!fromText) return error = "the setting " + name + " has no number (text \"" + text + "\")", false;
    number = *fromText;
    return true;
  }
  number = *v.number;
  if (fromText != v.number) {
    return error = "the setting " + name + " says \"" + text + "\" as its text but " + std::to_string(number) +
                   " as its value: which one is meant is unclear, nothing is written",
           false;
  }
  return true;
}

}  // namespace

const SettingLimit* FindSettingLimit(std::string_view name, int32_t sensorType) {
  auto it = std::find_if(kLimits.begin(), kLimits.end(),
                         [&](const SettingLimit& l) { return l.sensorType == sensorType && l.name == name; });
  return it == kLimits.end() ? nullptr : &*it;
}

std::string SettingText(std::string_view name, int32_t sensorType, int64_t number) {
  if (IsWordField(name, sensorType) && (number == 0 || number == 1)) return WordFieldText(name, number == 1);
  return std::to_string(number);
}

std::optional<int64_t> SettingNumberOfText(std::string_view name, int32_t sensorType, std::string_view text) {
  if (IsWordField(name, sensorType)) {
    for (int64_t n : {0, 1}) {
      if (text == WordFieldText(name, n == 1)) return n;
    }
  }
  return DecimalOf(text);
}

bool CheckSettingsToWrite(const Snapshot& s, const std::vector<std::string>* only, std::string& setting,
                          std::string& error) {
  for (const SnapshotValue& v : s.values) {
    const SettingLimit* limit = FindSettingLimit(v.name, s.sensorType);
    if (!limit || !Listed(only, v.name)) continue;
    setting = Cp1251ToUtf8(v.name);
    if (v.type != kTypeInt) return error = "the setting " + setting + " is not a number setting", false;
    int64_t number = 0;
    if (!AgreedNumber(v, s.sensorType, number, error)) return false;
    if (number < limit->min || number > limit->max) {
      return error = "the setting " + setting + " is " + std::to_string(number) + ", outside " +
                     std::to_string(limit->min) + ".." + std::to_string(limit->max) + ": nothing is written",
             false;
    }
  }
  setting.clear();
  return true;
}

}  // namespace zentrel::history
