#pragma once
// Numbers for the protocol, files, JSON and command lines: always a decimal point, whatever
// locale the process runs under (a GUI toolkit sets the user's, where Russian has a comma).
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace zentrel {

// As "%.*f" prints in the C locale: "3.61" for (3.6149, 2).
std::string FixedText(double value, int decimals);
// The shortest text that reads back as the same value: "0.5", "300", "1e-07".
std::string ShortestText(double value);
// What a caller takes beyond the strict form of a number in files and JSON ("1.5", "-2", "3e2").
struct NumberInput {
  bool blanks = false;        // spaces and tabs around it, a line's "\r" after it (cells, entries)
  bool plusSign = false;      // "+5"
  bool decimalComma = false;  // "12,5" as a Russian keyboard types it (a point still works)
};
inline constexpr NumberInput kStrictNumber{};
// Typed by a person or read from a table cell.
inline constexpr NumberInput kLooseNumber{true, true, false};
inline constexpr NumberInput kTypedNumber{true, true, true};

// The one number parser: the whole text as a finite decimal number in the accepted form; nullopt for
// anything else ("", "1.5x", "nan", "inf", "1e999", a comma unless accepted).
std::optional<double> ParseNumber(std::string_view text, NumberInput accepted = kStrictNumber);
// The same, strict form, into `value` (left alone on failure).
bool ParseNumber(std::string_view text, double& value);
// A whole number in T's range, digits only (a "-" for signed types): "12", "-3"; no blanks, no "+".
template <class T>
  requires std::is_integral_v<T>
bool ParseInteger(std::string_view text, T& value) {
  T parsed{};
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, parsed);
  if (result.ec != std::errc() || result.ptr != end || text.empty()) return false;
  value = parsed;
  return true;
}

}  // namespace zentrel
