#include "ui/win32/label_tips.h"

#include <commctrl.h>

#include "foundation/wide_text.h"
#include "ui/behaviour/label_tips.h"
#include "ui/win32/lines_label.h"
#include "ui/win32/window_text.h"

namespace zentrel::win32 {
namespace {

bool IsEllipsisLabel(HWND control) {
  wchar_t kind[16] = {};
  GetClassNameW(control, kind, 16);
  if (lstrcmpiW(kind, L"Static") != 0) return false;
  const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
  return (style & SS_ELLIPSISMASK) == SS_ENDELLIPSIS;
}

TOOLINFOW ToolOf(HWND owner, HWND control) {
  TOOLINFOW info{};
  info.cbSize = sizeof(info);
  info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  info.hwnd = owner;
  info.uId = reinterpret_cast<UINT_PTR>(control);
  return info;
}

}  // namespace

bool StaticTextFits(HWND control) {
  const std::wstring text = WindowTextW(control);
  if (text.empty()) return true;
  RECT room{};
  GetClientRect(control, &room);
  HDC dc = GetDC(control);
  if (!dc) return true;
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0));
  HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
  RECT needed{0, 0, room.right, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
  if (previous) SelectObject(dc, previous);
  ReleaseDC(control, dc);
  return needed.right <= room.right && needed.bottom <= room.bottom;
}

LabelTips::~LabelTips() { Destroy(); }

void LabelTips::Destroy() {
  if (tip_) DestroyWindow(tip_);
  tip_ = nullptr;
  given_.clear();
}

void LabelTips::Create(HWND owner) {
  owner_ = owner;
  tip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                         reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE)), nullptr);
  if (!tip_) return;
  SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, 400);
  EnumChildWindows(
      owner,
      [](HWND child, LPARAM self) -> BOOL {
        if (IsEllipsisLabel(child) || IsLinesLabel(child)) reinterpret_cast<LabelTips*>(self)->AddTool(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(this));
}

void LabelTips::AddTool(HWND control) {
  TOOLINFOW info = ToolOf(owner_, control);
  if (SendMessageW(tip_, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info))) return;
  info.lpszText = LPSTR_TEXTCALLBACKW;
  SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

void LabelTips::SetGiven(HWND control, const std::string& text) {
  if (!control) return;
  if (text.empty()) {
    given_.erase(control);
  } else {
    given_[control] = text;
    if (tip_) AddTool(control);
  }
}

std::wstring LabelTips::TipOf(HWND control) const {
  const auto given = given_.find(control);
  const std::string givenTip = given == given_.end() ? std::string() : given->second;
  const bool fits = IsLinesLabel(control) ? LinesOfLabel(control).whole
                                          : !IsEllipsisLabel(control) || StaticTextFits(control);
  return WideFromUtf8(LabelTooltip(givenTip, WindowTextUtf8(control), fits));
}

bool LabelTips::OnNotify(const NMHDR& header) {
  if (!tip_ || header.hwndFrom != tip_ || header.code != TTN_GETDISPINFOW) return false;
  auto& info = const_cast<NMTTDISPINFOW&>(reinterpret_cast<const NMTTDISPINFOW&>(header));
  answer_ = TipOf(reinterpret_cast<HWND>(header.idFrom));
  // An empty text keeps the tip from showing at all.
  info.lpszText = answer_.data();
  info.hinst = nullptr;
  return true;
}

}  // namespace zentrel::win32
