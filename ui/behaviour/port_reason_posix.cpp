// The port reason and shown paths on Linux: the serial connection's own words, paths already in
// UTF-8.
#include "connections/serial_connection.h"
#include "ui/behaviour/port_reason.h"

namespace zentrel {

std::string PortReasonText(const std::string& path, uint32_t error) { return DescribeOpenError(path, error); }

std::string ShownPath(const std::string& path) { return path; }

}  // namespace zentrel
