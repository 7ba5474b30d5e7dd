/*
 * WinSock forms of the platform calls. StartWinSock runs WSAStartup once, on the first socket open
 * or look-up. SOCKET handles are narrowed to int here and widened back at each call.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "connections/socket_platform.h"

namespace zentrel::platform {
namespace {

// WinSock must be started once per process before any call.
bool StartWinSock() {
  // A static local is initialised once, even with several threads calling. A failed start is kept
  // and never retried.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

}  // namespace

int OpenStreamSocket(int& error) {
  StartWinSock();
  // WSA_FLAG_NO_HANDLE_INHERIT keeps child processes from inheriting the socket.
  SOCKET s = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) {
    error = WSAGetLastError();
    return -1;
  }
  u_long nonBlocking = 1;  // WSAAsyncSelect makes it so too; this covers the connect before it
  ioctlsocket(s, FIONBIO, &nonBlocking);
  error = 0;
  // Socket handles carry 32 significant bits, like every kernel handle.
  return static_cast<int>(s);
}

void CloseSocket(int fd) { ::closesocket(static_cast<SOCKET>(fd)); }

int LastSocketError() { return WSAGetLastError(); }

long ReceiveSome(int fd, void* buffer, size_t size) {
  // The size is cast to int, so a single call handles at most INT_MAX bytes.
  return ::recv(static_cast<SOCKET>(fd), static_cast<char*>(buffer), static_cast<int>(size), 0);
}

long SendSome(int fd, const void* data, size_t length) {
  return ::send(static_cast<SOCKET>(fd), static_cast<const char*>(data), static_cast<int>(length), 0);
}

// WSAEINTR is treated like a blocked call: the caller waits for the next notice.
bool WouldBlock(int error) { return error == WSAEWOULDBLOCK || error == WSAEINTR; }

// A non-blocking connect reports WSAEWOULDBLOCK while it is still under way.
bool ConnectPending(int error) { return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS; }

bool IsConnectionAborted(int error) { return error == WSAECONNABORTED; }

int InvalidArgument() { return WSAEINVAL; }

bool ParseIpv4(const std::string& text, in_addr& address) {
  return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

int LookUpHost(const std::string& host, in_addr& address) {
  StartWinSock();
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (rc == 0 && found) address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  if (found) freeaddrinfo(found);
  // An empty result list becomes WSAHOST_NOT_FOUND. Other getaddrinfo failures are already WinSock
  // codes and are returned as they are.
  if (rc == 0 && !found) rc = WSAHOST_NOT_FOUND;
  return rc;
}

}  // namespace zentrel::platform
