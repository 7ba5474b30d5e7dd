#include "ui/win32/lines_label.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "foundation/wide_text.h"
#include "ui/win32/window_text.h"

namespace zentrel::win32 {
namespace {

constexpr UINT_PTR kSubclassId = 0x4C4E;  // "LN"
// Marks a label made so (the import libraries lack GetWindowSubclass to ask).
constexpr wchar_t kMark[] = L"ZentrelLinesLabel";

FittedLines LinesIn(HWND label, HDC dc, const RECT& room) {
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  return FitToLines(WindowTextUtf8(label), room.right - room.left, LinesThatFit(room.bottom - room.top, tm.tmHeight),
                    [dc](const std::string& piece) {
                      const std::wstring wide = WideFromUtf8(piece);
                      SIZE size{};
                      GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
                      return static_cast<int>(size.cx);
                    });
}

void Paint(HWND label) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(label, &ps);
  RECT client{};
  GetClientRect(label, &client);
  // The owner's colours, as a plain static asks for them.
  auto brush = reinterpret_cast<HBRUSH>(
      SendMessageW(GetParent(label), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label)));
  FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
  if (!IsWindowEnabled(label)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  SetBkMode(dc, TRANSPARENT);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  const FittedLines fitted = LinesIn(label, dc, client);
  const UINT align = (GetWindowLongW(label, GWL_STYLE) & SS_TYPEMASK) == SS_CENTER ? DT_CENTER : DT_LEFT;
  // The lines as a block in the middle of the label's height.
  LONG y = std::max<LONG>(0, (client.bottom - static_cast<LONG>(fitted.lines.size()) * tm.tmHeight) / 2);
  for (const std::string& line : fitted.lines) {
    const std::wstring wide = WideFromUtf8(line);
    RECT r{0, y, client.right, y + tm.tmHeight};
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &r, align | DT_SINGLELINE | DT_NOPREFIX);
    y += tm.tmHeight;
  }
  SelectObject(dc, old);
  EndPaint(label, &ps);
}

LRESULT CALLBACK LinesProc(HWND label, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
  switch (msg) {
    case WM_PAINT: Paint(label); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETTEXT:
    case WM_ENABLE:
    case WM_SIZE: {
      const LRESULT result = DefSubclassProc(label, msg, wParam, lParam);
      InvalidateRect(label, nullptr, TRUE);
      return result;
    }
    case WM_NCDESTROY:
      RemovePropW(label, kMark);
      RemoveWindowSubclass(label, LinesProc, kSubclassId);
      break;
    default: break;
  }
  return DefSubclassProc(label, msg, wParam, lParam);
}

}  // namespace

void MakeLinesLabel(HWND label) {
  if (label && SetWindowSubclass(label, LinesProc, kSubclassId, 0))
    SetPropW(label, kMark, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(1)));
}

bool IsLinesLabel(HWND label) { return label && GetPropW(label, kMark) != nullptr; }

FittedLines LinesOfLabel(HWND label) {
  RECT client{};
  GetClientRect(label, &client);
  HDC dc = GetDC(label);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
  const FittedLines fitted = LinesIn(label, dc, client);
  SelectObject(dc, old);
  ReleaseDC(label, dc);
  return fitted;
}

}  // namespace zentrel::win32
