// The serial connection's Linux parts: the port thread's priority and open errors in words.
#include <sys/resource.h>

#include <cerrno>
#include <cstring>

#include "connections/serial_connection.h"
#include "foundation/thread.h"

namespace zentrel {

uint32_t RaisePortThreadPriority() {
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(CurrentThreadId()));
  if (errno != 0) return 0;
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(CurrentThreadId()), nice - 1) != 0) {
    return static_cast<uint32_t>(errno);
  }
  return 0;
}

std::string DescribeOpenError(const std::string& path, uint32_t error) {
  const char* reason = nullptr;
  const char* fix = nullptr;
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENODEV:
    case ENXIO:
      reason = "no such device";
      fix = "is the tracker plugged in? 'zentrel-cli ports' lists the serial ports";
      break;
    case EACCES:
    case EPERM:
      reason = "permission denied";
      fix = "install the udev rule (see README, Troubleshooting) or add yourself to the dialout group";
      break;
    case EBUSY:
      reason = "the port is busy";
      fix = "another program holds the port (ModemManager? see Troubleshooting)";
      break;
    case kErrInvalidParameter:  // a name too long to be a path
      reason = "not a valid port name";
      fix = "give the tracker's device, e.g. /dev/ttyACM0; 'zentrel-cli ports' lists them";
      break;
    case ENOTTY:
    case EISDIR:
      reason = "not a serial port";
      fix = "give the tracker's device, e.g. /dev/ttyACM0; 'zentrel-cli ports' lists them";
      break;
    default:
      break;
  }
  std::string text = "cannot open " + path + ": ";
  if (reason) {
    text += reason;
  } else if (error != 0 && error < 4096) {  // an errno value
    text += std::strerror(static_cast<int>(error));
  } else {
    text += "error " + std::to_string(error);
  }
  text += " — ";
  text += fix ? fix : "see README, Troubleshooting";
  return text;
}

}  // namespace zentrel
