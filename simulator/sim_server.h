#pragma once
// CSimServerSession: the configuration server's side of one client connection. It checks the
// login ("$CONNECT:<tracker id>,1,1,<password>") against the simulated tracker, answers with a
// relay number ("$CONNECT:<n>"), reports the tracker online ("$CONNECTED") once it is reachable,
// and then relays: "$CANDATA:<hex>" lines go to the tracker as bytes, the tracker's bytes come
// back in "$CANDATAANSWER:<hex>" lines; "$DISCONNECT:<n>" ends the relay with "$DISCONNECTED".
// The leg between server and tracker is the tracker's mobile-data link: it adds latency and
// limits throughput as the options say. Transport-neutral: the TCP listener and the in-process
// connection both feed it bytes and carry its output. A server of one tracker checks the login
// against it; a fleet's server finds the tracker the login names through a lookup.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "simulator/sim_pacer.h"
#include "simulator/sim_scheduler.h"
#include "simulator/sim_tracker.h"

namespace zentrel {

class CSimServerSession {
public:
  using Output = std::function<void(std::string_view)>;
  enum class State { LoggingIn, WaitingTracker, Relaying, Ended };
  // The tracker a login names, or null with the refusal word ("LOGIN", "BUSY") set.
  using TrackerLookup = std::function<CSimTracker*(uint32_t trackerId, std::string_view password, std::string& refusal)>;

  // out carries bytes to the client; close asks the transport to end the client connection (it
  // is called from a loop callback, never from inside Input).
  CSimServerSession(CSimTracker& tracker, Output out, std::function<void()> close);
  CSimServerSession(TMessageLoop& loop, TrackerLookup lookup, Output out, std::function<void()> close);
  ~CSimServerSession();
  CSimServerSession(const CSimServerSession&) = delete;
  CSimServerSession& operator=(const CSimServerSession&) = delete;

  void Input(std::string_view bytes);

  State GetState() const { return state_; }
  uint32_t RelayNumber() const { return relay_; }
  // Logins with this tracker ID and password are accepted while no other relay holds it.
  static TrackerLookup SingleTracker(CSimTracker& tracker);
  // Fault on demand: the tracker drops off the mobile network.
  void TrackerOffline();

  // Longest "$CANDATAANSWER:" payload in bytes.
  static constexpr size_t kAnswerChunk = 512;

private:
  void HandleLine(std::string_view line);
  void Refuse(std::string_view reason);
  void GoOnline();
  void EndRelay();

  TrackerLookup lookup_;
  CSimTracker* tracker_ = nullptr;  // from the accepted login on
  Output out_;
  std::function<void()> close_;
  TSimScheduler scheduler_;
  CSimPacer up_;    // server → tracker
  CSimPacer down_;  // tracker → server
  State state_ = State::LoggingIn;
  uint32_t relay_ = 0;
  uint64_t attachToken_ = 0;
  std::string input_;
};

}  // namespace zentrel
