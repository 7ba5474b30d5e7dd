#pragma once
// TThread: a worker thread that owns a set of manual-reset events, waits on them (poll() on Linux,
// WaitForMultipleObjects on Windows) and hands each signalled event to a handler chosen by the
// event's number. Events are served in registration order, and the exit event is registered
// first, so a stop request outranks any other work. TEvent is the event such a thread owns: an
// eventfd whose counter is drained on Reset (a manual-reset event object on Windows), so it stays
// signalled until someone resets it.
//
// A derived thread may also wait on one device descriptor beside its events (GetDeviceWait /
// OnDeviceWait); the serial port thread uses it to drive its tty without a second thread.
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/error_codes.h"
#include "foundation/handle.h"
#include "foundation/lock.h"
#include "foundation/log_object.h"

namespace zentrel {

class TThread;

// Exit codes of a worker.
constexpr uint32_t kThreadExitNormal = 2;
constexpr uint32_t kThreadStillActive = 259;
// Wait for ever.
constexpr uint32_t kInfinite = 0xFFFFFFFF;

// Current kernel thread id (what the error texts and the "is it me" checks use).
pid_t CurrentThreadId();

class TEvent : public THandleObject {
public:
  enum Mode : uint32_t { kOwnsHandle = 1, kJoinsWaitSet = 2 };

  // With an owner the event appends itself to the owner's events (position -1) or inserts itself
  // at position; without one it stays invalid. The descriptor is made later, by Create, on the
  // owner's worker thread.
  TEvent(TThread* owner, uint32_t number, int position = -1);
  ~TEvent() override;

  bool Create() override;
  bool Destroy() override;
  virtual bool IsSignaled();
  // Any thread may set or reset an event.
  virtual bool Set();
  virtual bool Reset();

  bool IsCreated() const { return created_; }
  uint32_t Number() const { return number_; }
  // The descriptor, read under the event's own lock.
  int Fd() const;

protected:
  virtual bool CreateHandle();
  virtual bool CloseHandle();

private:
  friend class TThread;
  void Detach() { owner_ = nullptr; }

  mutable std::mutex fdMutex_;  // Set from another thread must not race the close
  bool created_ = false;
  uint32_t mode_ = 0;
  TThread* owner_ = nullptr;
  uint32_t number_;
};

class TThread : public TFriendlyLogObject {
public:
  // terminationTimeoutMs: how long Destroy waits for the worker (kInfinite = for ever).
  // messageAware is kept for the interface; a worker here has no message queue, so waits only
  // ever watch descriptors.
  TThread(const char* logName, uint32_t terminationTimeoutMs, bool messageAware);
  ~TThread() override;

  // Starts the worker; true once it finished its start-up (events, AfterCreate) and was told to
  // go. False, after the worker ended, when start-up failed.
  virtual bool Create();
  // Sets the exit event and waits for the worker. False when called on the worker itself or when
  // the termination timeout passed.
  virtual bool Destroy();
  virtual bool IsActive();

  // Waits on descriptors (each readable when signalled). index: the lowest signalled position,
  // -1 on time-out. False only when the wait itself failed.
  virtual bool WaitForObjects(uint32_t count, const int* handles, int& index, uint32_t timeoutMs);
  virtual bool WaitForObject(int handle, int& result, uint32_t timeoutMs);

  uint32_t TerminationTimeout() const { return terminationTimeout_; }
  // The worker's exit code as last seen (kThreadStillActive while it runs).
  uint32_t ExitCode() const;
  bool IsWorkerThread() const { return workerId_.load() == CurrentThreadId(); }

  static constexpr uint32_t kExitEventNumber = 0xFFFF;

protected:
  // Hooks, run on the worker thread.
  virtual bool AfterCreate() { return true; }
  virtual void BeforeDestroy() {}
  virtual bool DoEventLoop();
  // 0: number in no table; 1: go on; -1: end the loop. A derived DoEvent looks at its own
  // numbers first and then calls this one.
  virtual int DoEvent(uint32_t number);

  // A device to wait on beside the events: fd < 0 for none. timeoutMs < 0: no deadline.
  struct DeviceWait {
    int fd = -1;
    short events = 0;
    int timeoutMs = -1;
  };
  virtual DeviceWait GetDeviceWait() { return {}; }
  // Called with the poll result bits of the device, or 0 when its deadline passed.
  virtual void OnDeviceWait(short /*revents*/) {}

  const std::vector<TEvent*>& Events() const { return events_; }
  TEvent* ExitEvent() const { return exitEvent_; }
  bool MessageAware() const { return messageAware_; }

private:
  friend class TEvent;
  struct Handle;
  struct StartData;

  struct RoutineData {
    TThread* self;
    StartData* start;
    Handle* handle;
  };
  static void Routine(void* data);
  uint32_t Entry(StartData* start);
  bool EvExitProc(uint32_t number);
  void CloseThreadHandle();
  bool RegisterEvent(TEvent* event, int position);
  void UnregisterEvent(TEvent* event);
  bool SetWaitHandle(TEvent* event, int fd);

  TCriticalSection lock_;  // serialises Create, Destroy and IsActive
  std::unique_ptr<Handle> handle_;
  std::atomic<pid_t> workerId_{0};
  uint32_t terminationTimeout_;
  bool messageAware_;
  std::vector<TEvent*> events_;
  std::vector<int> waitHandles_;  // same positions as events_; -1 while not created
  TEvent* exitEvent_ = nullptr;
  // The start handshake in memory-model terms (the eventfds carry the wake-ups): 1 = the worker
  // is done with the start data, 2 = the creator has sent go.
  std::atomic<uint32_t> handshake_{0};
};

}  // namespace zentrel
