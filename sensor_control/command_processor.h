#pragma once
// CCommandProcessorBase: the line engine between the state machine and one tracker connection.
// It writes command lines, keeps the commands awaiting completion in order, takes the tracker's
// lines from the connection's receive buffer and decides for each whether it answers or completes
// the oldest command or is an unsolicited result code (URC). It knows nothing of the tracker's
// command set: patterns and reactions come from the derived classes.
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>

#include "connections/connection_base.h"
#include "connections/line_buffer.h"
#include "foundation/logger.h"
#include "foundation/ref_count.h"
#include "sensor_control/connection_wnd.h"

namespace zentrel {

// Completion codes of a command.
enum CompletionCode : int32_t {
  kResultOk = 0,
  kResultUnknownCommand = 1,  // "+RESP:" ... "UNKNOWN COMMAND"
  kResultInvalidRequest = 2,  // "+RESP:" ... "INVALID REQUEST"
  kResultPermission = 14,     // "+RESP:" ... "ERROR PERMISION" (the tracker's spelling)
  kResultTimeout = 15,        // the deadline passed
};

// One command written to the tracker and not yet reported to the derived class.
struct CommandRequest {
  int32_t commandId = 0;
  const AnswerPattern* answerPattern = nullptr;  // may be a pattern without prefix: no data line
  int32_t result = 0;
  int64_t deadline = kNoDeadline;
  // The time-out the deadline was made from. A raw block renews the deadline from it with every
  // piece that arrives, so a long block that keeps flowing does not time out.
  int64_t timeoutMs = 0;
};

class CCommandProcessorBase : public CConnectionWnd {
public:
  // Events reported through Notify.
  enum NotifyEvent : int32_t {
    ConnectionChanged = 0,
    LinkLost = 1,
    AllAnswered = 2,
    SomeFailed = 3,  // parameter: bits (1 << (result % 32)) of all completed results
    TimedOut = 4,
    UrcParsed = 5,  // parameter: URC id
    UrcBad = 6,     // parameter: URC id
    BadLine = 7,
    StepTimer = 8,
  };

  // A configuration-server connection relays through a server: answers take that much longer.
  static constexpr int64_t kServerExtraMs = 30000;
  static constexpr uint32_t kReleaseDelayMs = 10;

  CCommandProcessorBase() = default;
  ~CCommandProcessorBase() override;

  // 1 written (staged), -1 no connection.
  int SendRequest(std::string_view text, const CommandRequest& request);
  // The connection's Flush result, -1 without a connection.
  int FlushOutput();
  void Disconnect(bool force);
  void Detach();
  void Reset();
  void Shutdown();
  void RearmDeadline();
  void ReceiveLines();

  // Stores the connection, points its notifications at our window and opens it. When Open gives
  // less than 1 the connection is dropped again. Returns Open's result; 0 when a connection
  // exists already.
  int AttachConnection(const TRef<CConnectionBase>& connection);

  // The traffic log and the exchange log; either may be empty. Released by Reset and Shutdown.
  void SetLogs(const TRef<CLogger>& trafficLog, const TRef<CLogger>& exchangeLog) {
    trafficLog_ = trafficLog;
    exchangeLog_ = exchangeLog;
  }
  const TRef<CLogger>& TrafficLog() const { return trafficLog_; }
  const TRef<CLogger>& ExchangeLog() const { return exchangeLog_; }

  const TRef<CConnectionBase>& Connection() const { return connection_; }
  bool HasRetiredConnection() const { return static_cast<bool>(retired_); }
  const std::deque<CommandRequest>& Pending() const { return pending_; }
  const std::deque<CommandRequest>& Completed() const { return completed_; }
  bool RawMode() const { return rawMode_; }

protected:
  struct UrcHandler {
    int32_t urcId;
    const AnswerPattern* pattern;
  };

  void OnEvent(uintptr_t wParam, intptr_t lParam) override;
  void OnTimer(uint32_t timerId) override;
  virtual void OnAnswer(int32_t /*commandId*/) {}
  virtual void OnUrc(int32_t /*urcId*/) {}
  virtual void OnCompleted(bool timedOut);
  virtual void OnRawData(int32_t /*commandId*/, const uint8_t* /*bytes*/, uint32_t /*count*/) {}
  virtual void Notify(int32_t event, uint32_t param) = 0;
  // What the traffic log shows of a line we send; the tracker command set masks secrets here.
  virtual std::string TrafficText(std::string_view text) const { return std::string(text); }

  // The receive buffer of the current connection; only valid while a connection is held. Derived
  // parsers read the fields of the line just matched from it.
  CRxBuffer& Rx() const { return connection_->GetRxBuffer(); }

  // Raw mode: bytes up to "$EOF" belong to the oldest command and are not lines.
  void SetRawMode(bool on) { rawMode_ = rawStart_ = on; }
  // Moves the oldest command's deadline to now + its time-out (plus the server's extra time):
  // the deadline of a raw block counts from the last piece received, not from the sending.
  void RenewOldestDeadline();
  void WriteTraffic(bool received, std::string_view text) const {
    if (trafficLog_) trafficLog_->WriteTraffic(received, text);
  }

  TRef<CConnectionBase> connection_;
  std::deque<CommandRequest> pending_;
  std::deque<CommandRequest> completed_;
  std::map<uint32_t, UrcHandler> urcHandlers_;  // tried in ascending key order
  TRef<CLogger> trafficLog_;

private:
  void CompleteOldest(int32_t result);
  void ClearLists();
  void ProcessLine(CRxBuffer& rx);
  // Returns true when "$EOF" ended the block.
  bool ScanRawBlock(CRxBuffer& rx);

  TRef<CConnectionBase> retired_;
  TRef<CLogger> exchangeLog_;
  bool rawMode_ = false;
  // No byte of the block seen yet: an LF here is the rest of the answer line's CR LF, split off
  // by the reception boundary, and not data.
  bool rawStart_ = false;
};

}  // namespace zentrel
