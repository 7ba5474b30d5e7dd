// Events, waits and threads on Linux: eventfd counters as manual-reset events, poll() as the
// wait, std::thread as the worker.
#include <locale.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>
#include <vector>

#include "foundation/thread.h"
#include "foundation/thread_platform.h"

namespace zentrel {

// The gettid result is cached per thread in a thread_local, so the system call runs once per
// thread and every later call returns the stored id.
pid_t CurrentThreadId() {
  static thread_local pid_t id = static_cast<pid_t>(syscall(SYS_gettid));
  return id;
}

namespace platform {
namespace {

// Kept per thread, so LastWaitError reports the last failure on the calling thread and is never
// overwritten by a failure on another thread.
thread_local uint32_t t_lastError = 0;

// poll() that survives signals; the time limit still counts from the first call.
int PollRetry(pollfd* fds, nfds_t count, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  int wait = timeoutMs;
  for (;;) {
    int r = poll(fds, count, wait);
    if (r >= 0 || errno != EINTR) return r;
    // Only a finite limit is shrunk: with timeoutMs 500 and a signal after 320 ms, the retry waits
    // 180 ms, and once the time is used up it waits 0 and returns at once. A negative limit stays
    // negative, waiting for ever.
    if (timeoutMs >= 0) {
      auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      wait = static_cast<int>(std::max<int64_t>(0, timeoutMs - spent));
    }
  }
}

class PosixThread final : public NativeThread {
public:
  explicit PosixThread(std::thread thread) : thread_(std::move(thread)) {}
  // Joining here keeps a joinable std::thread from being destroyed, which would call
  // std::terminate.
  ~PosixThread() override { Join(); }
  void Join() override {
    if (thread_.joinable()) thread_.join();
  }

private:
  std::thread thread_;
};

}  // namespace

int NewEvent() {
  // The counter starts at 0, so the event is not signalled. Non-blocking lets UnsignalEvent read
  // an empty counter without hanging; it gets EAGAIN instead.
  int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) t_lastError = static_cast<uint32_t>(errno);
  return fd;
}

void CloseEvent(int event) { close(event); }

bool SignalEvent(int event) {
  uint64_t one = 1;
  for (;;) {
    // Each Set adds 1, so several Sets before a Reset leave the counter above 1. The descriptor
    // stays readable until a read clears it.
    if (write(event, &one, sizeof(one)) == static_cast<ssize_t>(sizeof(one))) return true;
    if (errno == EINTR) continue;
    t_lastError = static_cast<uint32_t>(errno);
    return errno == EAGAIN;  // the counter is saturated: it is signalled anyway
  }
}

bool UnsignalEvent(int event) {
  uint64_t value;
  for (;;) {
    // Without EFD_SEMAPHORE one read returns the whole counter and sets it to 0, so a single Reset
    // undoes any number of Sets.
    if (read(event, &value, sizeof(value)) == static_cast<ssize_t>(sizeof(value))) return true;
    if (errno == EINTR) continue;
    t_lastError = static_cast<uint32_t>(errno);
    return errno == EAGAIN;  // nothing was signalled
  }
}

uint32_t LastWaitError() { return t_lastError; }

int WaitAny(const int* events, size_t count, int deviceHandle, short deviceEvents, int timeoutMs,
            short& deviceReport) {
  std::vector<pollfd> fds(count + 1);
  for (size_t i = 0; i < count; ++i) fds[i] = pollfd{events[i], POLLIN, 0};
  fds[count] = pollfd{deviceHandle, deviceEvents, 0};  // a negative fd is ignored by poll
  deviceReport = 0;
  int r = PollRetry(fds.data(), fds.size(), timeoutMs);
  if (r < 0) {
    t_lastError = static_cast<uint32_t>(errno);
    return -2;
  }
  // The device bits are copied even when no event is signalled: r counts the device too, and the
  // caller then gets -1 with a non-zero report.
  deviceReport = fds[count].revents;
  for (size_t i = 0; i < count && r > 0; ++i) {
    // POLLNVAL marks an event descriptor that is not open. It fails the whole wait instead of
    // counting as signalled.
    if (fds[i].revents & POLLNVAL) {
      t_lastError = EBADF;
      return -2;
    }
    if (fds[i].revents) return static_cast<int>(i);
  }
  return -1;
}

uint32_t StartThread(std::unique_ptr<NativeThread>& thread, void (*routine)(void*), void* argument) {
  try {
    // std::thread throws std::system_error when no thread can be started. Its error code becomes
    // the return value, and thread is left unchanged.
    thread = std::make_unique<PosixThread>(std::thread(routine, argument));
  } catch (const std::system_error& e) {
    return static_cast<uint32_t>(e.code().value());
  }
  return 0;
}

void* CopyCurrentLocale() { return duplocale(uselocale(nullptr)); }

void UseLocale(void* locale) {
  if (locale) uselocale(static_cast<locale_t>(locale));
}

void DropLocale(void* locale) {
  if (!locale) return;
  // A locale object may not be freed while a thread still uses it, so the thread first goes back
  // to the global locale.
  if (uselocale(nullptr) == static_cast<locale_t>(locale)) uselocale(LC_GLOBAL_LOCALE);
  freelocale(static_cast<locale_t>(locale));
}

}  // namespace platform
}  // namespace zentrel
