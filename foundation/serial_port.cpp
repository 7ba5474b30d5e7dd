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

bool TCommunication::Refuse(uint32_t error, const char* text) {
  SetError(error);
  LogError(*this, "%s", text);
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
