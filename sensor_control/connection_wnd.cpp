#include "sensor_control/connection_wnd.h"

#include <algorithm>
#include <climits>

namespace zentrel {
namespace {
uint32_t g_windowCounter = 0;  // touched only on the loop's thread
}

CConnectionWnd::~CConnectionWnd() { DestroyEventWindow(); }

uint32_t CConnectionWnd::EventMessage() {
  static const uint32_t message = TMessageLoop::RegisterMessage("CConnectionWnd_Msg");
  return message;
}

int CConnectionWnd::CreateEventWindow() {
  if (window_) return 0;
  loop_ = &TMessageLoop::Current();
  instance_ = g_windowCounter++;
  window_ = loop_->CreateEventWindow(this);
  return 1;
}

void CConnectionWnd::DestroyEventWindow() {
  if (!window_) return;
  EventHandle handle = window_;
  window_ = 0;  // cleared first: anything still queued for it finds no object
  loop_->DestroyEventWindow(handle);
}

int CConnectionWnd::SetTimer(uint32_t timerId, uint32_t milliseconds) {
  const uint32_t loopMs = pace_ == 1 || milliseconds == 0 ? milliseconds
                                                          : std::max<uint32_t>(milliseconds / pace_, 1);
  return window_ && loop_->SetTimer(window_, timerId, loopMs) ? 1 : 0;
}

int CConnectionWnd::KillTimer(uint32_t timerId) {
  return window_ && loop_->KillTimer(window_, timerId) ? 1 : 0;
}

void CConnectionWnd::SetTimerAt(uint32_t timerId, int64_t deadline) {
  if (deadline == kNoDeadline) {
    KillTimer(timerId);
    return;
  }
  int64_t remaining = std::clamp<int64_t>(deadline - NowMs(), INT_MIN, INT_MAX);
  SetTimer(timerId, static_cast<uint32_t>(std::max<int64_t>(remaining, 10)));
}

void CConnectionWnd::OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  if (!window_ || msg != EventMessage()) return;
  OnEvent(wParam, lParam);
}

void CConnectionWnd::OnTimerExpired(uint32_t timerId) {
  if (!window_) return;
  OnTimer(timerId);
}

}  // namespace zentrel
