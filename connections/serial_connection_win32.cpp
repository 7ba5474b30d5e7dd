// The serial connection's Windows parts: the port thread's priority and open errors in words.
#include <windows.h>

#include "connections/serial_connection.h"
#include "foundation/wide_text.h"

namespace zentrel {

uint32_t RaisePortThreadPriority() {
  return SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL) ? 0 : GetLastError();
}

std::string DescribeOpenError(const std::string& path, uint32_t error) {
  const char* reason = nullptr;
  const char* fix = nullptr;
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_NOT_CONNECTED:
      reason = "no such device";
      fix = "is the tracker plugged in? 'zentrel-cli ports' lists the serial ports";
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      // Windows opens a COM port for one program only; a second open is refused this way.
      reason = "the port is busy";
      fix = "another program holds the port (a terminal, another ZentrelTool?)";
      break;
    case kErrInvalidParameter:  // a name too long to be a path
    case ERROR_INVALID_NAME:
      reason = "not a valid port name";
      fix = "give the tracker's port, e.g. COM7; 'zentrel-cli ports' lists them";
      break;
    case ERROR_BAD_DEVICE:
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
      reason = "not a serial port";
      fix = "give the tracker's port, e.g. COM7; 'zentrel-cli ports' lists them";
      break;
    default:
      break;
  }
  std::string text = "cannot open " + path + ": ";
  if (reason) {
    text += reason;
  } else {
    wchar_t* words = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT),
                             reinterpret_cast<wchar_t*>(&words), 0, nullptr);
    std::wstring wide = n && words ? std::wstring(words, n) : std::wstring();
    if (words) LocalFree(words);
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L'.'))
      wide.pop_back();
    text += wide.empty() ? "error " + std::to_string(error) : Utf8FromWide(wide);
  }
  text += " — ";
  text += fix ? fix : "see README, Troubleshooting";
  return text;
}

}  // namespace zentrel
