#pragma once
// The library's lock interface, its one implementation and the scoped guard every lock is taken
// through, so a lock is given back on every path out of the guarded block.
#include <mutex>

#include "foundation/object.h"

namespace zentrel {

class TLockObject : public TObject {
public:
  using TObject::TObject;
  virtual bool Lock() = 0;
  virtual void Unlock() = 0;
};

// Re-entrant for the thread that holds it: the worker thread's and the serial connection's code
// call guarded helpers from inside guarded blocks.
class TCriticalSection final : public TLockObject {
public:
  TCriticalSection() = default;
  bool Lock() override {
    mutex_.lock();
    return true;
  }
  void Unlock() override { mutex_.unlock(); }

private:
  std::recursive_mutex mutex_;
};

class TLockGuard {
public:
  // A null lock, or one whose Lock fails, leaves the guard holding nothing.
  explicit TLockGuard(TLockObject* lock) : lock_(lock && lock->Lock() ? lock : nullptr) {}
  explicit TLockGuard(TLockObject& lock) : TLockGuard(&lock) {}
  TLockGuard(const TLockGuard&) = delete;
  TLockGuard& operator=(const TLockGuard&) = delete;
  ~TLockGuard() {
    if (lock_) lock_->Unlock();
  }
  bool Holds() const { return lock_ != nullptr; }

private:
  TLockObject* lock_;
};

}  // namespace zentrel
