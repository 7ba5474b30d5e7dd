#pragma once
// CConnectionBase: the byte link between the command processor and a tracker. A connection posts
// its notify message to the processor's event window; the processor hands the two parameters back
// to HandleEvent on the loop's thread. Outgoing bytes are staged with Append and pushed by Flush.
#include <cstdint>
#include <string>

#include "foundation/message_loop.h"
#include "foundation/ref_count.h"

namespace zentrel {

class CRxBuffer;

class CConnectionBase : public CRefCount {
public:
  enum Type : int32_t { kSerial = 1, kConfigServer = 2 };
  enum State : int32_t {
    Closed = 0,
    Disconnecting = 1,
    Connecting = 2,
    LoggingIn = 3,
    WaitingTracker = 4,
    Connected = 5,
  };
  enum EventBits : uint32_t { RxData = 1, TxDone = 2, StateChanged = 8 };
  static constexpr int32_t kStagingSize = 1024;

  CConnectionBase(Type type, std::string target) : type_(type), target_(std::move(target)) {}

  virtual int Write(const uint8_t* data, uint32_t length, int& accepted) = 0;
  virtual void SetNotify(EventHandle window, uint32_t message) = 0;
  virtual int GetState() = 0;
  virtual int Open() = 0;
  virtual int Close(bool force) = 0;
  virtual CRxBuffer& GetRxBuffer() = 0;
  virtual int HandleEvent(uintptr_t param1, intptr_t param2, uint32_t& flags) = 0;
  virtual int Flush();

  int Append(uint32_t length, const void* data);

  int32_t ConnectionType() const { return type_; }
  const std::string& Target() const { return target_; }
  int32_t StagedCount() const { return staged_; }
  const uint8_t* StagedBytes() const { return staging_; }

protected:
  void SetTarget(std::string target) { target_ = std::move(target); }
  void ClearStaged() { staged_ = 0; }

  EventHandle notifyWindow_ = 0;
  uint32_t notifyMessage_ = 0;

private:
  int32_t type_;
  std::string target_;
  int32_t staged_ = 0;
  uint8_t staging_[kStagingSize]{};
};

}  // namespace zentrel
