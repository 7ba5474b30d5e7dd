// The port reason and shown paths on Linux: errno values, paths already in UTF-8.
#include <cerrno>
#include <cstring>

#include "foundation/error_codes.h"
#include "ui/behaviour/main_window_controller.h"

namespace zentrel {

std::string PortReasonText(const std::string& path, uint32_t error) {
  const std::string text = "cannot open " + path + ": ";
  switch (error) {
    case EACCES:
    case EPERM:
      return text + std::strerror(static_cast<int>(error)) + " — install the udev rule or join the dialout group";
    case EBUSY:
      return text + std::strerror(EBUSY) + " — another program holds the port";
    case ENOENT:
    case ENOTDIR:
    case ENODEV:
    case ENXIO:
      return text + "no such device";
    case kErrInvalidParameter:  // not an errno here: a name too long to be a path
      return text + "not a valid port name";
    default:
      return text + std::strerror(static_cast<int>(error));
  }
}

std::string ShownPath(const std::string& path) { return path; }

}  // namespace zentrel
