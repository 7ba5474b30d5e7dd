#include "foundation/thread.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <thread>

#include "foundation/thread_platform.h"

namespace zentrel {
namespace {

// Waiting on one's own thread would never end; this is what such a request answers.
constexpr uint32_t kErrWrongThread = EDEADLK;

int WaitTimeout(uint32_t timeoutMs) {
  return timeoutMs == kInfinite ? -1 : static_cast<int>(std::min<uint32_t>(timeoutMs, INT_MAX));
}

}  // namespace

// ---- TEvent ----

TEvent::TEvent(TThread* owner, uint32_t number, int position) : number_(number) {
  if (!owner) {
    Invalidate(kErrNotPossible);
    return;
  }
  mode_ = kOwnsHandle | kJoinsWaitSet;
  owner_ = owner;
  if (!owner->RegisterEvent(this, position)) {
    owner_ = nullptr;
    Invalidate(kErrOutOfMemory);
  }
}

TEvent::~TEvent() {
  if (!Destroy()) {
    // Deleted from outside the worker (the owner's destructor after the worker ended abnormally):
    // the descriptor still has to go.
    created_ = false;
    CloseHandle();
  }
  if (owner_) owner_->UnregisterEvent(this);
}

int TEvent::Fd() const {
  std::lock_guard lock(fdMutex_);
  return Handle();
}

bool TEvent::Create() {
  if (created_) return true;
  if (!IsValid()) return false;  // "Create KO(not Ok)"
  if (owner_ && !owner_->IsWorkerThread()) {
    SetError(kErrWrongThread);  // "Create KO(another thread)"
    return false;
  }
  if (!(mode_ & kJoinsWaitSet)) return true;  // "Create OK(explicit creation)"
  if (!CreateHandle()) return false;
  if (!owner_ || !owner_->SetWaitHandle(this, Fd())) {
    CloseHandle();
    SetError(kErrOutOfMemory);
    return false;
  }
  created_ = true;
  SetError(0);
  return true;
}

bool TEvent::Destroy() {
  if (created_) {
    if (owner_ && !owner_->IsWorkerThread()) {
      SetError(kErrWrongThread);  // "Destroy KO(another thread)"
      return false;
    }
    if (owner_) owner_->SetWaitHandle(this, -1);
    CloseHandle();
    created_ = false;
    return true;
  }
  CloseHandle();
  return true;
}

bool TEvent::CreateHandle() {
  std::lock_guard lock(fdMutex_);
  if (mode_ & kOwnsHandle) {
    if (HasHandle()) {
      SetError(kErrNotPossible);
      return false;
    }
    int fd = platform::NewEvent();
    if (fd < 0) {
      SetError(platform::LastWaitError());
      LogError(*this, "CreateEvent %lu", static_cast<unsigned long>(Error()));
      return false;
    }
    SetHandle(fd);
    return true;
  }
  if (HasHandle()) return true;
  SetError(EBADF);  // "CreateHandle KO(invalid handle)"
  return false;
}

bool TEvent::CloseHandle() {
  std::lock_guard lock(fdMutex_);
  if (!(mode_ & kOwnsHandle)) return true;
  if (!THandleObject::CloseHandle()) {
    LogError(*this, "CloseHandle %lu", static_cast<unsigned long>(Error()));
    return false;
  }
  return true;
}

bool TEvent::IsSignaled() {
  std::lock_guard lock(fdMutex_);
  if (!HasHandle()) {
    SetError(EBADF);
    return false;
  }
  const int handle = Handle();
  short device = 0;
  int r = platform::WaitAny(&handle, 1, -1, 0, 0, device);
  if (r < -1) {
    SetError(platform::LastWaitError());  // "WaitForSingleObject %lu"
    return false;
  }
  if (r < 0) {
    SetError(0);
    return false;
  }
  return true;
}

bool TEvent::Set() {
  std::lock_guard lock(fdMutex_);
  if (!HasHandle() || !platform::SignalEvent(Handle())) {
    SetError(HasHandle() ? platform::LastWaitError() : EBADF);
    LogError(*this, "SetEvent %lu", static_cast<unsigned long>(Error()));
    return false;
  }
  return true;
}

bool TEvent::Reset() {
  std::lock_guard lock(fdMutex_);
  if (!HasHandle() || !platform::UnsignalEvent(Handle())) {
    SetError(HasHandle() ? platform::LastWaitError() : EBADF);
    LogError(*this, "ResetEvent %lu", static_cast<unsigned long>(Error()));
    return false;
  }
  return true;
}

// ---- TThread ----

// Stands in for the thread handle: the thread, an event signalled when the routine has ended (so
// it can be waited on beside other events), and the exit code.
struct TThread::Handle {
  std::unique_ptr<platform::NativeThread> thread;
  int doneFd = -1;
  std::atomic<uint32_t> exitCode{kThreadStillActive};
  void Join() {
    if (thread) thread->Join();
    thread.reset();
  }
  ~Handle() {
    Join();
    if (doneFd >= 0) platform::CloseEvent(doneFd);
  }
};

// The start handshake. Lives on the creator's stack; the worker copies the descriptors it needs
// and writes `failed` before it signals ready.
struct TThread::StartData {
  int readyFd = -1;
  int goFd = -1;
  bool goHandedOver = false;
  std::atomic<bool> failed{false};
  void* locale = nullptr;  // the creator's locale, adopted by the worker
  uint32_t error = 0;

  StartData() {
    readyFd = platform::NewEvent();
    goFd = platform::NewEvent();
    if (readyFd < 0 || goFd < 0) error = platform::LastWaitError();
    locale = platform::CopyCurrentLocale();
  }
  ~StartData() {
    if (readyFd >= 0) platform::CloseEvent(readyFd);
    if (goFd >= 0 && !goHandedOver) platform::CloseEvent(goFd);
  }
  bool Valid() const { return readyFd >= 0 && goFd >= 0; }
};

TThread::TThread(const char* logName, uint32_t terminationTimeoutMs, bool messageAware)
    : TFriendlyLogObject(logName ? std::string_view(logName) : std::string_view()),
      terminationTimeout_(terminationTimeoutMs), messageAware_(messageAware) {
  if (!IsValid()) return;
  exitEvent_ = new TEvent(this, kExitEventNumber);
  CheckMember(exitEvent_);
}

TThread::~TThread() {
  // A derived class stops the worker in its own destructor, while its hooks still exist; this
  // is the last resort for a plain TThread.
  Destroy();
  {
    TLockGuard lock(lock_);
    if (handle_) {
      // The termination wait timed out. Leaving the worker running on a freed object would be
      // worse than waiting for it.
      handle_->Join();
      handle_.reset();
    }
  }
  while (!events_.empty()) delete events_.back();
}

bool TThread::RegisterEvent(TEvent* event, int position) {
  if (position < 0 || static_cast<size_t>(position) > events_.size()) {
    events_.push_back(event);
    waitHandles_.push_back(-1);
  } else {
    events_.insert(events_.begin() + position, event);
    waitHandles_.insert(waitHandles_.begin() + position, -1);
  }
  return true;
}

void TThread::UnregisterEvent(TEvent* event) {
  auto it = std::find(events_.begin(), events_.end(), event);
  if (it == events_.end()) return;
  waitHandles_.erase(waitHandles_.begin() + (it - events_.begin()));
  events_.erase(it);
  if (event == exitEvent_) exitEvent_ = nullptr;
}

bool TThread::SetWaitHandle(TEvent* event, int fd) {
  auto it = std::find(events_.begin(), events_.end(), event);
  if (it == events_.end()) return false;
  waitHandles_[static_cast<size_t>(it - events_.begin())] = fd;
  return true;
}

uint32_t TThread::ExitCode() const {
  return handle_ ? handle_->exitCode.load() : kThreadExitNormal;
}

void TThread::CloseThreadHandle() {
  handle_.reset();  // joins: only called once the routine has ended
}

bool TThread::Create() {
  TLockGuard lock(lock_);
  LogTrace(*this, "Create");
  if (handle_) {
    if (handle_->exitCode.load() == kThreadStillActive) {
      LogTrace(*this, "Create OK(active)");
      return true;
    }
    CloseThreadHandle();
  }
  if (!IsValid()) {
    LogTrace(*this, "Create KO(not Ok)");
    return false;
  }
  StartData start;
  if (!start.Valid()) {
    SetError(start.error);
    LogError(*this, "TThreadStartData %lu", static_cast<unsigned long>(Error()));
    platform::DropLocale(start.locale);
    return false;
  }
  auto handle = std::make_unique<Handle>();
  handle->doneFd = platform::NewEvent();
  if (handle->doneFd < 0) {
    SetError(platform::LastWaitError());
    LogError(*this, "CreateThread %lu", static_cast<unsigned long>(Error()));
    platform::DropLocale(start.locale);
    return false;
  }
  handshake_.store(0, std::memory_order_relaxed);
  RoutineData routine{this, &start, handle.get()};
  if (uint32_t error = platform::StartThread(handle->thread, &TThread::Routine, &routine)) {
    SetError(error);
    LogError(*this, "CreateThread %lu", static_cast<unsigned long>(Error()));
    LogTrace(*this, "Create KO");
    platform::DropLocale(start.locale);
    return false;
  }
  handle_ = std::move(handle);

  const int waitSet[2] = {start.readyFd, handle_->doneFd};
  int index = -1;
  bool waited = WaitForObjects(2, waitSet, index, kInfinite);
  // The worker marks ready right after signalling it; waiting for the mark orders its last use
  // of the start data before the start data goes.
  if (waited && index == 0) {
    while (handshake_.load(std::memory_order_acquire) == 0) std::this_thread::yield();
  }
  if (waited && index == 0 && !start.failed.load()) {
    start.goHandedOver = true;  // the worker closes it
    platform::SignalEvent(start.goFd);
    handshake_.store(2, std::memory_order_release);
    SetError(0);
    LogTrace(*this, "Create OK");
    return true;
  }
  if (!waited) {
    // Cannot happen on eventfds; should it, the worker is let go into a loop that ends at once
    // rather than left waiting for ever.
    if (exitEvent_) exitEvent_->Set();
    start.goHandedOver = true;
    platform::SignalEvent(start.goFd);
    handshake_.store(2, std::memory_order_release);
  }
  int ended = -1;
  WaitForObject(handle_->doneFd, ended, kInfinite);
  CloseThreadHandle();  // joined: what the worker stored is visible from here on
  if (Error() == 0) SetError(kErrNotPossible);
  workerId_.store(0);
  LogTrace(*this, "Create KO");
  return false;
}

void TThread::Routine(void* argument) {
  // Copied first: the creator's RoutineData lives only until the worker signalled ready.
  const RoutineData data = *static_cast<RoutineData*>(argument);
  TThread* self = data.self;
  Handle* handle = data.handle;
  StartData* start = data.start;
  uint32_t code = 0;
  try {
    code = self->Entry(start);
  } catch (...) {
    code = 0;  // an escaped exception is an abnormal end, seen later by IsActive / Destroy
    self->workerId_.store(0);
  }
  handle->exitCode.store(code);
  platform::SignalEvent(handle->doneFd);
}

uint32_t TThread::Entry(StartData* start) {
  void* locale = start->locale;
  platform::UseLocale(locale);
  const int readyFd = start->readyFd;
  const int goFd = start->goFd;
  workerId_.store(CurrentThreadId());
  LogError(*this, "Entry (this=%p,thread=%d)", static_cast<void*>(this), static_cast<int>(CurrentThreadId()));

  auto leave = [&](uint32_t code) {
    workerId_.store(0);
    platform::DropLocale(locale);
    return code;
  };

  LogTrace(*this, "CreateEvents");
  for (size_t i = 0; i < events_.size(); ++i) {
    if (!events_[i]->Create()) {
      SetError(events_[i]->Error());
      for (size_t j = i; j-- > 0;) events_[j]->Destroy();
      LogTrace(*this, "CreateEvents KO");
      start->failed.store(true);
      platform::SignalEvent(readyFd);
      handshake_.store(1, std::memory_order_release);
      return leave(kThreadExitNormal);
    }
  }

  LogTrace(*this, "AfterCreate");
  bool started = false;
  try {
    started = AfterCreate();
  } catch (...) {
    started = false;
  }
  if (!started) {
    LogTrace(*this, "AfterCreate KO");
    start->failed.store(true);
    platform::SignalEvent(readyFd);
    handshake_.store(1, std::memory_order_release);
  } else {
    LogTrace(*this, "AfterCreate OK");
    platform::SignalEvent(readyFd);
    handshake_.store(1, std::memory_order_release);
    // From here the start data may be gone; only the copied descriptors are used.
    int go = -1;
    WaitForObject(goFd, go, kInfinite);
    // The creator marks go right after signalling it; this only orders its write before our close.
    while (handshake_.load(std::memory_order_acquire) != 2) std::this_thread::yield();
    platform::CloseEvent(goFd);
    try {
      DoEventLoop();
    } catch (...) {
      LogError(*this, "BeforeDestroy after SE(thread=%d)", static_cast<int>(CurrentThreadId()));
      try {
        BeforeDestroy();
      } catch (...) {
      }
      // The events stay as they are; the exit code 0 tells Destroy this was no normal end.
      return leave(0);
    }
    LogTrace(*this, "BeforeDestroy");
    BeforeDestroy();
  }

  LogTrace(*this, "DestroyEvents");
  for (size_t j = events_.size(); j-- > 0;) events_[j]->Destroy();
  return leave(kThreadExitNormal);
}

bool TThread::DoEventLoop() {
  LogTrace(*this, "DoEventLoop");
  for (;;) {
    const DeviceWait device = GetDeviceWait();
    short report = 0;
    int r = platform::WaitAny(waitHandles_.data(), waitHandles_.size(), device.fd, device.events,
                              device.timeoutMs, report);
    if (r < -1) {
      SetError(platform::LastWaitError());
      LogError(*this, "WaitForMultipleObjects %lu,%d", static_cast<unsigned long>(Error()), r);
      LogTrace(*this, "DoEventLoop KO");
      return false;
    }
    if (report != 0 || (r == -1 && device.timeoutMs >= 0)) OnDeviceWait(report);
    if (r < 0) continue;
    TEvent* event = events_[static_cast<size_t>(r)];
    event->Reset();
    int result = DoEvent(event->Number());
    if (result == 0) {
      LogTrace(*this, "DoEvent (not found)");
    } else if (result < 0) {
      LogTrace(*this, "DoEventLoop OK");
      return true;
    }
  }
}

bool TThread::EvExitProc(uint32_t) {
  LogTrace(*this, "EvExitProc");
  return false;
}

int TThread::DoEvent(uint32_t number) {
  struct Row {
    uint16_t number;
    bool (TThread::*handler)(uint32_t);
  };
  static constexpr Row kTable[] = {{kExitEventNumber, &TThread::EvExitProc}, {0, nullptr}};
  for (const Row* row = kTable; row->handler; ++row) {
    if (row->number == (number & 0xFFFF)) return (this->*row->handler)(number) ? 1 : -1;
  }
  return 0;
}

bool TThread::Destroy() {
  TLockGuard lock(lock_);
  if (!handle_) return true;
  LogTrace(*this, "Destroy");
  if (IsWorkerThread()) {
    SetError(kErrWrongThread);
    LogTrace(*this, "Destroy KO(thread is the same)");
    return false;
  }
  const uint32_t code = handle_->exitCode.load();
  if (code == kThreadExitNormal) {
    LogTrace(*this, "Destroy OK(not active)");
    CloseThreadHandle();
    return true;
  }
  if (code == kThreadStillActive) {
    if (!exitEvent_ || !exitEvent_->Set()) {
      LogError(*this, "SetEvent %lu", static_cast<unsigned long>(exitEvent_ ? exitEvent_->Error() : EBADF));
    }
    int result = -1;
    bool waited = WaitForObject(handle_->doneFd, result, terminationTimeout_);
    if (waited && result == -1) {
      SetError(kErrNotPossible);
      LogError(*this, "WaitForSingleObject (termination timeout)");
      return false;
    }
    if (!waited) {
      // The wait itself failed; the join below still waits for the worker, never leaving it
      // behind on an object that may be freed.
    }
    CloseThreadHandle();
    LogTrace(*this, "Destroy OK");
    return true;
  }
  LogError(*this, "Abnormal thread exit %lu", static_cast<unsigned long>(code));
  CloseThreadHandle();
  return true;
}

bool TThread::IsActive() {
  TLockGuard lock(lock_);
  if (!handle_) return false;
  const uint32_t code = handle_->exitCode.load();
  if (code == kThreadStillActive) return true;
  if (code != kThreadExitNormal) LogError(*this, "Abnormal thread exit %lu", static_cast<unsigned long>(code));
  return false;
}

bool TThread::WaitForObjects(uint32_t count, const int* handles, int& index, uint32_t timeoutMs) {
  short device = 0;
  int r = platform::WaitAny(handles, count, -1, 0, WaitTimeout(timeoutMs), device);
  if (r < -1) {
    SetError(platform::LastWaitError());
    LogError(*this, "WaitForMultipleObjects %lu,%d", static_cast<unsigned long>(Error()), r);
    return false;
  }
  index = r;
  return true;
}

bool TThread::WaitForObject(int handle, int& result, uint32_t timeoutMs) {
  int index = -1;
  if (!WaitForObjects(1, &handle, index, timeoutMs)) return false;
  result = index;  // 0 signalled, -1 time-out
  return true;
}

}  // namespace zentrel
