// The serial connection's Linux parts: the port thread's priority and which words an open error gets.
#include <sys/resource.h>

#include <cerrno>

#include "connections/link_failure_texts.h"
#include "connections/serial_connection.h"
#include "connections/system_error_words.h"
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
  using namespace link_text;
  constexpr char kHeldByAnother[] = "его держит другая программа (ModemManager, терминал, другая копия ZentrelTool?)";
  constexpr char kGivePort[] = "укажите порт трекера, например /dev/ttyACM0";
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENODEV:
    case ENXIO:
      return OpenFailureText(path, kNoSuchDevice, kCheckCable);
    case EACCES:
    case EPERM:
      return OpenFailureText(path, kNoPermission, kJoinDialout);
    case EBUSY:
      return OpenFailureText(path, kPortBusy, kHeldByAnother);
    case kErrInvalidParameter:  // a name too long to be a path
      return OpenFailureText(path, kBadPortName, kGivePort);
    case ENOTTY:
    case EISDIR:
      return OpenFailureText(path, kNotSerialPort, kGivePort);
    default:
      break;
  }
  // The system's words, in the user's language where the locale has them.
  const std::string words = SystemErrorWords(error);
  return OpenFailureText(path, words.empty() ? ErrorNumberText(error) : words, kSeeGuide);
}

}  // namespace zentrel
