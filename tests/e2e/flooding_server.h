/*
 * Runs a loopback TCP server on its own thread that takes one client at a time. Once the client
 * has sent any newline-terminated line, it answers with a connect line and then streams oversized
 * info lines whenever the socket is writable. Serve polls the listener, Flood drives one
 * connection, and Send and Receive share the received buffer so incoming bytes are still read
 * while a send is stalled. The atomic fields are written by the server thread and read by the
 * test. Every loop checks stop_ and polls with a 100 ms timeout, so the destructor's join returns
 * shortly after stop_ is set.
 */
#pragma once
// A hostile configuration server for the end-to-end tests: it takes the login, then sends lines
// without end — lines longer than a log line holds, and lines longer than the client's whole
// buffer — as fast as the client reads them, until the client goes. It notes whether the client
// still logged out properly.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>

namespace zentrel::e2e {

class FloodingServer {
public:
  // Binding to port 0 lets the kernel pick a free port, which getsockname then reads back. If any
  // step fails, no thread starts and port_ stays 0, so Address reports port 0.
  FloodingServer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 8) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~FloodingServer() {
    // Set before the join, since the thread's loops only end by seeing stop_ or by the client
    // going.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) close(listener_);
  }
  FloodingServer(const FloodingServer&) = delete;
  FloodingServer& operator=(const FloodingServer&) = delete;

  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  uint64_t BytesSent() const { return sent_; }
  bool LoggedOut() const { return loggedOut_; }

private:
  void Serve() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) Flood(client);
    }
  }

  void Flood(int client) {
    // The longer line appears on passes 0, 8, 16 and so on when writable. n counts loop passes,
    // including poll timeouts, not lines sent.
    const std::string longLine = "$INFO:" + std::string(3000, 'L') + "\r\n";
    const std::string overLongLine = "$INFO:" + std::string(100000, 'O') + "\r\n";
    bool loggedIn = false;
    std::string received;
    for (uint64_t n = 0; !stop_; ++n) {
      pollfd p{client, POLLIN | POLLOUT, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      // A hang-up or error also goes through Receive, whose read then returns 0 or fails, ending
      // the connection.
      if ((p.revents & (POLLIN | POLLHUP | POLLERR)) && !Receive(client, received)) break;
      // Any newline received so far counts as the login line. The continue keeps the connect reply
      // from being followed by flood data on the same pass.
      if (!loggedIn && received.find('\n') != std::string::npos) {
        loggedIn = Send(client, "$CONNECT:1\r\n", received);
        continue;
      }
      if (loggedIn && (p.revents & POLLOUT) && !Send(client, n % 8 == 0 ? overLongLine : longLine, received)) break;
    }
    close(client);
  }

  // False once the client has gone.
  bool Receive(int client, std::string& received) {
    char buffer[4096];
    const ssize_t got = recv(client, buffer, sizeof buffer, MSG_DONTWAIT);
    // With MSG_DONTWAIT, EAGAIN only means nothing is waiting to be read, so the client is still
    // there.
    if (got == 0 || (got < 0 && errno != EAGAIN)) return false;
    if (got > 0) received.append(buffer, static_cast<size_t>(got));
    // The whole accumulated buffer is searched each time, and once set the flag stays true.
    if (received.find("$DISCONNECT:") != std::string::npos) loggedOut_ = true;
    return true;
  }

  bool Send(int client, const std::string& bytes, std::string& received) {
    size_t done = 0;
    while (done < bytes.size() && !stop_) {
      // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE in the test
      // process.
      const ssize_t n = send(client, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && errno != EAGAIN) return false;
      // While the client's receive buffer is full, this waits up to 100 ms and keeps reading, so a
      // logout or hang-up is noticed even in the middle of a 100000-byte line.
      if (n < 0) {
        pollfd p{client, POLLIN | POLLOUT, 0};
        poll(&p, 1, 100);
        if ((p.revents & (POLLIN | POLLHUP | POLLERR)) && !Receive(client, received)) return false;
        continue;
      }
      done += static_cast<size_t>(n);
      // Counts bytes the kernel accepted, which the client may not all have read.
      sent_ += static_cast<uint64_t>(n);
    }
    return true;
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> sent_{0};
  std::atomic<bool> loggedOut_{false};
};

}  // namespace zentrel::e2e
