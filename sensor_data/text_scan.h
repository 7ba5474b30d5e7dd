#pragma once
// White space as the sensor's language knows it: blanks and the control characters TAB to CR.
#include <string_view>

namespace zentrel {

inline bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline std::string_view SkipSpace(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  return text.substr(i);
}

}  // namespace zentrel
