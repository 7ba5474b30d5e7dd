#pragma once
// CSerialConnection: the connection to a tracker over its USB serial port. A port thread owns the
// port and does every read and write on it; finished transfers reach the loop's thread through
// two 1024-byte areas and the pending event bits. Each area has one owner at a time, handed over
// by signalling an event (loop thread to port thread) or by posting an event bit (port thread to
// loop thread), so the areas themselves need no lock; only the pending bits are guarded.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "connections/connection_base.h"
#include "connections/line_buffer.h"
#include "foundation/lock.h"
#include "foundation/message_loop.h"
#include "foundation/serial_port.h"
#include "foundation/thread.h"

namespace zentrel {

class CSerialConnection : public CConnectionBase, public TThread {
public:
  static constexpr uint32_t kDefaultBaudRate = 115200;
  static constexpr uint32_t kAreaSize = 1024;
  // Port thread events, served in this order after the exit event.
  enum PortEvent : uint32_t { StartRead = 0, StartWrite = 1, ReadDone = 2, WriteDone = 3 };

  // target: "PATH[:BAUD]".
  explicit CSerialConnection(std::string target);
  ~CSerialConnection() override;

  // Counted references hold the connection through its connection count.
  using CConnectionBase::AddRef;
  using CConnectionBase::Release;

  int Write(const uint8_t* data, uint32_t length, int& accepted) override;
  void SetNotify(EventHandle window, uint32_t message) override;
  int GetState() override;
  int Open() override;
  int Close(bool force) override;
  CRxBuffer& GetRxBuffer() override { return rx_; }
  int HandleEvent(uintptr_t param1, intptr_t param2, uint32_t& flags) override;

  uint32_t ConnectionNumber() const { return number_; }
  uint32_t BaudRate() const { return baud_; }
  // Why the last Open failed (an errno value, or one of foundation/error_codes.h); 0 after an
  // Open that succeeded.
  uint32_t OpenError() const { return openError_; }

  // Splits "PATH[:BAUD]" at the last colon when only digits follow it (a device path such as
  // /dev/serial/by-path/...-usb-0:1:1.0 keeps its colons). A missing or zero rate gives 115200.
  static void ParseTarget(const std::string& target, std::string& path, uint32_t& baud);

protected:
  bool AfterCreate() override;
  void BeforeDestroy() override;
  int DoEvent(uint32_t number) override;
  DeviceWait GetDeviceWait() override;
  void OnDeviceWait(short revents) override;

private:
  bool OnStartRead();
  bool OnStartWrite();
  bool OnReadDone();
  bool OnWriteDone();
  // ORs in the bits; posts the notify message only when none were pending.
  void PostEvent(uint32_t bits);

  const uint32_t number_;
  uint32_t baud_ = kDefaultBaudRate;
  uint32_t openError_ = 0;
  std::unique_ptr<TCommunication> port_;
  TEvent* portEvents_[4];

  std::atomic<uint32_t> writeLength_{0};
  std::atomic<int32_t> writeResult_{0};
  uint8_t writeArea_[kAreaSize];
  std::atomic<uint32_t> readCount_{0};
  std::atomic<int32_t> readResult_{0};
  uint8_t readArea_[kAreaSize];

  CRxBuffer rx_;
  TCriticalSection lock_;  // guards pending_ and where notifications go
  uint32_t pending_ = 0;
  TMessageLoop* loop_;
};

// One line for the user on why `path` could not be opened (error as OpenError gives it) and what
// fixes it, in the texts of link_failure_texts.h. UTF-8.
std::string DescribeOpenError(const std::string& path, uint32_t error);

// One step up for the calling (port) thread; 0, or the error when the system refused.
uint32_t RaisePortThreadPriority();

}  // namespace zentrel
