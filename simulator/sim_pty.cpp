#include "simulator/sim_pty.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace zentrel {

CSimPtyTransport::CSimPtyTransport(CSimTracker& tracker, TSimIo& io, int baud, std::string linkPath)
    : tracker_(tracker),
      io_(io),
      baud_(baud),
      linkPath_(std::move(linkPath)),
      scheduler_(io.Loop()),
      pacer_(scheduler_, [this](std::string_view bytes) { Write(bytes); }) {
  pacer_.Configure(baud > 0 ? baud / 10 : 0, 0);
}

CSimPtyTransport::~CSimPtyTransport() {
  Close();
  if (!linkPath_.empty()) unlink(linkPath_.c_str());
}

bool CSimPtyTransport::Open() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0) return false;
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
    int e = errno;
    Close();
    errno = e;
    return false;
  }
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) {
    int e = errno;
    Close();
    errno = e;
    return false;
  }
  slavePath_ = name;
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ >= 0) {
    // Raw until the program sets its own mode: no echo, no line editing, no CR/LF translation.
    termios t{};
    tcgetattr(slave_, &t);
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
  }
  if (!linkPath_.empty()) {
    unlink(linkPath_.c_str());
    if (symlink(name, linkPath_.c_str()) != 0) std::perror(linkPath_.c_str());
  }
  io_.Watch(master_, POLLIN, [this](short r) { OnReadable(r); });
  ReleaseExclusive();
  token_ = tracker_.Attach([this](std::string_view bytes) { pacer_.Write(bytes); },
                           [this] {
                             // The tracker's side of the fault: it has already let go of us.
                             token_ = 0;
                             pacer_.Then([this] { Break(); });
                           });
  return true;
}

void CSimPtyTransport::ReleaseExclusive() {
  // A program that opened the port exclusively keeps the terminal exclusive after it closed,
  // because our own slave fd keeps the terminal alive, and its next open would fail. Its lock on
  // the open file still keeps other programs out while it is connected.
  if (slave_ < 0) return;
  ioctl(slave_, TIOCNXCL);
  exclTimer_ = scheduler_.After(250, [this] { ReleaseExclusive(); });
}

void CSimPtyTransport::Close() {
  scheduler_.Cancel(exclTimer_);
  if (token_) tracker_.Detach(token_);
  token_ = 0;
  pacer_.Clear();
  outbox_.clear();
  if (master_ >= 0) {
    io_.Unwatch(master_);
    close(master_);
    master_ = -1;
  }
  if (slave_ >= 0) {
    close(slave_);
    slave_ = -1;
  }
}

void CSimPtyTransport::Break() {
  Close();
  scheduler_.After(reopenDelayMs_, [this] {
    if (Open() && onReopen_) onReopen_(slavePath_);
  });
}

void CSimPtyTransport::OnReadable(short revents) {
  if (revents & POLLOUT) FlushOut();
  if (!(revents & (POLLIN | POLLHUP | POLLERR))) return;
  char buf[4096];
  for (;;) {
    ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) {
      tracker_.Input(std::string_view(buf, static_cast<size_t>(n)));
      continue;
    }
    // EAGAIN: all read. EIO would mean no slave is open, which our own slave fd prevents.
    break;
  }
}

void CSimPtyTransport::Write(std::string_view bytes) {
  outbox_.append(bytes);
  FlushOut();
}

void CSimPtyTransport::FlushOut() {
  while (!outbox_.empty() && master_ >= 0) {
    ssize_t n = write(master_, outbox_.data(), outbox_.size());
    if (n > 0) {
      outbox_.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // the terminal is full: wait until the program reads
  }
  if (master_ >= 0) io_.SetEvents(master_, outbox_.empty() ? POLLIN : POLLIN | POLLOUT);
}

}  // namespace zentrel
