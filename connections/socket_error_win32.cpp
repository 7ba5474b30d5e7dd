/*
 * Windows names and words for the socket layer's error codes. SocketErrorName turns each listed
 * WinSock constant into its own spelling, and SocketErrorWords asks the system for an English
 * message. When the system has no text, SocketErrorWords falls back to that name, and then to
 * "error N".
 */
#include <winsock2.h>
#include <windows.h>

#include "connections/socket_error.h"
#include "foundation/wide_text.h"

namespace zentrel {

const char* SocketErrorName(int error) {
  switch (error) {
// Each use expands to a case label that returns the constant's name as a string literal, so
// WSAECONNREFUSED gives "WSAECONNREFUSED".
#define ZENTREL_NAME(code) \
  case code:               \
    return #code;
    // The WinSock errors a TCP client can meet; getaddrinfo reports in the same numbers.
    ZENTREL_NAME(WSAEINTR)
    ZENTREL_NAME(WSAEBADF)
    ZENTREL_NAME(WSAEACCES)
    ZENTREL_NAME(WSAEFAULT)
    ZENTREL_NAME(WSAEINVAL)
    ZENTREL_NAME(WSAEMFILE)
    ZENTREL_NAME(WSAEWOULDBLOCK)
    ZENTREL_NAME(WSAEINPROGRESS)
    ZENTREL_NAME(WSAEALREADY)
    ZENTREL_NAME(WSAENOTSOCK)
    ZENTREL_NAME(WSAEDESTADDRREQ)
    ZENTREL_NAME(WSAEMSGSIZE)
    ZENTREL_NAME(WSAEPROTOTYPE)
    ZENTREL_NAME(WSAENOPROTOOPT)
    ZENTREL_NAME(WSAEPROTONOSUPPORT)
    ZENTREL_NAME(WSAESOCKTNOSUPPORT)
    ZENTREL_NAME(WSAEOPNOTSUPP)
    ZENTREL_NAME(WSAEPFNOSUPPORT)
    ZENTREL_NAME(WSAEAFNOSUPPORT)
    ZENTREL_NAME(WSAEADDRINUSE)
    ZENTREL_NAME(WSAEADDRNOTAVAIL)
    ZENTREL_NAME(WSAENETDOWN)
    ZENTREL_NAME(WSAENETUNREACH)
    ZENTREL_NAME(WSAENETRESET)
    ZENTREL_NAME(WSAECONNABORTED)
    ZENTREL_NAME(WSAECONNRESET)
    ZENTREL_NAME(WSAENOBUFS)
    ZENTREL_NAME(WSAEISCONN)
    ZENTREL_NAME(WSAENOTCONN)
    ZENTREL_NAME(WSAESHUTDOWN)
    ZENTREL_NAME(WSAETOOMANYREFS)
    ZENTREL_NAME(WSAETIMEDOUT)
    ZENTREL_NAME(WSAECONNREFUSED)
    ZENTREL_NAME(WSAELOOP)
    ZENTREL_NAME(WSAENAMETOOLONG)
    ZENTREL_NAME(WSAEHOSTDOWN)
    ZENTREL_NAME(WSAEHOSTUNREACH)
    ZENTREL_NAME(WSASYSNOTREADY)
    ZENTREL_NAME(WSAVERNOTSUPPORTED)
    ZENTREL_NAME(WSANOTINITIALISED)
    ZENTREL_NAME(WSAEDISCON)
    ZENTREL_NAME(WSATYPE_NOT_FOUND)
    ZENTREL_NAME(WSAHOST_NOT_FOUND)
    ZENTREL_NAME(WSATRY_AGAIN)
    ZENTREL_NAME(WSANO_RECOVERY)
    ZENTREL_NAME(WSANO_DATA)
#undef ZENTREL_NAME
    default:
      // Any code not listed gets null, and FormatSocketError then prints the number instead.
      return nullptr;
  }
}

std::string SocketErrorWords(int error) {
  wchar_t* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is read as a pointer to a pointer,
  // which is why &text is cast. The system allocates the text, and LocalFree releases it below.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, static_cast<DWORD>(error), MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT),
                           reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // n counts wide characters without the terminating null; 0 means the system has no message for
  // the code.
  std::wstring words = n && text ? std::wstring(text, n) : std::wstring();
  if (text) LocalFree(text);
  // Trailing line breaks, spaces and the closing period are stripped so the words can sit inside a
  // longer sentence.
  while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L'.' ||
                            words.back() == L' '))
    words.pop_back();
  if (words.empty()) {
    const char* name = SocketErrorName(error);
    // For example, an unnamed code 12345 with no message gives "error 12345".
    return name ? name : "error " + std::to_string(error);
  }
  return Utf8FromWide(words);
}

}  // namespace zentrel
