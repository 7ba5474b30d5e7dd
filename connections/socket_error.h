#pragma once
// Names for the error codes the socket layer stores: errno values by their POSIX names
// ("ECONNREFUSED"), resolver failures (the negative EAI_ codes of getaddrinfo) by theirs; on
// Windows the WinSock codes by theirs ("WSAECONNREFUSED", "WSAHOST_NOT_FOUND").
// A log line reads "<operation> KO(<name>)", or "<operation> KO(<number>)" for a code
// without a name.
#include <string>

namespace zentrel {

// Null when the code has no name.
const char* SocketErrorName(int error);
// The system's own words for the code ("Connection refused").
std::string SocketErrorWords(int error);
std::string FormatSocketError(const char* operation, int error);

}  // namespace zentrel
