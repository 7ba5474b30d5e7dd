#pragma once
// What the window tests share: the common controls and COM set up once, a hidden parent for
// child dialogs, the thread's queue emptied, and a skip when Wine has no display to make
// windows on.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <objbase.h>

#include <string>

#include "ui/win32/window_text.h"

namespace zentrel::win32::test {

class WindowTest : public testing::Test {
protected:
  void SetUp() override {
    static const bool ready = [] {
      CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
      const INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES | ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES};
      return InitCommonControlsEx(&icc) != FALSE;
    }();
    ASSERT_TRUE(ready);
    parent_ = CreateWindowExW(0, L"STATIC", L"parent", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    if (!parent_) GTEST_SKIP() << "no window could be made (Wine without a display?)";
  }
  void TearDown() override {
    if (parent_) DestroyWindow(parent_);
    Pump();
  }
  // Delivers everything waiting on the thread's queue, WM_QUIT included.
  static void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  static RECT ClientRectOf(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  static bool HasStyle(HWND window, DWORD bits) { return (GetWindowLongW(window, GWL_STYLE) & bits) == bits; }

  HWND parent_ = nullptr;
};

}  // namespace zentrel::win32::test
