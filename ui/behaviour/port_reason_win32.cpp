// The port reason and shown paths on Windows: the serial connection's own words for a Win32
// error, paths with backslashes.
#include <algorithm>

#include "connections/serial_connection.h"
#include "ui/behaviour/port_reason.h"

namespace zentrel {

std::string PortReasonText(const std::string& path, uint32_t error) { return DescribeOpenError(path, error); }

std::string ShownPath(const std::string& path) {
  std::string shown = path;
  std::replace(shown.begin(), shown.end(), '/', '\\');
  return shown;
}

}  // namespace zentrel
