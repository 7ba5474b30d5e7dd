#include "foundation/number_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace zentrel {

std::string FixedText(double value, int decimals) {
  char digits[400];  // the widest double in fixed notation with a few decimals
  auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
  return result.ec == std::errc() ? std::string(digits, result.ptr) : std::string();
}

std::string ShortestText(double value) {
  char digits[64];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, result.ptr);
}

namespace {

std::string_view WithoutBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<double> ParseNumber(std::string_view text, NumberInput accepted) {
  if (accepted.blanks) text = WithoutBlanks(text);
  if (accepted.plusSign && !text.empty() && text.front() == '+') text.remove_prefix(1);
  std::string pointed;
  if (accepted.decimalComma && text.find(',') != std::string_view::npos) {
    pointed.assign(text);
    for (char& c : pointed) c = c == ',' ? '.' : c;
    text = pointed;
  }
  // from_chars takes "inf" and "nan" too, and never a locale's comma.
  double value = 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  if (text.empty() || result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool ParseNumber(std::string_view text, double& value) {
  const std::optional<double> parsed = ParseNumber(text);
  if (parsed) value = *parsed;
  return parsed.has_value();
}

}  // namespace zentrel
