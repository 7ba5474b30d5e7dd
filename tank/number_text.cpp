#include "tank/number_text.h"

#include <charconv>
#include <cmath>

namespace zentrel::tank {

std::string NumberText(double value, int decimals) {
  char buf[64];
  const double factor = std::pow(10.0, decimals);
  double rounded = std::round(value * factor) / factor;
  if (rounded == 0) rounded = 0;  // no "-0"
  if (!std::isfinite(rounded) || std::fabs(rounded) > 1e15) return PreciseText(value);
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return "0";
  std::string text(buf, end);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

std::string PreciseText(double value) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 12);
  return ec == std::errc() ? std::string(buf, end) : "0";
}

std::string LitresText(double litres) {
  std::string text = NumberText(litres, 1);
  for (char& c : text) {
    if (c == '.') c = ',';
  }
  return text;
}

std::string LevelText(double level) { return NumberText(level, 0); }

}  // namespace zentrel::tank
