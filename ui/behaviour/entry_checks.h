#pragma once
// Checks of what the user typed: the main window's connection entries (a wrong entry is answered
// by a hint in the status line, never a message box) and the OK rules of the small dialogs.
// Texts are UTF-8, as every renderer can hand them over.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zentrel {

// The number of decimal digits when the text holds nothing else (0 when empty), else -1.
int DigitCount(std::string_view text);
// The leading digits as a number, saturated at the 32-bit maximum; 0 for an empty text.
uint32_t DigitsToNumber(std::string_view text);
// Not empty, decimal digits only.
bool IsNumber(std::string_view text);
// Characters (not bytes) of a UTF-8 text.
size_t CharacterCount(std::string_view text);

struct TrackerEntries {
  const char* hint = nullptr;  // the status-line hint when refused; null when accepted
  uint32_t id = 0;
  std::string password;  // Windows-1251, as the settings keep it
};
TrackerEntries CheckTrackerEntries(std::string_view idText, std::string_view passwordText);

struct SensorEntries {
  const char* hint = nullptr;
  int type = 0;
  std::string id;  // Windows-1251
  uint32_t password = 0;
};
SensorEntries CheckSensorEntries(std::string_view idText, std::string_view passwordText);

// The sensor password field for a password (empty for 0).
std::string SensorPasswordText(uint32_t password);

// Password dialog: digits only in both fields; the old one is needed with the factory password,
// otherwise at least one of them.
bool PasswordEntriesAcceptable(std::string_view oldText, std::string_view newText, bool factory);

enum LogUnit : int { kLogUnitHours = 0, kLogUnitDays = 1 };
// Hourly blocks asked for, or nothing when the count is not a number.
std::optional<uint64_t> LogRequestBlocks(std::string_view countText, int unit);
// At least one block, at most 30 days of them.
bool LogRequestAcceptable(std::string_view countText, int unit);
constexpr uint64_t kMaxLogBlocks = 720;

bool CommandAcceptable(std::string_view text);

}  // namespace zentrel
