#pragma once
// CSimTcpServer: the simulated configuration server on a TCP port. Every client connection gets
// its own relay session (CSimServerSession) in front of the one simulated tracker, or of the
// tracker its login names in a fleet; a second login for a tracker while one relay runs is
// refused. Driven by TSimIo, no threads.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "simulator/sim_io.h"
#include "simulator/sim_scheduler.h"
#include "simulator/sim_server.h"
#include "simulator/sim_tracker.h"

namespace zentrel {

class CSimTcpServer {
public:
  CSimTcpServer(CSimTracker& tracker, TSimIo& io);
  CSimTcpServer(CSimServerSession::TrackerLookup lookup, TSimIo& io);
  ~CSimTcpServer();
  CSimTcpServer(const CSimTcpServer&) = delete;
  CSimTcpServer& operator=(const CSimTcpServer&) = delete;

  // host is a dotted IPv4 address; port 0 picks a free one. False with errno set on failure.
  bool Listen(const std::string& host, uint16_t port);
  uint16_t Port() const { return port_; }
  std::string Address() const;
  size_t ClientCount() const { return clients_.size(); }
  // Closes every client connection at once, without a word: a dropped network.
  void DropClients();
  // The tracker drops off the network: every relay ends with "$DISCONNECTED".
  void TrackerOffline();

private:
  struct Client {
    int fd = -1;
    std::unique_ptr<CSimServerSession> session;
    std::string outbox;
  };
  void Accept();
  void OnClient(int fd, short revents);
  void Send(int fd, std::string_view bytes);
  void Flush(Client& c);
  void CloseClient(int fd);

  CSimServerSession::TrackerLookup lookup_;
  TSimIo& io_;
  TSimScheduler scheduler_;
  int listen_ = -1;
  std::string host_;
  uint16_t port_ = 0;
  std::map<int, Client> clients_;
};

}  // namespace zentrel
