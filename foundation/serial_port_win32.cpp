// The serial port on Windows: a COM port opened for overlapped I/O. Each transfer is one
// ReadFile/WriteFile whose OVERLAPPED carries the caller's event, so the kernel signals it when
// the transfer ends; the port's COMMTIMEOUTS end reads by the interval and total time-outs.
#include <windows.h>

#include "foundation/serial_abort_win32.h"
#include "foundation/serial_port.h"
#include "foundation/thread.h"
#include "foundation/wide_text.h"

namespace zentrel {

// The shared error codes are the Win32 values themselves, so callers can compare Error() with
// kDeniedError or kNotOpenError directly.
const uint32_t TCommunication::kDeniedError = ERROR_ACCESS_DENIED;
const uint32_t TCommunication::kNotOpenError = ERROR_INVALID_HANDLE;

// GetOverlappedResult called without waiting reports ERROR_IO_INCOMPLETE for a transfer that is
// still running; OutcomeOf treats it as pending.
const uint32_t kCommPendingError = ERROR_IO_INCOMPLETE;

// There is one OVERLAPPED for each direction, so a read and a write can be in flight together.
// Each must stay at a fixed address until the kernel has finished its transfer, which is why both
// live in a heap object behind native_.
struct TCommunication::Native {
  OVERLAPPED read{};
  OVERLAPPED write{};
};
// The deleter is defined here, where Native is complete, so Native's layout and the Windows types
// stay in this file.
void TCommunication::NativeDeleter::operator()(Native* native) const { delete native; }

namespace {

// Handles are stored as int; LongToHandle turns the stored value back into the HANDLE that Create
// got.
HANDLE PortHandle(int handle) { return LongToHandle(handle); }

// "COM7" → "\\.\COM7"; a name that already is a device path stays as it is.
std::wstring DevicePath(const std::string& name) {
  std::string path = name;
  // A trailing colon is dropped first, so "COM7:" also becomes "\\.\COM7".
  if (!path.empty() && path.back() == ':') path.pop_back();
  // Both the backslash and the slash form of the device prefix are accepted as they are. Adding
  // the prefix lets names such as COM10 open as devices.
  if (path.rfind("\\\\.\\", 0) != 0 && path.rfind("//./", 0) != 0) path = "\\\\.\\" + path;
  return WideFromUtf8(path);
}

}  // namespace

TCommunication::~TCommunication() { Destroy(); }

bool TCommunication::Create() {
  // An open port is left as it is; a second call never opens a second handle.
  if (open_) return true;
  LogTrace(*this, "Create");
  if (!IsValid()) {
    LogTrace(*this, "Create KO(not Ok)");
    return false;
  }
  // The previous failure is cleared before the attempt, so Error() reflects only this one.
  SetError(0);
  // Access is built only from the requested directions; a port opened only for reading does not
  // ask for GENERIC_WRITE.
  DWORD access = 0;
  if (accessMode_ & kCommRead) access |= GENERIC_READ;
  if (accessMode_ & kCommWrite) access |= GENERIC_WRITE;
  // No sharing: a port another program holds answers ERROR_ACCESS_DENIED.
  HANDLE port = CreateFileW(DevicePath(portName_).c_str(), access, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OVERLAPPED, nullptr);
  if (port == INVALID_HANDLE_VALUE) {
    // The Win32 code is kept, so a port held by another program shows as kDeniedError.
    SetError(GetLastError());
    LogError(*this, "CreateFile %lu", static_cast<unsigned long>(Error()));
    return false;
  }
  // A name that opens but is not a character device, such as a disk file or a pipe, is refused.
  // Its handle is closed first so that nothing leaks.
  if (GetFileType(port) != FILE_TYPE_CHAR) {
    ::CloseHandle(port);
    SetError(ERROR_BAD_DEVICE);
    LogError(*this, "CreateFile %lu", static_cast<unsigned long>(Error()));
    return false;
  }
  SetHandle(HandleToLong(port));
  // native_ is allocated only once the port has really opened, so the transfer methods find their
  // OVERLAPPEDs whenever a handle exists.
  native_.reset(new Native);
  return FinishCreate();
}

// ---- transfers ----

namespace {

enum class Outcome { kDone, kPending, kFailed };

// Where an overlapped call or its result stands. Wine ends a read that met its total time-out
// with no byte by ERROR_TIMEOUT where Windows reports success with 0 bytes: that is a finished
// empty read, not a failure.
Outcome OutcomeOf(BOOL ok, DWORD error) {
  if (ok || error == ERROR_TIMEOUT) return Outcome::kDone;
  // ERROR_IO_PENDING comes from ReadFile or WriteFile when the transfer is queued, and
  // ERROR_IO_INCOMPLETE comes from a non-waiting GetOverlappedResult. Both mean the event will be
  // signalled later.
  if (error == ERROR_IO_PENDING || error == ERROR_IO_INCOMPLETE) return Outcome::kPending;
  return Outcome::kFailed;
}

}  // namespace

bool TCommunication::StartRead(const TCommRequest& request, TEvent* event) {
  // The OVERLAPPED is zeroed for every transfer so that no state from the previous one carries
  // over. The caller's event goes into hEvent, so the kernel signals that event when the transfer
  // ends.
  native_->read = OVERLAPPED{};
  native_->read.hEvent = LongToHandle(event->Fd());
  DWORD done = 0;
  // request.buffer must stay valid until the transfer is collected or purged, because the kernel
  // fills it after ReadFile returns.
  BOOL ok = ReadFile(PortHandle(Handle()), request.buffer, request.length, &done, &native_->read);
  const DWORD error = ok ? 0 : GetLastError();
  switch (OutcomeOf(ok, error)) {
    case Outcome::kPending:
      return true;
    case Outcome::kDone:
      // The flag tells PurgeComm that this transfer has already ended, so it neither cancels it
      // nor waits for it.
      read_.completedAtOnce = true;
      read_.result = {done, 0};
      event->Set();  // a time-out that Wine reports at once has signalled nothing yet
      return true;
    case Outcome::kFailed:
      break;
  }
  SetError(error);
  Release(read_);
  LogError(*this, "ReadFile %lu", static_cast<unsigned long>(Error()));
  return false;
}

bool TCommunication::CollectRead(TCommResult& result) {
  DWORD done = 0;
  // The last argument is FALSE, so this never blocks; it is meant to be called once the event has
  // signalled.
  BOOL ok = GetOverlappedResult(PortHandle(Handle()), &native_->read, &done, FALSE);
  const DWORD error = ok ? 0 : GetLastError();
  if (OutcomeOf(ok, error) != Outcome::kDone) {
    // Not over yet, or over with a failure (the port vanished): the record stays in progress
    // until the owner purges it.
    SetError(error);
    LogError(*this, "GetOverlappedResult %lu", static_cast<unsigned long>(Error()));
    return false;
  }
  // A read that ended with ERROR_TIMEOUT counts as a finished read of zero bytes.
  result = {error == ERROR_TIMEOUT ? 0 : done, 0};
  return true;
}

bool TCommunication::StartWrite(const TCommRequest& request, TEvent* event) {
  native_->write = OVERLAPPED{};
  native_->write.hEvent = LongToHandle(event->Fd());
  DWORD done = 0;
  BOOL ok = WriteFile(PortHandle(Handle()), request.buffer, request.length, &done, &native_->write);
  const DWORD error = ok ? 0 : GetLastError();
  switch (OutcomeOf(ok, error)) {
    case Outcome::kPending:
      return true;
    case Outcome::kDone:
      write_.completedAtOnce = true;
      // The pair holds the bytes written and the bytes requested, so a short write shows up as
      // done < length.
      write_.result = {done, request.length};
      event->Set();
      return true;
    case Outcome::kFailed:
      break;
  }
  SetError(error);
  Release(write_);
  LogError(*this, "WriteFile %lu", static_cast<unsigned long>(Error()));
  return false;
}

bool TCommunication::CollectWrite(TCommResult& result) {
  DWORD done = 0;
  BOOL ok = GetOverlappedResult(PortHandle(Handle()), &native_->write, &done, FALSE);
  const DWORD error = ok ? 0 : GetLastError();
  if (OutcomeOf(ok, error) != Outcome::kDone) {
    SetError(error);
    LogError(*this, "GetOverlappedResult %lu", static_cast<unsigned long>(Error()));
    return false;
  }
  // GetOverlappedResult reports only the bytes moved; the requested length comes from the stored
  // request.
  result = {done, write_.request.length};
  return true;
}

// There is no descriptor or timer for the thread's wait to watch: the overlapped transfers signal
// the caller's events, and OnPendingWait therefore has nothing to do.
void TCommunication::GetPendingWait(int& fd, short& events, int& timeoutMs) const {
  fd = -1;  // the transfers signal their events themselves
  events = 0;
  timeoutMs = -1;
}

void TCommunication::OnPendingWait(short) {}

// ---- line settings ----

bool TCommunication::GetCommState(TCommState& state) {
  DCB dcb{};
  // DCBlength must be filled in before GetCommState will accept the structure.
  dcb.DCBlength = sizeof dcb;
  if (!::GetCommState(PortHandle(Handle()), &dcb)) {
    SetError(GetLastError());
    LogError(*this, "GetCommState %lu", static_cast<unsigned long>(Error()));
    return false;
  }
  state = TCommState();
  state.baudRate = dcb.BaudRate;
  state.byteSize = dcb.ByteSize;
  // Any parity other than odd or even, mark and space included, reads back as no parity. Likewise,
  // anything but two stop bits reads back as one stop bit.
  state.parity = dcb.Parity == ODDPARITY ? TCommState::kOddParity
                 : dcb.Parity == EVENPARITY ? TCommState::kEvenParity
                                            : TCommState::kNoParity;
  state.stopBits = dcb.StopBits == TWOSTOPBITS ? TCommState::kTwoStopBits : TCommState::kOneStopBit;
  state.binary = dcb.fBinary;
  state.parityCheck = dcb.fParity;
  state.outxCtsFlow = dcb.fOutxCtsFlow;
  state.outxDsrFlow = dcb.fOutxDsrFlow;
  // DTR and RTS control keep their raw Win32 values, and SetCommState writes them back unchanged.
  state.dtrControl = static_cast<uint8_t>(dcb.fDtrControl);
  state.dsrSensitivity = dcb.fDsrSensitivity;
  state.txContinueOnXoff = dcb.fTXContinueOnXoff;
  state.outX = dcb.fOutX;
  state.inX = dcb.fInX;
  state.errorChar = dcb.fErrorChar;
  state.null = dcb.fNull;
  state.abortOnError = dcb.fAbortOnError;
  state.rtsControl = static_cast<uint8_t>(dcb.fRtsControl);
  return true;
}

bool TCommunication::SetCommState(const TCommState& s) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  // The current DCB is read first, so fields this class does not map, such as the XON/XOFF limits
  // and characters, keep the driver's values. Byte sizes outside 5..8 and a zero baud rate are
  // refused before anything is written.
  if (!::GetCommState(PortHandle(Handle()), &dcb) || s.byteSize < 5 || s.byteSize > 8 || s.baudRate == 0) {
    SetError(dcb.DCBlength && s.baudRate ? GetLastError() : ERROR_INVALID_PARAMETER);
    // When GetCommState succeeded and only the arguments were bad, GetLastError can return 0. This
    // keeps Error() nonzero on that failure.
    if (Error() == 0) SetError(ERROR_INVALID_PARAMETER);
    LogError(*this, "SetCommState %lu", static_cast<unsigned long>(Error()));
    return false;
  }
  dcb.BaudRate = s.baudRate;
  dcb.ByteSize = s.byteSize;
  dcb.Parity = s.parity == TCommState::kOddParity ? ODDPARITY
               : s.parity == TCommState::kEvenParity ? EVENPARITY
                                                     : NOPARITY;
  dcb.StopBits = s.stopBits == TCommState::kTwoStopBits ? TWOSTOPBITS : ONESTOPBIT;
  dcb.fBinary = TRUE;  // Windows supports nothing else
  dcb.fParity = s.parityCheck;
  dcb.fOutxCtsFlow = s.outxCtsFlow;
  dcb.fOutxDsrFlow = s.outxDsrFlow;
  dcb.fDtrControl = s.dtrControl;
  dcb.fDsrSensitivity = s.dsrSensitivity;
  dcb.fTXContinueOnXoff = s.txContinueOnXoff;
  dcb.fOutX = s.outX;
  dcb.fInX = s.inX;
  dcb.fErrorChar = s.errorChar;
  dcb.fNull = s.null;
  dcb.fAbortOnError = s.abortOnError;
  dcb.fRtsControl = s.rtsControl;
  if (!::SetCommState(PortHandle(Handle()), &dcb)) {
    SetError(GetLastError());
    LogError(*this, "SetCommState %lu", static_cast<unsigned long>(Error()));
    return false;
  }
  return true;
}

bool TCommunication::GetCommTimeouts(TCommTimeouts& timeouts) {
  COMMTIMEOUTS t{};
  if (!::GetCommTimeouts(PortHandle(Handle()), &t)) {
    SetError(GetLastError());
    LogError(*this, "GetCommTimeouts %lu", static_cast<unsigned long>(Error()));
    return false;
  }
  timeouts = {t.ReadIntervalTimeout, t.ReadTotalTimeoutMultiplier, t.ReadTotalTimeoutConstant,
              t.WriteTotalTimeoutMultiplier, t.WriteTotalTimeoutConstant};
  return true;
}

bool TCommunication::SetCommTimeouts(const TCommTimeouts& timeouts) {
  // The aggregate follows the COMMTIMEOUTS field order. For example, a readInterval of MAXDWORD
  // with both read totals at 0 makes each read return at once with whatever is queued.
  COMMTIMEOUTS t{timeouts.readInterval, timeouts.readTotalMultiplier, timeouts.readTotalConstant,
                 timeouts.writeTotalMultiplier, timeouts.writeTotalConstant};
  if (!::SetCommTimeouts(PortHandle(Handle()), &t)) {
    SetError(GetLastError());
    LogError(*this, "SetCommTimeouts %lu", static_cast<unsigned long>(Error()));
    return false;
  }
  // The cached copy is updated only after the driver has accepted the values.
  timeouts_ = timeouts;
  return true;
}

bool TCommunication::SetupComm(uint32_t inQueueSize, uint32_t outQueueSize) {
  // The sizes are stored before the call, so they are kept even when SetupComm fails.
  inQueueSize_ = inQueueSize;
  outQueueSize_ = outQueueSize;
  if (!::SetupComm(PortHandle(Handle()), inQueueSize, outQueueSize)) {
    SetError(GetLastError());
    LogError(*this, "SetupComm %lu", static_cast<unsigned long>(Error()));
    return false;
  }
  return true;
}

bool TCommunication::PurgeComm(uint32_t flags) {
  // Without a handle there is nothing to purge and native_ may not exist, so the call is refused
  // first.
  if (!HasHandle()) {
    SetError(ERROR_INVALID_HANDLE);
    LogError(*this, "PurgeComm %lu", static_cast<unsigned long>(Error()));
    return false;
  }
  // An aborted transfer still owns its buffer until the kernel is done with it.
  auto inFlight = [&](const Operation& op, OVERLAPPED& overlapped, uint32_t abort, uint32_t access) {
    // A transfer needs a cancel-and-wait only when this purge aborts its direction, the port was
    // opened for that direction, it has an event (it is in progress), and it did not finish inside
    // StartRead or StartWrite. For example, with kPurgeRxAbort alone and both a read and a write
    // pending, only the read's OVERLAPPED is passed.
    return (flags & abort) && (accessMode_ & access) && op.event && !op.completedAtOnce ? &overlapped : nullptr;
  };
  const bool purged = PurgeAndSettle(PortHandle(Handle()), flags,
                                     {inFlight(write_, native_->write, kPurgeTxAbort, kCommWrite),
                                      inFlight(read_, native_->read, kPurgeRxAbort, kCommRead)});
  // PurgeAndSettle restored PurgeComm's own error; it is captured here before Release or logging
  // can replace it.
  const DWORD purgeError = purged ? 0 : GetLastError();
  // The records are released only after settling, so their buffers are given back once the kernel
  // no longer writes into them.
  if ((flags & kPurgeTxAbort) && (accessMode_ & kCommWrite) && write_.event) Release(write_);
  if ((flags & kPurgeRxAbort) && (accessMode_ & kCommRead) && read_.event) Release(read_);
  if (!purged) {
    SetError(purgeError);
    LogError(*this, "PurgeComm %lu", static_cast<unsigned long>(Error()));
  }
  return purged;
}

// PurgeAndSettle purges, then cancels each in-flight OVERLAPPED and waits for it with bWait TRUE
// until the kernel is done with it, skipping null entries. At the end the thread's last error is
// reset to PurgeComm's, because the cancel and wait calls overwrite it.
bool PurgeAndSettle(HANDLE port, DWORD flags, std::initializer_list<OVERLAPPED*> inFlight) {
  const bool purged = ::PurgeComm(port, flags) != 0;
  const DWORD purgeError = purged ? 0 : GetLastError();
  for (OVERLAPPED* overlapped : inFlight) {
    if (!overlapped) continue;
    // The result of CancelIoEx is ignored: the wait below returns once the transfer has ended,
    // whether it was cancelled or had already finished.
    CancelIoEx(port, overlapped);
    DWORD done = 0;
    GetOverlappedResult(port, overlapped, &done, TRUE);
  }
  SetLastError(purgeError);
  return purged;
}

bool TCommunication::ClearCommError(uint32_t* errors, TCommStatus* status) {
  DWORD found = 0;
  COMSTAT stat{};
  // Besides reporting, ClearCommError clears the port's error state. With fAbortOnError set, the
  // port takes no further I/O until this is called.
  if (!::ClearCommError(PortHandle(Handle()), &found, &stat)) {
    SetError(GetLastError());
    LogError(*this, "ClearCommError %lu", static_cast<unsigned long>(Error()));
    return false;
  }
  // Either output may be null; the errors are cleared all the same.
  if (errors) *errors = found;
  if (status) *status = {stat.cbInQue, stat.cbOutQue};
  return true;
}

bool TCommunication::GetCommModemStatus(uint32_t& status) {
  DWORD lines = 0;
  if (!::GetCommModemStatus(PortHandle(Handle()), &lines)) {
    SetError(GetLastError());
    LogError(*this, "GetCommModemStatus %lu", static_cast<unsigned long>(Error()));
    return false;
  }
  // The value holds MS_CTS_ON, MS_DSR_ON, MS_RING_ON and MS_RLSD_ON bits; the trace prints them as
  // hexadecimal.
  status = lines;
  LogTrace(*this, "GetModemStatus OK(%02lX)", static_cast<unsigned long>(status));
  return true;
}

bool TCommunication::EscapeCommFunction(TCommEscape function) {
  // The enum is passed as the raw Win32 code, so its values must equal codes such as SETDTR or
  // CLRRTS.
  if (!::EscapeCommFunction(PortHandle(Handle()), static_cast<DWORD>(function))) {
    SetError(GetLastError());
    LogError(*this, "EscapeCommFunction %lu", static_cast<unsigned long>(Error()));
    return false;
  }
  return true;
}

bool TCommunication::FlushFileBuffers() {
  // On a serial port this waits until the driver's output buffer has been sent.
  if (!::FlushFileBuffers(PortHandle(Handle()))) {
    SetError(GetLastError());
    LogError(*this, "FlushFileBuffers %lu", static_cast<unsigned long>(Error()));
    return false;
  }
  return true;
}

}  // namespace zentrel
