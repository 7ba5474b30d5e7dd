// The message loop on Windows: a message-only window on the thread's own message queue. Posting
// threads wake it with PostMessage; sockets report through WSAAsyncSelect to the same window, in
// the event|error words the socket layer expects, and each report becomes a posted message for
// the event window that watches the socket.
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <atomic>

#include "foundation/message_loop.h"

namespace zentrel {

extern TMessageLoop* g_currentLoop;

namespace {

constexpr UINT kWakeMessage = WM_APP + 1;
constexpr UINT kSocketMessage = WM_APP + 2;
constexpr UINT_PTR kWakeTimer = 1;
constexpr wchar_t kWindowClass[] = L"ZentrelMessageLoop";

struct Watch {
  EventHandle handle;
  uint32_t msg;
};

// How many loops of this thread are pumping its queue right now (in their own WaitForWork).
thread_local int t_loopsPumping = 0;

}  // namespace

struct TMessageLoop::Platform {
  HWND window = nullptr;
  std::atomic<bool> wakePending{false};
  std::map<int, Watch> watches;


  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

LRESULT CALLBACK TMessageLoop::Platform::WindowProc(HWND window, UINT message, WPARAM wParam,
                                                    LPARAM lParam) {
  auto* loop = reinterpret_cast<TMessageLoop*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!loop) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case kWakeMessage:
    case WM_TIMER:
      if (message == kWakeMessage) loop->platform_->wakePending = false;
      // Pumped by a loop that is none of ours (a modal dialog's): the work is done here. Our
      // own loops run their work when their wait returns, each its own.
      if (t_loopsPumping == 0) loop->RunUntilIdle();
      return 0;
    case kSocketMessage: {
      const int fd = static_cast<int>(wParam);
      auto it = loop->platform_->watches.find(fd);
      // A report that was queued before the watch ended is dropped, as a closed window's are.
      if (it != loop->platform_->watches.end()) {
        loop->QueueSocketEvent(it->second.handle, it->second.msg, fd,
                               static_cast<uint32_t>(lParam), -1);
        // As with a wake-up: under a pump of someone else's (the window program's own, a modal
        // dialog's) nobody else would run the report before the loop's next timer.
        if (t_loopsPumping == 0) loop->RunUntilIdle();
      }
      return 0;
    }
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

TMessageLoop::TMessageLoop(IClock* clock)
    : ownClock_(clock ? nullptr : std::make_unique<TPreciseClock>()),
      clock_(clock ? clock : ownClock_.get()),
      manual_(dynamic_cast<TManualClock*>(clock_)),
      platform_(std::make_unique<Platform>()) {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &Platform::WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kWindowClass;
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
  // The window belongs to the thread that makes the loop; that thread runs it.
  platform_->window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
  if (platform_->window) {
    SetWindowLongPtrW(platform_->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
}

TMessageLoop::~TMessageLoop() {
  if (g_currentLoop == this) g_currentLoop = nullptr;
  for (const auto& [fd, watch] : platform_->watches) {
    WSAAsyncSelect(static_cast<SOCKET>(fd), platform_->window, 0, 0);
  }
  if (platform_->window) {
    SetWindowLongPtrW(platform_->window, GWLP_USERDATA, 0);
    DestroyWindow(platform_->window);  // drops whatever is still queued for it
  }
}

int TMessageLoop::WaitFd() const { return -1; }

void TMessageLoop::ArmWakeTimer() {
  if (manual_ || !platform_->window) return;  // virtual time moves only when a test says so
  const int64_t delay = NextTimerDelayMs();
  if (delay < 0) {
    ::KillTimer(platform_->window, kWakeTimer);
  } else {
    // USER_TIMER_MINIMUM is 10 ms; a due timer is run by the round that follows anyway.
    ::SetTimer(platform_->window, kWakeTimer, static_cast<UINT>(std::min<int64_t>(std::max<int64_t>(delay, 1), 0x7FFFFFFF)), nullptr);
  }
}

void TMessageLoop::Wake() {
  // One wake-up in the queue is enough; a flood of them could fill the thread's queue.
  if (!platform_->wakePending.exchange(true)) {
    if (!::PostMessageW(platform_->window, kWakeMessage, 0, 0)) platform_->wakePending = false;
  }
}

void TMessageLoop::EndWatchesOf(EventHandle handle) {
  for (auto it = platform_->watches.begin(); it != platform_->watches.end();) {
    if (it->second.handle == handle) {
      WSAAsyncSelect(static_cast<SOCKET>(it->first), platform_->window, 0, 0);
      it = platform_->watches.erase(it);
    } else {
      ++it;
    }
  }
}

bool TMessageLoop::SelectSocket(int fd, EventHandle handle, uint32_t msg, uint32_t events) {
  const SOCKET s = static_cast<SOCKET>(fd);
  if (events == 0) {
    if (platform_->watches.erase(fd)) WSAAsyncSelect(s, platform_->window, 0, 0);
    return true;
  }
  if (!IsWindow(handle)) return false;
  platform_->watches[fd] = {handle, msg};
  // WinSock posts FD_CONNECT, FD_READ (again after each recv), FD_WRITE (after the connect and
  // after a send that would block) and FD_CLOSE itself: the same rules the loop keeps on Linux.
  return WSAAsyncSelect(s, platform_->window, kSocketMessage, static_cast<long>(events)) == 0;
}

void TMessageLoop::RearmWrite(int) {}  // WinSock re-arms FD_WRITE after WSAEWOULDBLOCK

void TMessageLoop::RearmRead(EventHandle, int) {}  // and FD_READ after each recv

void TMessageLoop::WaitForWork(int timeoutMs) {
  ++t_loopsPumping;
  if (timeoutMs != 0) {
    MsgWaitForMultipleObjectsEx(0, nullptr, timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs),
                                QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
  // Every message of this thread: those for another loop's window go to that loop's queue.
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));  // for whoever runs the outer loop
      break;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  --t_loopsPumping;
}

}  // namespace zentrel
