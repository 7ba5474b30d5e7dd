#include "foundation/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>

#include "foundation/clock.h"
#include "foundation/thread.h"

namespace zentrel {

const uint32_t TCommunication::kDeniedError = EACCES;
const uint32_t TCommunication::kNotOpenError = EBADF;
namespace {

// The same monotonic clock the transfers' start times come from.
int64_t NowMs() { return static_cast<int64_t>(PreciseFileTime() / 10000); }

// A device that keeps answering "readable" with no byte is gone; this many empty reads in a row
// end the read instead of spinning on it.
constexpr int kEmptyReadsMeanHangup = 3;

struct BaudCode {
  uint32_t rate;
  speed_t code;
};
constexpr BaudCode kBaudCodes[] = {
    {50, B50},         {75, B75},           {110, B110},         {134, B134},
    {150, B150},       {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},     {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},     {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200}, {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000}, {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

// Other rates go through the kernel's termios2 with BOTHER. Its layout is the generic one on
// these architectures; elsewhere only the fixed rates above are offered.
#if defined(__x86_64__) || defined(__i386__) || defined(__aarch64__) || defined(__arm__) || \
    defined(__riscv)
#define ZENTREL_HAVE_TERMIOS2 1
struct KernelTermios2 {
  tcflag_t c_iflag;
  tcflag_t c_oflag;
  tcflag_t c_cflag;
  tcflag_t c_lflag;
  cc_t c_line;
  cc_t c_cc[19];
  speed_t c_ispeed;
  speed_t c_ospeed;
};
constexpr unsigned long kGetTermios2 = _IOR('T', 0x2A, KernelTermios2);
constexpr unsigned long kSetTermios2 = _IOW('T', 0x2B, KernelTermios2);
constexpr tcflag_t kBaudMask = 0010017;  // CBAUD
constexpr tcflag_t kBaudOther = 0010000;  // BOTHER
#endif

// Modem-line ioctls fail this way on devices without modem lines (a pseudo-terminal): that is
// no failure of the port.
bool NoModemLines(int error) { return error == ENOTTY || error == EINVAL || error == EOPNOTSUPP; }

}  // namespace

const uint32_t kCommPendingError = EINPROGRESS;

struct TCommunication::Native {};
void TCommunication::NativeDeleter::operator()(Native* native) const { delete native; }

TCommunication::~TCommunication() { Destroy(); }

bool TCommunication::Create() {
  if (open_) return true;
  LogTrace(*this, "Create");
  if (!IsValid()) {
    LogTrace(*this, "Create KO(not Ok)");
    return false;
  }
  SetError(0);
  int flags = O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  const bool canRead = accessMode_ & kCommRead;
  const bool canWrite = accessMode_ & kCommWrite;
  flags |= canRead && canWrite ? O_RDWR : canWrite ? O_WRONLY : O_RDONLY;
  std::string path = portName_;
  if (!path.empty() && path.front() != '/') path = "/dev/" + path;

  int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    SetError(static_cast<uint32_t>(errno));
    LogError(*this, "CreateFile %lu", static_cast<unsigned long>(Error()));
    return false;
  }
  // No sharing: an advisory lock keeps out every program that asks, TIOCEXCL every later open()
  // by anyone but root.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0) {
    SetError(errno == EWOULDBLOCK ? EBUSY : static_cast<uint32_t>(errno));
    ::close(fd);
    LogError(*this, "CreateFile %lu", static_cast<unsigned long>(Error()));
    return false;
  }
  SetHandle(fd);
  return FinishCreate();
}

// ---- transfers ----

bool TCommunication::ReadReturnsAtOnce() const {
  return timeouts_.readInterval == TCommTimeouts::kReadReturnAtOnce &&
         timeouts_.readTotalMultiplier == 0 && timeouts_.readTotalConstant == 0;
}

int64_t TCommunication::ReadDeadline() const {
  int64_t deadline = INT64_MAX;
  const uint64_t total = static_cast<uint64_t>(timeouts_.readTotalMultiplier) * read_.request.length +
                         timeouts_.readTotalConstant;
  if (total) deadline = read_.startMs + static_cast<int64_t>(total);
  if (timeouts_.readInterval && timeouts_.readInterval != TCommTimeouts::kReadReturnAtOnce && read_.done)
    deadline = std::min(deadline, read_.lastByteMs + timeouts_.readInterval);
  return deadline;
}

int64_t TCommunication::WriteDeadline() const {
  const uint64_t total = static_cast<uint64_t>(timeouts_.writeTotalMultiplier) * write_.request.length +
                         timeouts_.writeTotalConstant;
  return total ? write_.startMs + static_cast<int64_t>(total) : INT64_MAX;
}

void TCommunication::PumpRead(bool hangup) {
  Operation& op = read_;
  auto* buffer = static_cast<uint8_t*>(op.request.buffer);
  while (!op.finished && op.done < op.request.length) {
    ssize_t n = ::read(Handle(), buffer + op.done, op.request.length - op.done);
    if (n > 0) {
      op.done += static_cast<uint32_t>(n);
      op.lastByteMs = NowMs();
      op.zeroReads = 0;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    uint32_t error = 0;
    if (n == 0) {
      // With VMIN 1 an empty non-blocking read says EAGAIN; 0 is the hung-up line.
      if (hangup || ++op.zeroReads >= kEmptyReadsMeanHangup) error = EIO;
    } else if (errno != EAGAIN) {
      error = static_cast<uint32_t>(errno);
    }
    if (error) {
      // Bytes that arrived before the line went down are delivered first; the next read meets
      // the failure at once.
      Finish(op, op.done ? 0 : error);
    }
    break;
  }
  if (!op.finished && op.done == op.request.length) Finish(op, 0);
}

void TCommunication::PumpWrite() {
  Operation& op = write_;
  const auto* buffer = static_cast<const uint8_t*>(op.request.buffer);
  while (!op.finished && op.done < op.request.length) {
    ssize_t n = ::write(Handle(), buffer + op.done, op.request.length - op.done);
    if (n > 0) {
      op.done += static_cast<uint32_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) Finish(op, static_cast<uint32_t>(errno));
    break;
  }
  if (!op.finished && op.done == op.request.length) Finish(op, 0);
}

bool TCommunication::StartRead(const TCommRequest&, TEvent*) {
  PumpRead(false);
  if (!read_.finished && ReadReturnsAtOnce()) Finish(read_, 0);
  if (read_.finished) {
    if (read_.error) {
      SetError(read_.error);
      Release(read_);
      LogError(*this, "ReadFile %lu", static_cast<unsigned long>(Error()));
      return false;
    }
    read_.completedAtOnce = true;
    read_.result = {read_.done, 0};
  }
  return true;
}

bool TCommunication::CollectRead(TCommResult& result) {
  if (!read_.finished || read_.error) {
    // Not over yet, or over with a failure: the record stays in progress.
    SetError(read_.finished ? read_.error : static_cast<uint32_t>(EINPROGRESS));
    LogError(*this, "GetOverlappedResult %lu", static_cast<unsigned long>(Error()));
    return false;
  }
  result = {read_.done, 0};
  return true;
}

bool TCommunication::StartWrite(const TCommRequest&, TEvent*) {
  PumpWrite();
  if (write_.finished) {
    if (write_.error) {
      SetError(write_.error);
      Release(write_);
      LogError(*this, "WriteFile %lu", static_cast<unsigned long>(Error()));
      return false;
    }
    write_.completedAtOnce = true;
    write_.result = {write_.done, write_.request.length};
  }
  return true;
}

bool TCommunication::CollectWrite(TCommResult& result) {
  if (!write_.finished || write_.error) {
    SetError(write_.finished ? write_.error : static_cast<uint32_t>(EINPROGRESS));
    LogError(*this, "GetOverlappedResult %lu", static_cast<unsigned long>(Error()));
    return false;
  }
  result = {write_.done, write_.request.length};
  return true;
}

void TCommunication::GetPendingWait(int& fd, short& events, int& timeoutMs) const {
  fd = -1;
  events = 0;
  timeoutMs = -1;
  if (!open_) return;
  int64_t deadline = INT64_MAX;
  if (read_.event && !read_.finished) {
    events |= POLLIN;
    deadline = std::min(deadline, ReadDeadline());
  }
  if (write_.event && !write_.finished) {
    events |= POLLOUT;
    deadline = std::min(deadline, WriteDeadline());
  }
  if (!events) return;
  fd = Handle();
  if (deadline != INT64_MAX) {
    const int64_t left = deadline - NowMs();
    timeoutMs = static_cast<int>(std::clamp<int64_t>(left, 0, INT_MAX));
  }
}

void TCommunication::OnPendingWait(short revents) {
  if (!open_) return;
  const bool hangup = revents & (POLLHUP | POLLERR);
  if (read_.event && !read_.finished && (revents & (POLLIN | POLLHUP | POLLERR))) PumpRead(hangup);
  if (write_.event && !write_.finished && (revents & (POLLOUT | POLLHUP | POLLERR))) PumpWrite();
  if (write_.event && !write_.finished && hangup) Finish(write_, EIO);
  const int64_t now = NowMs();
  if (read_.event && !read_.finished && now >= ReadDeadline()) Finish(read_, 0);
  if (write_.event && !write_.finished && now >= WriteDeadline()) Finish(write_, 0);
}

// ---- line settings ----

uint32_t TCommunication::ReadBaudRate() {
#ifdef ZENTREL_HAVE_TERMIOS2
  KernelTermios2 t2{};
  if (ioctl(Handle(), kGetTermios2, &t2) == 0) return t2.c_ospeed;
#endif
  termios t{};
  if (tcgetattr(Handle(), &t) != 0) return 0;
  const speed_t code = cfgetospeed(&t);
  for (const auto& b : kBaudCodes)
    if (b.code == code) return b.rate;
  return 0;
}

bool TCommunication::GetCommState(TCommState& state) {
  termios t{};
  if (tcgetattr(Handle(), &t) != 0) {
    SetError(static_cast<uint32_t>(errno));
    LogError(*this, "GetCommState %lu", static_cast<unsigned long>(Error()));
    return false;
  }
  state = TCommState();
  state.baudRate = ReadBaudRate();
  switch (t.c_cflag & CSIZE) {
    case CS5: state.byteSize = 5; break;
    case CS6: state.byteSize = 6; break;
    case CS7: state.byteSize = 7; break;
    default: state.byteSize = 8; break;
  }
  state.parity = !(t.c_cflag & PARENB) ? TCommState::kNoParity
                 : (t.c_cflag & PARODD) ? TCommState::kOddParity
                                        : TCommState::kEvenParity;
  state.stopBits = (t.c_cflag & CSTOPB) ? TCommState::kTwoStopBits : TCommState::kOneStopBit;
  state.binary = true;
  state.parityCheck = t.c_iflag & INPCK;
  state.outxCtsFlow = t.c_cflag & CRTSCTS;
  state.outX = t.c_iflag & IXON;
  state.inX = t.c_iflag & IXOFF;
  int lines = 0;
  if (ioctl(Handle(), TIOCMGET, &lines) == 0) {
    state.dtrControl = (lines & TIOCM_DTR) ? TCommState::kLineEnable : TCommState::kLineDisable;
    state.rtsControl = (lines & TIOCM_RTS) ? TCommState::kLineEnable : TCommState::kLineDisable;
  }
  if (state.outxCtsFlow) state.rtsControl = TCommState::kLineHandshake;
  return true;
}

bool TCommunication::ApplyBaudRate(uint32_t baud) {
  termios t{};
  if (tcgetattr(Handle(), &t) != 0) return false;
  for (const auto& b : kBaudCodes) {
    if (b.rate == baud) {
      if (cfsetispeed(&t, b.code) != 0 || cfsetospeed(&t, b.code) != 0) return false;
      return tcsetattr(Handle(), TCSANOW, &t) == 0;
    }
  }
#ifdef ZENTREL_HAVE_TERMIOS2
  KernelTermios2 t2{};
  if (ioctl(Handle(), kGetTermios2, &t2) != 0) return false;
  t2.c_cflag = (t2.c_cflag & ~kBaudMask) | kBaudOther;
  t2.c_cflag &= ~(kBaudMask << 16);  // the input rate follows the output rate
  t2.c_ispeed = baud;
  t2.c_ospeed = baud;
  return ioctl(Handle(), kSetTermios2, &t2) == 0;
#else
  errno = EINVAL;
  return false;
#endif
}

bool TCommunication::SetModemLine(int bit, bool on) {
  if (ioctl(Handle(), on ? TIOCMBIS : TIOCMBIC, &bit) == 0) return true;
  return NoModemLines(errno);
}

bool TCommunication::SetCommState(const TCommState& s) {
  auto fail = [&] {
    SetError(static_cast<uint32_t>(errno ? errno : EINVAL));
    LogError(*this, "SetCommState %lu", static_cast<unsigned long>(Error()));
    return false;
  };
  termios t{};
  if (tcgetattr(Handle(), &t) != 0) return fail();
  if (s.byteSize < 5 || s.byteSize > 8 || s.baudRate == 0) {
    errno = EINVAL;
    return fail();
  }
  // Raw bytes both ways: no line editing, echo, signals or character translation.
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF | IXANY | INPCK | IGNPAR);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  t.c_cflag |= CREAD | CLOCAL;
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag |= kSizes[s.byteSize - 5];
  if (s.parity == TCommState::kOddParity) t.c_cflag |= PARENB | PARODD;
  if (s.parity == TCommState::kEvenParity) t.c_cflag |= PARENB;
  if (s.stopBits == TCommState::kTwoStopBits) t.c_cflag |= CSTOPB;
  if (s.parityCheck) t.c_iflag |= INPCK;
  else t.c_iflag |= IGNPAR;
  if (s.outxCtsFlow || s.rtsControl == TCommState::kLineHandshake) t.c_cflag |= CRTSCTS;
  if (s.outX) t.c_iflag |= IXON;
  if (s.inX) t.c_iflag |= IXOFF;
  if (!s.txContinueOnXoff && s.outX) t.c_iflag &= ~static_cast<tcflag_t>(IXANY);
  // A non-blocking read with nothing queued then says EAGAIN, so 0 can only mean a hang-up.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  errno = 0;
  if (tcsetattr(Handle(), TCSANOW, &t) != 0) return fail();
  if (!ApplyBaudRate(s.baudRate)) return fail();
  if (s.dtrControl != TCommState::kLineHandshake &&
      !SetModemLine(TIOCM_DTR, s.dtrControl == TCommState::kLineEnable))
    return fail();
  if (s.rtsControl != TCommState::kLineHandshake &&
      !SetModemLine(TIOCM_RTS, s.rtsControl == TCommState::kLineEnable))
    return fail();
  return true;
}

bool TCommunication::GetCommTimeouts(TCommTimeouts& timeouts) {
  if (!HasHandle()) {
    SetError(EBADF);
    LogError(*this, "GetCommTimeouts %lu", static_cast<unsigned long>(Error()));
    return false;
  }
  timeouts = timeouts_;
  return true;
}

bool TCommunication::SetCommTimeouts(const TCommTimeouts& timeouts) {
  if (!HasHandle()) {
    SetError(EBADF);
    LogError(*this, "SetCommTimeouts %lu", static_cast<unsigned long>(Error()));
    return false;
  }
  timeouts_ = timeouts;
  return true;
}

bool TCommunication::SetupComm(uint32_t inQueueSize, uint32_t outQueueSize) {
  if (!HasHandle()) {
    SetError(EBADF);
    LogError(*this, "SetupComm %lu", static_cast<unsigned long>(Error()));
    return false;
  }
  inQueueSize_ = inQueueSize;
  outQueueSize_ = outQueueSize;
  return true;
}

bool TCommunication::PurgeComm(uint32_t flags) {
  if (!HasHandle()) {
    SetError(EBADF);
    LogError(*this, "PurgeComm %lu", static_cast<unsigned long>(Error()));
    return false;
  }
  const bool rx = flags & kPurgeRxClear;
  const bool tx = flags & kPurgeTxClear;
  if (rx || tx) {
    if (tcflush(Handle(), rx && tx ? TCIOFLUSH : rx ? TCIFLUSH : TCOFLUSH) != 0) {
      SetError(static_cast<uint32_t>(errno));
      LogError(*this, "PurgeComm %lu", static_cast<unsigned long>(Error()));
      return false;
    }
  }
  if ((flags & kPurgeTxAbort) && (accessMode_ & kCommWrite)) Release(write_);
  if ((flags & kPurgeRxAbort) && (accessMode_ & kCommRead)) Release(read_);
  return true;
}

bool TCommunication::ClearCommError(uint32_t* errors, TCommStatus* status) {
  if (!HasHandle()) {
    SetError(EBADF);
    LogError(*this, "ClearCommError %lu", static_cast<unsigned long>(Error()));
    return false;
  }
  // Raw mode without parity marking reports no per-byte line errors.
  if (errors) *errors = 0;
  if (status) {
    int in = 0, out = 0;
    if (ioctl(Handle(), FIONREAD, &in) != 0 || ioctl(Handle(), TIOCOUTQ, &out) != 0) {
      SetError(static_cast<uint32_t>(errno));
      LogError(*this, "ClearCommError %lu", static_cast<unsigned long>(Error()));
      return false;
    }
    status->inQueue = static_cast<uint32_t>(in);
    status->outQueue = static_cast<uint32_t>(out);
  }
  return true;
}

bool TCommunication::GetCommModemStatus(uint32_t& status) {
  int lines = 0;
  if (ioctl(Handle(), TIOCMGET, &lines) != 0) {
    SetError(static_cast<uint32_t>(errno));
    LogError(*this, "GetCommModemStatus %lu", static_cast<unsigned long>(Error()));
    return false;
  }
  status = ((lines & TIOCM_CTS) ? kModemCtsOn : 0) | ((lines & TIOCM_DSR) ? kModemDsrOn : 0) |
           ((lines & TIOCM_RNG) ? kModemRingOn : 0) | ((lines & TIOCM_CAR) ? kModemRlsdOn : 0);
  LogTrace(*this, "GetModemStatus OK(%02lX)", static_cast<unsigned long>(status));
  return true;
}

bool TCommunication::EscapeCommFunction(TCommEscape function) {
  int r = 0;
  switch (function) {
    case TCommEscape::kSetRts: r = SetModemLine(TIOCM_RTS, true) ? 0 : -1; break;
    case TCommEscape::kClrRts: r = SetModemLine(TIOCM_RTS, false) ? 0 : -1; break;
    case TCommEscape::kSetDtr: r = SetModemLine(TIOCM_DTR, true) ? 0 : -1; break;
    case TCommEscape::kClrDtr: r = SetModemLine(TIOCM_DTR, false) ? 0 : -1; break;
    case TCommEscape::kSetBreak: r = ioctl(Handle(), TIOCSBRK); break;
    case TCommEscape::kClrBreak: r = ioctl(Handle(), TIOCCBRK); break;
  }
  if (r != 0) {
    SetError(static_cast<uint32_t>(errno));
    LogError(*this, "EscapeCommFunction %lu", static_cast<unsigned long>(Error()));
    return false;
  }
  return true;
}

bool TCommunication::FlushFileBuffers() {
  if (tcdrain(Handle()) != 0) {
    SetError(static_cast<uint32_t>(errno));
    LogError(*this, "FlushFileBuffers %lu", static_cast<unsigned long>(Error()));
    return false;
  }
  return true;
}

}  // namespace zentrel
