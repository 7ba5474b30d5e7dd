#include "simulator/sim_tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace zentrel {

CSimTcpServer::CSimTcpServer(CSimTracker& tracker, TSimIo& io)
    : CSimTcpServer(CSimServerSession::SingleTracker(tracker), io) {}

CSimTcpServer::CSimTcpServer(CSimServerSession::TrackerLookup lookup, TSimIo& io)
    : lookup_(std::move(lookup)), io_(io), scheduler_(io.Loop()) {}

CSimTcpServer::~CSimTcpServer() {
  std::vector<int> fds;
  for (const auto& [fd, c] : clients_) fds.push_back(fd);
  for (int fd : fds) CloseClient(fd);
  if (listen_ >= 0) {
    io_.Unwatch(listen_);
    close(listen_);
  }
}

bool CSimTcpServer::Listen(const std::string& host, uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
    errno = EINVAL;
    return false;
  }
  listen_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listen_ < 0) return false;
  int one = 1;
  setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // A fleet run opens many connections at once; a short backlog would make some wait a second.
  if (bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listen_, SOMAXCONN) != 0) {
    int e = errno;
    close(listen_);
    listen_ = -1;
    errno = e;
    return false;
  }
  socklen_t len = sizeof addr;
  getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
  host_ = host;
  port_ = ntohs(addr.sin_port);
  io_.Watch(listen_, POLLIN, [this](short) { Accept(); });
  return true;
}

std::string CSimTcpServer::Address() const { return host_ + ":" + std::to_string(port_); }

void CSimTcpServer::Accept() {
  for (;;) {
    int fd = accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    Client& c = clients_[fd];
    c.fd = fd;
    c.session = std::make_unique<CSimServerSession>(
        io_.Loop(), lookup_, [this, fd](std::string_view bytes) { Send(fd, bytes); },
        [this, fd] { scheduler_.After(0, [this, fd] { CloseClient(fd); }); });
    io_.Watch(fd, POLLIN, [this, fd](short r) { OnClient(fd, r); });
  }
}

void CSimTcpServer::OnClient(int fd, short revents) {
  auto it = clients_.find(fd);
  if (it == clients_.end()) return;
  if (revents & POLLOUT) Flush(it->second);
  if (!(revents & (POLLIN | POLLHUP | POLLERR))) return;
  char buf[4096];
  for (;;) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n > 0) {
      it->second.session->Input(std::string_view(buf, static_cast<size_t>(n)));
      it = clients_.find(fd);
      if (it == clients_.end()) return;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    // The client closed or the connection failed: its relay ends with it.
    CloseClient(fd);
    return;
  }
}

void CSimTcpServer::Send(int fd, std::string_view bytes) {
  auto it = clients_.find(fd);
  if (it == clients_.end()) return;
  it->second.outbox.append(bytes);
  Flush(it->second);
}

void CSimTcpServer::Flush(Client& c) {
  while (!c.outbox.empty()) {
    ssize_t n = send(c.fd, c.outbox.data(), c.outbox.size(), MSG_NOSIGNAL);
    if (n > 0) {
      c.outbox.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  io_.SetEvents(c.fd, c.outbox.empty() ? POLLIN : POLLIN | POLLOUT);
}

void CSimTcpServer::CloseClient(int fd) {
  auto it = clients_.find(fd);
  if (it == clients_.end()) return;
  io_.Unwatch(fd);
  // The session lets go of the tracker as it goes.
  auto session = std::move(it->second.session);
  clients_.erase(it);
  session.reset();
  close(fd);
}

void CSimTcpServer::DropClients() {
  std::vector<int> fds;
  for (const auto& [fd, c] : clients_) fds.push_back(fd);
  for (int fd : fds) {
    // Reset rather than an orderly close, as a broken network leaves it.
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    CloseClient(fd);
  }
}

void CSimTcpServer::TrackerOffline() {
  for (auto& [fd, c] : clients_) c.session->TrackerOffline();
}

}  // namespace zentrel
