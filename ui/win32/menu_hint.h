#pragma once
// Why a greyed menu item is greyed: a tooltip beside the highlighted item while its popup menu is
// open (menus have no tooltips of their own).
#include <windows.h>

#include <functional>
#include <string>

namespace zentrel::win32 {

class MenuHint {
public:
  // The hint of a command id of the menu, UTF-8; empty for none.
  using HintFor = std::function<std::string(UINT item)>;

  ~MenuHint();
  void Create(HWND owner);
  // While `menu` is tracked, the owner hands its WM_MENUSELECT here.
  void Track(HMENU menu, HintFor hints);
  void OnMenuSelect(WPARAM wParam, LPARAM lParam);
  void Hide();
  bool Shown() const { return shown_; }

private:
  HWND owner_ = nullptr;
  HWND tip_ = nullptr;
  HMENU menu_ = nullptr;
  HintFor hints_;
  std::wstring text_;
  bool shown_ = false;
};

}  // namespace zentrel::win32
