#include "connections/serial_connection.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zentrel {
namespace {

std::atomic<uint32_t> g_connectionCounter{0};

}  // namespace

CSerialConnection::CSerialConnection(std::string target)
    : CConnectionBase(kSerial, std::move(target)),
      TThread(nullptr, kInfinite, true),
      number_(g_connectionCounter.fetch_add(1)),
      loop_(&TMessageLoop::Current()) {
  for (uint32_t i = 0; i < 4; ++i) {
    portEvents_[i] = new TEvent(this, i);
    CheckMember(portEvents_[i]);
  }
}

CSerialConnection::~CSerialConnection() {
  // Stop the worker while the hooks it calls still exist.
  TThread::Destroy();
  port_.reset();
}

void CSerialConnection::ParseTarget(const std::string& target, std::string& path, uint32_t& baud) {
  path = target;
  baud = kDefaultBaudRate;
  const size_t colon = target.rfind(':');
  if (colon == std::string::npos) return;
  const std::string digits = target.substr(colon + 1);
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return;
  path = target.substr(0, colon);
  uint64_t value = 0;
  for (char c : digits) {
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > UINT32_MAX) {
      value = 0;  // no rate at all; the default serves
      break;
    }
  }
  if (value) baud = static_cast<uint32_t>(value);
}

// ---- loop thread ----

int CSerialConnection::Write(const uint8_t* data, uint32_t length, int& accepted) {
  accepted = 0;
  if (length == 0 || !data) return 0;
  // The write area is ours only while both are 0.
  if (writeLength_.load(std::memory_order_acquire) != 0 ||
      writeResult_.load(std::memory_order_acquire) != 0)
    return 0;
  // With no port thread the bytes would sit in the area for ever and block every later write.
  if (!IsActive()) return 0;
  const uint32_t n = std::min(length, kAreaSize);
  std::memcpy(writeArea_, data, n);
  writeLength_.store(n, std::memory_order_release);
  accepted = static_cast<int>(n);
  portEvents_[StartWrite]->Set();
  return 1;
}

void CSerialConnection::SetNotify(EventHandle window, uint32_t message) {
  bool postNow = false;
  TMessageLoop* loop = &TMessageLoop::Current();
  {
    TLockGuard guard(lock_);
    const bool wasSet = notifyWindow_ != 0 && notifyMessage_ != 0;
    notifyWindow_ = window;
    notifyMessage_ = message;
    loop_ = loop;
    postNow = wasSet && pending_ != 0 && window != 0;
  }
  if (postNow) loop->PostMessage(window, message, number_, 0);
}

int CSerialConnection::GetState() { return IsActive() ? Connected : Closed; }

int CSerialConnection::Open() {
  if (IsActive()) return 0;
  {
    TLockGuard guard(lock_);
    pending_ = 0;
  }
  std::string path;
  ParseTarget(Target(), path, baud_);
  SetTarget(path);

  openError_ = 0;
  port_ = std::make_unique<TCommunication>(path.c_str(), kAreaSize, kAreaSize,
                                           kCommRead | kCommWrite | kCommWait);
  if (!port_->IsValid()) {
    SetError(port_->Error());
    openError_ = port_->Error() ? port_->Error() : kErrNotPossible;
    port_.reset();
    return -1;
  }
  SetFriendlyName(path);
  port_->SetFriendlyName(path);

  writeLength_.store(0);
  writeResult_.store(0);
  readCount_.store(0);
  readResult_.store(0);
  LogDebug(*this, "Connect:%X,%X", notifyWindow_, notifyMessage_);
  if (Create()) return 1;
  if (port_ && port_->Error()) SetError(port_->Error());
  openError_ = Error() ? Error() : kErrNotPossible;
  port_.reset();
  return -1;
}

int CSerialConnection::Close(bool /*force*/) {
  const bool active = IsActive();
  // Also collects a worker that ended on its own, so the port is closed either way.
  TThread::Destroy();
  port_.reset();
  return active ? 1 : 0;
}

int CSerialConnection::HandleEvent(uintptr_t param1, intptr_t /*param2*/, uint32_t& flags) {
  flags = 0;
  if (param1 != number_) return 0;
  {
    TLockGuard guard(lock_);
    flags = pending_;
    pending_ = 0;
  }

  int rx = 0;
  if (flags & RxData) {
    const int32_t result = readResult_.load(std::memory_order_acquire);
    if (result <= 0) {
      rx = result;
    } else {
      uint32_t count = readCount_.load(std::memory_order_relaxed);
      if (count) {
        rx_.Compact();
        if (rx_.FreeSpace() == 0) {
          // Full again on the next visit: the processor has taken every complete line since, so
          // what is held is one line longer than the buffer. It can never end; keeping it would
          // stop reading for good and ask for this same full buffer over and over.
          rx_.Clear();
        }
        const uint32_t n = std::min(count, rx_.FreeSpace());
        if (n) {
          rx_.Append(n, readArea_);
          std::memmove(readArea_, readArea_ + n, count - n);
          count -= n;
          readCount_.store(count, std::memory_order_relaxed);
          int line = 0;
          rx_.GetLine(line);
          rx_.Restore();
          rx = line == 2 ? 1 : 0;
        }
      }
      if (count) {
        PostEvent(RxData);  // the line buffer is full: the rest moves on a later call
      } else {
        readResult_.store(0, std::memory_order_release);
        portEvents_[StartRead]->Set();
      }
    }
  }

  int tx = 0;
  if (flags & TxDone) {
    const int32_t result = writeResult_.load(std::memory_order_acquire);
    if (result <= 0) {
      tx = result;
    } else {
      writeLength_.store(0, std::memory_order_relaxed);
      writeResult_.store(0, std::memory_order_release);
      const int r = Flush();
      tx = r < 0 ? r : 0;
    }
  }

  if (rx < 0 || tx < 0) {
    Close(true);
    return -1;
  }
  return rx > 0 || tx > 0 ? 1 : 0;
}

void CSerialConnection::PostEvent(uint32_t bits) {
  EventHandle window = 0;
  uint32_t message = 0;
  TMessageLoop* loop = nullptr;
  {
    TLockGuard guard(lock_);
    const bool wasIdle = pending_ == 0;
    pending_ |= bits;
    if (!wasIdle) return;
    window = notifyWindow_;
    message = notifyMessage_;
    loop = loop_;
  }
  if (window && loop) loop->PostMessage(window, message, number_, 0);
}

// ---- port thread ----

bool CSerialConnection::AfterCreate() {
  if (!port_ || !port_->Create()) {
    if (port_) SetError(port_->Error());
    return false;
  }
  // One step above the thread's priority so reads are not held up by the GUI. An unprivileged
  // process may not raise it; the port works as well without, so that is only noted.
  if (uint32_t error = RaisePortThreadPriority()) {
    LogError(*this, "SetThreadPriority %lu", static_cast<unsigned long>(error));
  }

  TCommState& s = port_->stateToApply;
  s.baudRate = baud_;
  s.byteSize = 8;
  s.parity = TCommState::kNoParity;
  s.stopBits = TCommState::kOneStopBit;
  s.binary = true;
  s.parityCheck = false;
  s.outxCtsFlow = false;
  s.outxDsrFlow = false;
  s.dtrControl = TCommState::kLineEnable;
  s.dsrSensitivity = false;
  s.txContinueOnXoff = true;
  s.outX = false;
  s.inX = false;
  s.errorChar = false;
  s.null = false;
  s.abortOnError = false;
  s.rtsControl = TCommState::kLineEnable;
  TCommTimeouts& t = port_->timeoutsToApply;
  t.readInterval = 20;
  t.readTotalConstant = 500;
  bool ok = port_->SetupComm(kAreaSize, kAreaSize) && port_->SetCommState(s) &&
            port_->SetCommTimeouts(t) && port_->PurgeComm(kPurgeRxClear | kPurgeTxClear) &&
            port_->ClearCommError(nullptr, nullptr);
  if (!ok) {
    SetError(port_->Error());
    port_->Destroy();
    return false;
  }
  OnStartRead();
  PostEvent(StateChanged);
  return true;
}

void CSerialConnection::BeforeDestroy() {
  if (port_) port_->Destroy();
}

int CSerialConnection::DoEvent(uint32_t number) {
  switch (number) {
    case StartRead: return OnStartRead() ? 1 : -1;
    case StartWrite: return OnStartWrite() ? 1 : -1;
    case ReadDone: return OnReadDone() ? 1 : -1;
    case WriteDone: return OnWriteDone() ? 1 : -1;
    default: return TThread::DoEvent(number);
  }
}

TThread::DeviceWait CSerialConnection::GetDeviceWait() {
  DeviceWait wait;
  if (port_) port_->GetPendingWait(wait.fd, wait.events, wait.timeoutMs);
  return wait;
}

void CSerialConnection::OnDeviceWait(short revents) {
  if (port_) port_->OnPendingWait(revents);
}

bool CSerialConnection::OnStartRead() {
  if (!port_->ARead_Begin(TCommRequest{kAreaSize, readArea_}, portEvents_[ReadDone]) &&
      port_->Error() != kErrAlreadyActive) {
    readResult_.store(-1, std::memory_order_release);
    PostEvent(RxData);
  }
  return true;
}

bool CSerialConnection::OnReadDone() {
  TCommResult result;
  if (!port_->ARead_End(result)) {
    // Still running (a stray signal) is no news. A read that ended in failure is the link gone
    // (the device unplugged, the line hung up): it must reach the processor now, not when it
    // next tries to write.
    if (port_->Error() != kCommPendingError) {
      port_->PurgeComm(kPurgeRxAbort);
      readResult_.store(-1, std::memory_order_release);
      PostEvent(RxData);
    }
    return true;
  }
  readCount_.store(result.result1, std::memory_order_relaxed);
  readResult_.store(1, std::memory_order_release);
  PostEvent(RxData);
  return true;
}

bool CSerialConnection::OnStartWrite() {
  const uint32_t length = writeLength_.load(std::memory_order_acquire);
  if (length == 0) return true;
  if (!port_->AWrite_Begin(TCommRequest{length, writeArea_}, portEvents_[WriteDone]) &&
      port_->Error() != kErrAlreadyActive) {
    writeResult_.store(-1, std::memory_order_release);
    PostEvent(TxDone);
  }
  return true;
}

bool CSerialConnection::OnWriteDone() {
  TCommResult result;
  if (!port_->AWrite_End(result)) {
    if (port_->Error() != kCommPendingError) {
      port_->PurgeComm(kPurgeTxAbort);
      writeResult_.store(-1, std::memory_order_release);
      PostEvent(TxDone);
    }
    return true;
  }
  writeLength_.store(0, std::memory_order_relaxed);
  writeResult_.store(1, std::memory_order_release);
  PostEvent(TxDone);
  return true;
}

}  // namespace zentrel
