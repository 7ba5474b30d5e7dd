#pragma once
// CRefCount: the light reference-counted base, and TRef, the one intrusive holder used for every
// counted object (connections, processors, logs, values).
#include <atomic>
#include <cstdint>
#include <utility>

namespace zentrel {

class CRefCount {
public:
  CRefCount() = default;
  CRefCount(const CRefCount&) = delete;
  CRefCount& operator=(const CRefCount&) = delete;
  virtual ~CRefCount() = default;

  void AddRef() const { count_.fetch_add(1, std::memory_order_relaxed); }
  // True when this call released the last reference; the caller then destroys the object.
  bool Release() const { return count_.fetch_sub(1, std::memory_order_acq_rel) == 1; }
  int32_t RefCount() const { return count_.load(std::memory_order_relaxed); }

private:
  mutable std::atomic<int32_t> count_{0};
};

// Holder for any type with AddRef() and a Release() that answers "last reference".
template <class T>
class TRef {
public:
  TRef() = default;
  TRef(T* p) : p_(p) { if (p_) p_->AddRef(); }  // NOLINT: implicit by design, like a raw pointer
  TRef(const TRef& o) : TRef(o.p_) {}
  TRef(TRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U>
  TRef(const TRef<U>& o) : TRef(o.Get()) {}  // NOLINT
  ~TRef() { Reset(); }

  TRef& operator=(const TRef& o) { Assign(o.p_); return *this; }
  TRef& operator=(TRef&& o) noexcept {
    if (this != &o) { Reset(); p_ = std::exchange(o.p_, nullptr); }
    return *this;
  }
  TRef& operator=(T* p) { Assign(p); return *this; }

  // Releases the held object first (destroying it when last), then takes nothing.
  void Reset() {
    T* old = std::exchange(p_, nullptr);
    if (old && old->Release()) delete old;
  }

  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  bool operator==(const T* p) const { return p_ == p; }

private:
  void Assign(T* p) {
    if (p) p->AddRef();
    Reset();
    p_ = p;
  }
  T* p_ = nullptr;
};

template <class T, class... Args>
TRef<T> MakeRef(Args&&... args) {
  return TRef<T>(new T(std::forward<Args>(args)...));
}

}  // namespace zentrel
