// The serial connection's Windows parts: the port thread's priority and which words an open error gets.
#include <windows.h>

#include "connections/link_failure_texts.h"
#include "connections/serial_connection.h"
#include "connections/system_error_words.h"

namespace zentrel {

uint32_t RaisePortThreadPriority() {
  return SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL) ? 0 : GetLastError();
}

std::string DescribeOpenError(const std::string& path, uint32_t error) {
  using namespace link_text;
  constexpr char kHeldByAnother[] = "его держит другая программа (терминал, другая копия ZentrelTool?)";
  constexpr char kGivePort[] = "укажите порт трекера, например COM7";
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_NOT_CONNECTED:
      return OpenFailureText(path, kNoSuchDevice, kCheckCable);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      // Windows opens a COM port for one program only; a second open is refused this way.
      return OpenFailureText(path, kPortBusy, kHeldByAnother);
    case kErrInvalidParameter:  // a name too long to be a path
    case ERROR_INVALID_NAME:
      return OpenFailureText(path, kBadPortName, kGivePort);
    case ERROR_BAD_DEVICE:
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
      return OpenFailureText(path, kNotSerialPort, kGivePort);
    default:
      break;
  }
  const std::string words = SystemErrorWords(error);
  return OpenFailureText(path, words.empty() ? ErrorNumberText(error) : words, kSeeGuide);
}

}  // namespace zentrel
