#pragma once
// The calls under CNBSocket whose form differs between BSD sockets (socket_posix.cpp) and WinSock
// (socket_win32.cpp). Sockets travel as int; errors are errno values or WinSock codes.
#include <cstddef>
#include <string>

#include "connections/socket.h"

namespace zentrel::platform {

// A non-blocking stream socket that no child process inherits; -1 with the error in `error`.
int OpenStreamSocket(int& error);
void CloseSocket(int fd);
// The error of the last failed socket call on this thread.
int LastSocketError();
// recv/send; negative on failure. A send never raises a signal.
long ReceiveSome(int fd, void* buffer, size_t size);
long SendSome(int fd, const void* data, size_t length);
// A call that would have to wait: try again after the next notice.
bool WouldBlock(int error);
// A connect that is under way (its end comes as a connect notice).
bool ConnectPending(int error);
// The reset that ends a link we closed ourselves.
bool IsConnectionAborted(int error);
// The "invalid argument" code (a watch the loop refused).
int InvalidArgument();
// A dotted IPv4 address ("127.0.0.1"); false for anything else, host names included.
bool ParseIpv4(const std::string& text, in_addr& address);
// getaddrinfo for IPv4; 0 or the resolver's code as the socket layer stores it.
int LookUpHost(const std::string& host, in_addr& address);

}  // namespace zentrel::platform
