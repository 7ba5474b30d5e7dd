/*
 * Formats a socket error log line with the code's name, or its number when it has none; snprintf
 * cuts anything past 127 characters.
 */
#include "connections/socket_error.h"

#include <cstdio>

namespace zentrel {

std::string FormatSocketError(const char* operation, int error) {
  char line[128];
  if (const char* name = SocketErrorName(error)) {
    std::snprintf(line, sizeof line, "%s KO(%s)", operation, name);
  } else {
    std::snprintf(line, sizeof line, "%s KO(%d)", operation, error);
  }
  return line;
}

}  // namespace zentrel
