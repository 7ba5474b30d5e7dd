/*
 * BSD socket forms of the platform calls under CNBSocket. Each error is errno, read right after
 * the failing call. Resolver failures keep getaddrinfo's EAI_ codes.
 */
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "connections/socket_platform.h"

namespace zentrel::platform {

// SOCK_NONBLOCK and SOCK_CLOEXEC are set when the socket is created, so no further fcntl call is
// needed. error is 0 on success.
int OpenStreamSocket(int& error) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  error = fd < 0 ? errno : 0;
  return fd;
}

void CloseSocket(int fd) { ::close(fd); }

int LastSocketError() { return errno; }

long ReceiveSome(int fd, void* buffer, size_t size) { return ::recv(fd, buffer, size, 0); }

// MSG_NOSIGNAL: a peer that reset the link gives EPIPE here instead of killing the process.
long SendSome(int fd, const void* data, size_t length) { return ::send(fd, data, length, MSG_NOSIGNAL); }

// EINTR counts as "try later", so an interrupted call waits for the next notice instead of closing
// the socket.
bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

// A non-blocking connect answers EINPROGRESS; its outcome arrives later as a connect notice.
bool ConnectPending(int error) { return error == EINPROGRESS || error == EAGAIN || error == EINTR; }

bool IsConnectionAborted(int error) { return error == ECONNABORTED; }

int InvalidArgument() { return EINVAL; }

bool ParseIpv4(const std::string& text, in_addr& address) {
  return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

int LookUpHost(const std::string& host, in_addr& address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  // Only the first IPv4 result is used.
  if (rc == 0 && found) address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  if (found) freeaddrinfo(found);
  // A success with an empty list is reported as EAI_NONAME, so a 0 result always comes with an
  // address.
  if (rc == 0 && !found) rc = EAI_NONAME;
  // Resolver failures stay negative EAI_ codes; a system failure is its errno.
  return rc == EAI_SYSTEM ? errno : rc;
}

}  // namespace zentrel::platform
