#pragma once
// The C++ object behind a window of a class of our own: handed over as CreateWindowEx's last
// argument, kept in the window's user data from WM_NCCREATE, forgotten after WM_NCDESTROY. The
// object's OnMessage(hwnd, msg, wParam, lParam) gets every message from WM_NCCREATE on,
// WM_NCDESTROY included, and answers with DefWindowProcW for what it does not handle.
#include <windows.h>

namespace zentrel::win32 {

template <class T>
LRESULT CALLBACK ObjectWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  T* object = nullptr;
  if (msg == WM_NCCREATE) {
    object = static_cast<T*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
  } else {
    object = reinterpret_cast<T*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WM_NCDESTROY) SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  }
  return object ? object->OnMessage(hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace zentrel::win32
