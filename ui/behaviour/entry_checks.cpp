/*
 * Turns the raw UTF-8 text of entries into checked values: digit-only tests and saturating number
 * parsing are the base that the connection-entry checks, the password dialog rule and the log
 * request rule build on. The two entry checks stop at the first refused entry and say why in
 * `hint`; the other checks return only a yes or no, or an optional count.
 */
#include "ui/behaviour/entry_checks.h"

#include "foundation/text_codec.h"
#include "sensor_control/settings.h"

namespace zentrel {

// Any byte outside '0'..'9' refuses the whole text: "12a" gives -1, "" gives 0, "007" gives 3.
int DigitCount(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return -1;
  return static_cast<int>(text.size());
}

// Stops at the first non-digit, so "12a" gives 12. The check after each digit keeps the 64-bit sum
// below ten times the 32-bit maximum: "4294967296" gives 0xFFFFFFFF.
uint32_t DigitsToNumber(std::string_view text) {
  uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    n = n * 10 + static_cast<uint64_t>(c - '0');
    if (n > 0xFFFFFFFFull) return 0xFFFFFFFFu;
  }
  return static_cast<uint32_t>(n);
}

bool IsNumber(std::string_view text) { return !text.empty() && DigitCount(text) >= 0; }

// Counts every byte that is not of the form 10xxxxxx, so "Пароль" (12 bytes) counts 6.
size_t CharacterCount(std::string_view text) {
  size_t n = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;  // continuation bytes are no character
  return n;
}

// An id that is not all digits, or is zero, is refused before the password is looked at; an id
// past the 32-bit range saturates and is kept.
TrackerEntries CheckTrackerEntries(std::string_view idText, std::string_view passwordText) {
  TrackerEntries e;
  e.id = IsNumber(idText) ? DigitsToNumber(idText) : 0;
  if (e.id == 0) {
    e.hint = "Ожидается ввод ID трекера...";
    return e;
  }
  // Characters, not bytes, so a Cyrillic password of 8 letters passes.
  const size_t length = CharacterCount(passwordText);
  if (length < 4 || length > 8) {
    e.hint = "Ожидается ввод пароля трекера...";
    return e;
  }
  e.password = Utf8ToCp1251(passwordText);
  // The settings file would refuse it, and with it every other change of the next save.
  if (!StorableSettingText(e.password))
    e.hint = "Пароль трекера не должен содержать запятых, управляющих символов и пробелов по краям";
  return e;
}

// An empty password is accepted and becomes 0.
SensorEntries CheckSensorEntries(std::string_view idText, std::string_view passwordText) {
  SensorEntries e;
  e.type = SensorTypeFromId(idText);
  if (e.type == kSensorUnknown) {
    e.hint = "Ожидается ввод ID датчика...";
    return e;
  }
  if (DigitCount(passwordText) < 0) {
    e.hint = "Ожидается ввод пароля датчика...";
    return e;
  }
  e.id = Utf8ToCp1251(idText);
  e.password = DigitsToNumber(passwordText);
  return e;
}

std::string SensorPasswordText(uint32_t password) { return password == 0 ? std::string() : std::to_string(password); }

// With the factory password, old "" is refused whatever the new one is; without it, old "" and new
// "123" pass, and both empty fail.
bool PasswordEntriesAcceptable(std::string_view oldText, std::string_view newText, bool factory) {
  const int o = DigitCount(oldText), n = DigitCount(newText);
  if (o < 0 || n < 0) return false;
  return factory ? o > 0 : (o > 0 || n > 0);
}

// Ten digits at most: 9999999999 × 24 still fits in 64 bits.
std::optional<uint64_t> LogRequestBlocks(std::string_view countText, int unit) {
  if (countText.empty() || DigitCount(countText) < 0 || countText.size() > 10) return std::nullopt;
  // Worked out in 64 bits: a huge day count must not wrap round into an acceptable number.
  uint64_t count = 0;
  for (char c : countText) count = count * 10 + static_cast<uint64_t>(c - '0');
  return count * (unit == kLogUnitDays ? 24u : 1u);
}

bool LogRequestAcceptable(std::string_view countText, int unit) {
  const auto b = LogRequestBlocks(countText, unit);
  return b && *b >= 1 && *b <= kMaxLogBlocks;
}

bool CommandAcceptable(std::string_view text) { return !text.empty(); }

}  // namespace zentrel
