// The parts of the serial port that are the same on every platform: naming and the bookkeeping
// of the one read and one write in flight.
#include "foundation/serial_port.h"

#include "foundation/clock.h"
#include "foundation/thread.h"

namespace zentrel {

TCommunication::TCommunication(const char* portName, uint32_t inQueueSize, uint32_t outQueueSize,
                               uint32_t accessMode)
    : THandleObject(portName ? std::string_view(portName) : std::string_view()),
      inQueueSize_(inQueueSize), outQueueSize_(outQueueSize), accessMode_(accessMode) {
  std::string_view name = portName ? std::string_view(portName) : std::string_view();
  if (name.size() > kMaxPortName) {
    Invalidate(kErrInvalidParameter);
    return;
  }
  portName_.assign(name);
  if (!name.empty() && name.back() == ':') name.remove_suffix(1);
  SetFriendlyName(portName ? name : std::string_view("Port"));
}

// The device is open: read its settings, as found and as the copies the owner edits.
bool TCommunication::FinishCreate() {
  bool ok = SetupComm(inQueueSize_, outQueueSize_);
  ok = ok && GetCommState(stateFound);
  ok = ok && GetCommTimeouts(timeoutsFound);
  if (!ok) {
    const uint32_t error = Error();
    CloseHandle();
    SetError(error);
    LogTrace(*this, "Create KO");
    return false;
  }
  stateToApply = stateFound;
  timeoutsToApply = timeoutsFound;
  read_.Clear();
  write_.Clear();
  open_ = true;
  LogTrace(*this, "Create OK");
  return true;
}

bool TCommunication::Destroy() {
  if (!open_) return true;
  LogTrace(*this, "Destroy");
  PurgeComm(kPurgeRxClear | kPurgeTxClear | kPurgeRxAbort | kPurgeTxAbort);
  read_.Clear();
  write_.Clear();
  CloseHandle();
  open_ = false;
  return true;
}

bool TCommunication::Refuse(uint32_t error, const char* text) {
  SetError(error);
  LogError(*this, "%s", text);
  return false;
}

// A cancel with nothing in progress has nothing to do; otherwise the purge ends the transfer.
bool TCommunication::ARead_Cancel() {
  if (!(accessMode_ & kCommRead)) return Refuse(kDeniedError, "ARead_Cancel KO(denied)");
  if (!read_.event) return true;
  LogTrace(*this, "ARead_Cancel");
  return PurgeComm(kPurgeRxAbort);
}

bool TCommunication::AWrite_Cancel() {
  if (!(accessMode_ & kCommWrite)) return Refuse(kDeniedError, "AWrite_Cancel KO(denied)");
  if (!write_.event) return true;
  LogTrace(*this, "AWrite_Cancel");
  return PurgeComm(kPurgeTxClear | kPurgeTxAbort);
}

bool TCommunication::Claim(Operation& op, const TCommRequest& request, TEvent* event,
                           const char* activeText) {
  if (op.event) return Refuse(kErrAlreadyActive, activeText);
  if (!event) return Refuse(kErrInvalidParameter, activeText);
  event->Reset();
  op.Clear();
  op.event = event;
  op.request = request;
  op.startMs = static_cast<int64_t>(PreciseFileTime() / 10000);
  return true;
}

void TCommunication::Release(Operation& op) {
  if (op.event) op.event->Reset();
  op.Clear();
}

void TCommunication::Finish(Operation& op, uint32_t error) {
  op.finished = true;
  op.error = error;
  op.event->Set();
}

}  // namespace zentrel
