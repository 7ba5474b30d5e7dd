#pragma once
// CConnectionWnd: an object's hidden event window on the message loop. Posted connection events
// and one-shot timer expiries reach the object as OnEvent and OnTimer, always on the loop's
// thread, so the processor and the state machine need no locks of their own.
#include <cstdint>

#include "foundation/clock.h"
#include "foundation/message_loop.h"
#include "foundation/ref_count.h"

namespace zentrel {

class CConnectionWnd : public CRefCount, protected IEventTarget {
public:
  enum TimerId : uint32_t { kDeadlineTimer = 0, kReleaseTimer = 1, kStepTimer = 2 };

  CConnectionWnd() = default;
  ~CConnectionWnd() override;

  // 1 created; 0 a window exists already.
  int CreateEventWindow();
  void DestroyEventWindow();
  int SetTimer(uint32_t timerId, uint32_t milliseconds);
  int KillTimer(uint32_t timerId);
  // Expires at the given loop time; a passed deadline fires after 10 ms; kNoDeadline stops it.
  void SetTimerAt(uint32_t timerId, int64_t deadline);

  EventHandle Window() const { return window_; }
  uint32_t InstanceNumber() const { return instance_; }
  // The registered "CConnectionWnd_Msg" that connections post to this window.
  static uint32_t EventMessage();
  // The object's own clock: the loop's, running pace times as fast.
  int64_t NowMs() const { return loop_->NowMs() * pace_; }
  // Every wait, poll and time-out of this object takes 1/pace of its length (at least 1 ms), for
  // end-to-end tests against a simulator that answers at once. Set before the first timer; 1 is
  // real time.
  void SetPace(uint32_t pace) { pace_ = pace > 0 ? pace : 1; }
  TMessageLoop& Loop() const { return *loop_; }

  // Where the state machine posts its progress notices.
  void SetOwner(EventHandle window, uint32_t message) { ownerWindow_ = window, ownerMessage_ = message; }
  EventHandle OwnerWindow() const { return ownerWindow_; }
  uint32_t OwnerMessage() const { return ownerMessage_; }

protected:
  virtual void OnEvent(uintptr_t /*wParam*/, intptr_t /*lParam*/) {}
  virtual void OnTimer(uint32_t /*timerId*/) {}

private:
  void OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) final;
  void OnTimerExpired(uint32_t timerId) final;

  EventHandle window_ = 0;
  uint32_t instance_ = 0;
  EventHandle ownerWindow_ = 0;
  uint32_t ownerMessage_ = 0;
  uint32_t pace_ = 1;
  TMessageLoop* loop_ = &TMessageLoop::Current();
};

}  // namespace zentrel
