#pragma once
// CSimPtyTransport: the simulated tracker on a pseudo-terminal, standing in for its USB serial
// port. The program opens the slave side (SlavePath) as it would the tracker's port. Output can
// be paced at a baud rate (ten bits a byte); input is taken as fast as it comes. A staged link
// break closes the terminal, as pulling the cable would, and opens a fresh one.
#include <functional>
#include <memory>
#include <string>

#include "simulator/sim_io.h"
#include "simulator/sim_pacer.h"
#include "simulator/sim_scheduler.h"
#include "simulator/sim_tracker.h"

namespace zentrel {

class CSimPtyTransport {
public:
  // baud 0: no pacing. linkPath, when given, is kept as a symbolic link to the current slave.
  CSimPtyTransport(CSimTracker& tracker, TSimIo& io, int baud = 0, std::string linkPath = {});
  ~CSimPtyTransport();
  CSimPtyTransport(const CSimPtyTransport&) = delete;
  CSimPtyTransport& operator=(const CSimPtyTransport&) = delete;

  // Creates the terminal; false with errno set on failure.
  bool Open();
  const std::string& SlavePath() const { return slavePath_; }
  // Called with the new slave path after a link break reopened the terminal.
  void OnReopen(std::function<void(const std::string&)> fn) { onReopen_ = std::move(fn); }
  // Ms after a break until the new terminal appears.
  void SetReopenDelay(int64_t ms) { reopenDelayMs_ = ms; }
  // Pulls the cable now.
  void Break();

private:
  void Close();
  void OnReadable(short revents);
  void Write(std::string_view bytes);
  void FlushOut();
  void ReleaseExclusive();

  CSimTracker& tracker_;
  TSimIo& io_;
  int baud_;
  std::string linkPath_;
  TSimScheduler scheduler_;
  CSimPacer pacer_;
  int master_ = -1;
  int slave_ = -1;  // held open so the master never sees a hang-up between client sessions
  std::string slavePath_;
  std::string outbox_;
  uint64_t token_ = 0;
  uint32_t exclTimer_ = 0;
  int64_t reopenDelayMs_ = 1000;
  std::function<void(const std::string&)> onReopen_;
};

}  // namespace zentrel
