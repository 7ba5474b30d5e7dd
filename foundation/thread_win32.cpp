// Events, waits and threads on Windows: manual-reset event objects, WaitForMultipleObjects (the
// lowest signalled position wins, so the exit event registered first outranks the rest) and
// CreateThread.
#include <windows.h>

#include <vector>

#include "foundation/thread.h"
#include "foundation/thread_platform.h"

namespace zentrel {

pid_t CurrentThreadId() { return static_cast<pid_t>(GetCurrentThreadId()); }

namespace platform {
namespace {

thread_local uint32_t t_lastError = 0;

// Handles travel as int. LongToHandle undoes the HandleToLong from NewEvent by sign-extending the
// value back to a HANDLE.
HANDLE AsHandle(int handle) { return LongToHandle(handle); }

// Always returns false, so a call can read "SetEvent(...) || Fail()": the error is recorded, and
// false is the result.
bool Fail() {
  t_lastError = GetLastError();
  return false;
}

class Win32Thread final : public NativeThread {
public:
  explicit Win32Thread(HANDLE thread) : thread_(thread) {}
  ~Win32Thread() override {
    Join();
    CloseHandle(thread_);
  }
  void Join() override {
    // joined_ makes a second Join, such as the one in the destructor, return at once.
    if (!joined_) WaitForSingleObject(thread_, INFINITE);
    joined_ = true;
  }

private:
  HANDLE thread_;
  bool joined_ = false;
};

struct Start {
  void (*routine)(void*);
  void* argument;
};

DWORD WINAPI ThreadEntry(LPVOID parameter) {
  // The block is copied and freed before the routine runs. StartThread frees it itself only when
  // CreateThread fails.
  Start start = *static_cast<Start*>(parameter);
  delete static_cast<Start*>(parameter);
  start.routine(start.argument);
  return 0;
}

}  // namespace

int NewEvent() {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!event) {
    Fail();
    return -1;
  }
  return HandleToLong(event);
}

void CloseEvent(int event) { CloseHandle(AsHandle(event)); }

bool SignalEvent(int event) { return SetEvent(AsHandle(event)) || Fail(); }

bool UnsignalEvent(int event) { return ResetEvent(AsHandle(event)) || Fail(); }

uint32_t LastWaitError() { return t_lastError; }

int WaitAny(const int* events, size_t count, int deviceHandle, short deviceEvents, int timeoutMs,
            short& deviceReport) {
  deviceReport = 0;
  std::vector<HANDLE> handles;
  handles.reserve(count + 1);
  for (size_t i = 0; i < count; ++i) {
    // An event whose descriptor is -1 has not been created, and it fails the whole wait, as
    // POLLNVAL does on Linux.
    if (events[i] < 0) {
      t_lastError = ERROR_INVALID_HANDLE;
      return -2;
    }
    handles.push_back(AsHandle(events[i]));
  }
  const bool device = deviceHandle >= 0;
  if (device) handles.push_back(AsHandle(deviceHandle));
  // The events plus the device must fit the platform limit of handles in one wait.
  if (handles.size() > MAXIMUM_WAIT_OBJECTS) {
    t_lastError = ERROR_INVALID_PARAMETER;
    return -2;
  }
  const DWORD timeout = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
  // With nothing to wait on, the call sleeps for the time-out and reports that time ran out.
  if (handles.empty()) {
    Sleep(timeout);
    return -1;
  }
  DWORD r = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, timeout);
  if (r == WAIT_TIMEOUT) return -1;
  if (r >= WAIT_OBJECT_0 && r < WAIT_OBJECT_0 + handles.size()) {
    const size_t index = r - WAIT_OBJECT_0;
    if (index < count) return static_cast<int>(index);
    // A handle carries no poll bits, so the requested bits, or 1 when none were requested, stand
    // in as a non-zero report. The result is -1 because no event fired.
    deviceReport = deviceEvents ? deviceEvents : 1;
    return -1;
  }
  // Any other result fails the wait, and its error is recorded.
  Fail();
  return -2;
}

uint32_t StartThread(std::unique_ptr<NativeThread>& thread, void (*routine)(void*), void* argument) {
  auto* start = new Start{routine, argument};
  HANDLE handle = CreateThread(nullptr, 0, &ThreadEntry, start, 0, nullptr);
  if (!handle) {
    delete start;
    return GetLastError();
  }
  thread = std::make_unique<Win32Thread>(handle);
  return 0;
}

// A Windows thread uses the process's C locale unless it asks for its own; nothing to carry.
void* CopyCurrentLocale() { return nullptr; }
void UseLocale(void*) {}
void DropLocale(void*) {}

}  // namespace platform
}  // namespace zentrel
