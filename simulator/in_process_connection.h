#pragma once
// CInProcessConnection: a connection whose far end is the simulated tracker in this process. It
// behaves like the real ones towards the command processor: bytes staged and flushed reach the
// tracker, the tracker's bytes arrive in the receive line buffer, and every happening is announced
// by posting the notify message (wParam = Key()) for HandleEvent to pick up on the loop's thread.
//
// Type 1 stands for the USB serial port: open at once, bytes straight through. Type 2 stands for
// the configuration server: it logs in to a simulated server session with the tracker ID and
// password and walks Connecting, LoggingIn, WaitingTracker and Connected as the server answers;
// its bytes travel hex-encoded in the relay lines and through the tracker's mobile-data leg.
#include <cstdint>
#include <memory>
#include <string>

#include "connections/connection_base.h"
#include "connections/line_buffer.h"
#include "simulator/sim_scheduler.h"
#include "simulator/sim_server.h"
#include "simulator/sim_tracker.h"

namespace zentrel {

class CInProcessConnection : public CConnectionBase {
public:
  // Serial path.
  explicit CInProcessConnection(CSimTracker& tracker);
  // Configuration-server path.
  CInProcessConnection(CSimTracker& tracker, uint32_t trackerId, std::string password);
  ~CInProcessConnection() override;

  int Write(const uint8_t* data, uint32_t length, int& accepted) override;
  void SetNotify(EventHandle window, uint32_t message) override;
  int GetState() override { return state_; }
  int Open() override;
  int Close(bool force) override;
  CRxBuffer& GetRxBuffer() override { return rx_; }
  int HandleEvent(uintptr_t param1, intptr_t param2, uint32_t& flags) override;
  int Flush() override;

  // What the first message parameter carries for this connection.
  uintptr_t Key() const { return key_; }
  int32_t RelayNumber() const { return relay_; }
  // The link fails now, as an unplugged cable or a dropped TCP connection would.
  void Break();

private:
  void Raise(uint32_t bits);
  void Post();
  void AttachSerial();
  void StartServerLogin();
  void OnServerBytes(std::string_view bytes);
  void OnServerLine(std::string_view line);
  void Fail();
  void TearDown();

  CSimTracker& tracker_;
  uint32_t trackerId_ = 0;
  std::string password_;
  const uintptr_t key_;
  TSimScheduler scheduler_;
  std::unique_ptr<CSimServerSession> session_;
  std::unique_ptr<CSimServerSession> retired_;  // ended from inside its own call; freed next pass
  std::string serverInput_;
  uint32_t sessionGen_ = 0;
  uint64_t attachToken_ = 0;
  int32_t state_ = Closed;
  int32_t relay_ = 0;
  uint32_t pending_ = 0;  // event bits not yet reported
  bool posted_ = false;   // a notification is on its way
  bool failed_ = false;   // the next HandleEvent reports the failure
  std::string inbox_;     // tracker bytes not yet in the line buffer
  CRxBuffer rx_;
};

}  // namespace zentrel
