#include <cstring>

#include "connections/system_error_words.h"

namespace zentrel {

std::string SystemErrorWords(unsigned long error) {
  if (error == 0 || error >= 4096) return {};  // not an errno value
  return std::strerror(static_cast<int>(error));
}

}  // namespace zentrel
