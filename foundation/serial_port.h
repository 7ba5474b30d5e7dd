#pragma once
// TCommunication: one serial port (a tty device, a COM port on Windows) with at most one read and
// one write in flight.
// Each transfer is a pair of calls: a Begin that starts it and names the event to signal when it
// finishes, and an End that collects the result. The port knows nothing about threads: its owner
// (the serial connection's port thread) waits on the descriptor and deadline that GetPendingWait
// names, beside its events, and calls OnPendingWait, which moves pending transfers on and signals
// their events when they finish. This is how the read time-outs of a serial line (an interval
// between bytes, a total per read) are kept on a non-blocking tty. On Windows the transfers are
// overlapped ReadFile/WriteFile calls that signal the events themselves and the port's own
// COMMTIMEOUTS keep the time-outs, so there is no descriptor to wait on there.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/error_codes.h"
#include "foundation/handle.h"

namespace zentrel {

class TEvent;

// The error a transfer's End reports while the transfer is still under way.
extern const uint32_t kCommPendingError;

// The line settings. Fields the connection does not change keep what the device reported.
struct TCommState {
  enum Parity : uint8_t { kNoParity = 0, kOddParity = 1, kEvenParity = 2 };
  enum StopBits : uint8_t { kOneStopBit = 0, kTwoStopBits = 2 };
  enum LineControl : uint8_t { kLineDisable = 0, kLineEnable = 1, kLineHandshake = 2 };

  uint32_t baudRate = 0;
  uint8_t byteSize = 8;
  uint8_t parity = kNoParity;
  uint8_t stopBits = kOneStopBit;
  bool binary = true;
  bool parityCheck = false;
  bool outxCtsFlow = false;
  bool outxDsrFlow = false;
  uint8_t dtrControl = kLineEnable;
  bool dsrSensitivity = false;
  bool txContinueOnXoff = true;
  bool outX = false;
  bool inX = false;
  bool errorChar = false;
  bool null = false;
  bool abortOnError = false;
  uint8_t rtsControl = kLineEnable;
};

// Read and write time-outs in milliseconds; 0 means "none" for every total. A read interval of
// kReadReturnAtOnce with both read totals 0 makes a read return at once with what is queued.
struct TCommTimeouts {
  static constexpr uint32_t kReadReturnAtOnce = 0xFFFFFFFF;
  uint32_t readInterval = 0;
  uint32_t readTotalMultiplier = 0;
  uint32_t readTotalConstant = 0;
  uint32_t writeTotalMultiplier = 0;
  uint32_t writeTotalConstant = 0;
};

struct TCommStatus {
  uint32_t inQueue = 0;   // bytes received and not yet read
  uint32_t outQueue = 0;  // bytes written and not yet sent
};

// A transfer request: length and buffer. The buffer stays the caller's and must live until the
// transfer has been ended (or purged).
struct TCommRequest {
  uint32_t length = 0;
  void* buffer = nullptr;
};

// A transfer result: bytes moved, then line errors (read) or the requested length (write).
struct TCommResult {
  uint32_t result1 = 0;
  uint32_t result2 = 0;
};

// Purge flags.
constexpr uint32_t kPurgeTxAbort = 0x0001;
constexpr uint32_t kPurgeRxAbort = 0x0002;
constexpr uint32_t kPurgeTxClear = 0x0004;
constexpr uint32_t kPurgeRxClear = 0x0008;

// Access mode bits.
constexpr uint32_t kCommRead = 0x01;
constexpr uint32_t kCommWrite = 0x02;
constexpr uint32_t kCommWait = 0x04;

// Modem status bits of GetCommModemStatus.
constexpr uint32_t kModemCtsOn = 0x10;
constexpr uint32_t kModemDsrOn = 0x20;
constexpr uint32_t kModemRingOn = 0x40;
constexpr uint32_t kModemRlsdOn = 0x80;

// EscapeCommFunction codes.
enum class TCommEscape { kSetRts = 3, kClrRts = 4, kSetDtr = 5, kClrDtr = 6, kSetBreak = 8, kClrBreak = 9 };

class TCommunication : public THandleObject {
public:
  // portName: a device path ("/dev/ttyACM0"), or a bare name that is looked for under /dev. On
  // Windows "COM7" or "\\.\COM12".
  TCommunication(const char* portName, uint32_t inQueueSize, uint32_t outQueueSize, uint32_t accessMode);
  ~TCommunication() override;

  // Opens the device for exclusive use and reads its settings; true when already open.
  bool Create() override;
  // Ends every transfer, discards both queues and closes the device; true when already closed.
  bool Destroy() override;
  bool IsOpen() const { return open_; }

  bool ARead_Begin(const TCommRequest& request, TEvent* event);
  bool ARead_End(TCommResult& result);
  bool ARead_Cancel();
  bool AWrite_Begin(const TCommRequest& request, TEvent* event);
  bool AWrite_End(TCommResult& result);
  bool AWrite_Cancel();
  bool IsReading() const { return read_.event != nullptr; }
  bool IsWriting() const { return write_.event != nullptr; }

  // What the owner waits for beside its events: fd < 0 when no transfer waits for the device;
  // timeoutMs < 0 when no deadline is due.
  void GetPendingWait(int& fd, short& events, int& timeoutMs) const;
  // Moves pending transfers on after the wait (revents 0 after a time-out).
  void OnPendingWait(short revents);

  bool GetCommState(TCommState& state);
  bool SetCommState(const TCommState& state);
  bool GetCommTimeouts(TCommTimeouts& timeouts);
  bool SetCommTimeouts(const TCommTimeouts& timeouts);
  // Kernel tty queues have a fixed size; the wanted sizes are kept for reference only.
  bool SetupComm(uint32_t inQueueSize, uint32_t outQueueSize);
  bool PurgeComm(uint32_t flags);
  bool ClearCommError(uint32_t* errors, TCommStatus* status);
  bool GetCommModemStatus(uint32_t& status);
  bool EscapeCommFunction(TCommEscape function);
  bool SetCommBreak() { return EscapeCommFunction(TCommEscape::kSetBreak); }
  bool ClearCommBreak() { return EscapeCommFunction(TCommEscape::kClrBreak); }
  // Waits until every written byte has left.
  bool FlushFileBuffers();

  const std::string& PortName() const { return portName_; }
  uint32_t AccessMode() const { return accessMode_; }
  uint32_t InQueueSize() const { return inQueueSize_; }
  uint32_t OutQueueSize() const { return outQueueSize_; }

  // As found at Create, and the copies the owner edits and applies.
  TCommState stateFound;
  TCommTimeouts timeoutsFound;
  TCommState stateToApply;
  TCommTimeouts timeoutsToApply;

  static constexpr size_t kMaxPortName = 4095;

private:
  struct Operation {
    TEvent* event = nullptr;  // non-null exactly while the transfer is in progress
    bool completedAtOnce = false;
    TCommRequest request;
    TCommResult result;
    // Progress of a pending transfer.
    uint32_t done = 0;
    bool finished = false;
    uint32_t error = 0;  // why it finished badly; 0 when it did not
    int64_t startMs = 0;
    int64_t lastByteMs = 0;
    int zeroReads = 0;
    void Clear() { *this = Operation(); }
  };

  // This platform's codes for an operation the access mode does not allow and for a port that
  // is not open; one definition per platform.
  static const uint32_t kDeniedError;
  static const uint32_t kNotOpenError;

  bool FinishCreate();
  bool Refuse(uint32_t error, const char* text);
  bool NotActive(const char* text);
  bool Claim(Operation& op, const TCommRequest& request, TEvent* event, const char* activeText);
  void Release(Operation& op);
  // The platform's half of a transfer, called once the shared checks passed: start it (the
  // operation already claimed), and collect the result of one that did not complete at once.
  bool StartRead(const TCommRequest& request, TEvent* event);
  bool StartWrite(const TCommRequest& request, TEvent* event);
  bool CollectRead(TCommResult& result);
  bool CollectWrite(TCommResult& result);
  bool EndTransfer(Operation& op, bool (TCommunication::*collect)(TCommResult&), TCommResult& result);
  // Reads what the device holds into the pending read; false when the device failed.
  void PumpRead(bool hangup);
  void PumpWrite();
  void Finish(Operation& op, uint32_t error);
  bool ReadReturnsAtOnce() const;
  int64_t ReadDeadline() const;
  int64_t WriteDeadline() const;
  bool SetModemLine(int bit, bool on);
  bool ApplyBaudRate(uint32_t baud);
  uint32_t ReadBaudRate();

  std::string portName_;
  bool open_ = false;
  uint32_t inQueueSize_;
  uint32_t outQueueSize_;
  uint32_t accessMode_;
  Operation read_;
  Operation write_;
  TCommTimeouts timeouts_;  // those in force
  // What a platform keeps beside the above (the overlapped records on Windows).
  struct Native;
  struct NativeDeleter {
    void operator()(Native* native) const;
  };
  std::unique_ptr<Native, NativeDeleter> native_;
};

}  // namespace zentrel
