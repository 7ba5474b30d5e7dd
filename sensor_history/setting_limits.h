#pragma once
// The settings a window, a restore, a profile or the fleet may write, with the numbers each may
// take and the text each number is shown as: one table, so that a file can bring nothing to a
// sensor that the window would not send, and what is shown is what goes out.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sensor_history/snapshot.h"

namespace zentrel::history {

struct SettingLimit {
  std::string_view name;  // as in the catalogue
  int32_t sensorType;
  int64_t min;
  int64_t max;
};

// The row of a writable setting of that sensor type; nullptr for any other name. A fuel sensor's
// "WM" has a row too: a snapshot carries its four work-mode settings in it.
const SettingLimit* FindSettingLimit(std::string_view name, int32_t sensorType);

// A page entry's largest number (the command sends it unsigned, the page reads it signed).
inline constexpr int64_t kMaxSettingNumber = INT32_MAX;

// The text a window shows for the number (Windows-1251): a fuel sensor's algorithm, range and
// thermal compensation their words, every other setting the decimal number.
std::string SettingText(std::string_view name, int32_t sensorType, int64_t number);

// The number a setting's text stands for, read as strictly as a page entry (the words above for
// those three, else an optional minus and decimal digits); nullopt for anything else.
std::optional<int64_t> SettingNumberOfText(std::string_view name, int32_t sensorType, std::string_view text);

// Every setting of `settings` that a restore would write (only those in `only` when given), as a
// window checks its entries before it sends: a number setting, text and value saying the same
// number (a text alone must be one), the number within its row. A file edited in one of the two
// is refused rather than guessed at. False with a message naming the setting (UTF-8), and its name
// in `setting`.
bool CheckSettingsToWrite(const Snapshot& settings, const std::vector<std::string>* only, std::string& setting,
                          std::string& error);

}  // namespace zentrel::history
