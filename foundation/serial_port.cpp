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

// The checks every transfer call makes whatever the platform, written once here; the platform
// files hold only what talks to the device.
bool TCommunication::ARead_Begin(const TCommRequest& request, TEvent* event) {
  if (!(accessMode_ & kCommRead)) return Refuse(kDeniedError, "ARead_Begin KO(denied)");
  if (!open_) return Refuse(kNotOpenError, "ARead_Begin KO(not open)");
  if (!Claim(read_, request, event, "ARead_Begin KO(active)")) return false;
  LogTrace(*this, "ARead_Begin");
  return StartRead(request, event);
}

bool TCommunication::AWrite_Begin(const TCommRequest& request, TEvent* event) {
  if (!(accessMode_ & kCommWrite)) return Refuse(kDeniedError, "AWrite_Begin KO(denied)");
  if (!open_) return Refuse(kNotOpenError, "AWrite_Begin KO(not open)");
  if (!Claim(write_, request, event, "AWrite_Begin KO(active)")) return false;
  LogTrace(*this, "AWrite_Begin");
  return StartWrite(request, event);
}

bool TCommunication::ARead_End(TCommResult& result) {
  if (!(accessMode_ & kCommRead)) return Refuse(kDeniedError, "ARead_End KO(denied)");
  if (!read_.event) return NotActive("ARead_End KO(not active)");
  LogTrace(*this, "ARead_End");
  return EndTransfer(read_, &TCommunication::CollectRead, result);
}

bool TCommunication::AWrite_End(TCommResult& result) {
  if (!(accessMode_ & kCommWrite)) return Refuse(kDeniedError, "AWrite_End KO(denied)");
  if (!write_.event) return NotActive("AWrite_End KO(not active)");
  LogTrace(*this, "AWrite_End");
  return EndTransfer(write_, &TCommunication::CollectWrite, result);
}

// A transfer that completed at once kept its result; any other asks the platform. Either way the
// record is cleared only once the result is in hand.
bool TCommunication::EndTransfer(Operation& op, bool (TCommunication::*collect)(TCommResult&),
                                 TCommResult& result) {
  if (op.completedAtOnce) {
    result = op.result;
  } else if (!(this->*collect)(result)) {
    return false;
  }
  op.Clear();
  return true;
}

bool TCommunication::NotActive(const char* text) {
  SetError(kErrNotActive);
  LogTrace(*this, "%s", text);
  return false;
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
