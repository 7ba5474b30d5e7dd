/*
 * Reports text that does not fit in the visible controls of a window, as one line per fault and an
 * empty string when all text fits. WindowFaults walks every visible descendant, and FaultOf
 * dispatches by window class. List views, list boxes, combo boxes and lines labels have their own
 * checks. Any other control goes to OneTextFault, which uses KindOf to classify it, TextRoom to
 * subtract its decoration from the client area, and NeededFor to measure the text in the control's
 * own font. MeasuresText checks that a device context gives proportional text widths.
 * ProgramControls keeps an activation context from the executable's resources active for its
 * lifetime.
 */
#include "tests/ui_win32/text_faults_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "foundation/wide_text.h"
#include "ui/behaviour/resize_layout.h"
#include "ui/win32/lines_label.h"
#include "ui/win32/window_text.h"
#include "ui/win32/wrapped_list.h"

namespace zentrel::win32::test {
namespace {

enum class TextKind { None, Entry, OneLineLabel, WrappingLabel, PushButton, CheckOrRadio, Group };

// Edit controls count as entries. Statics count only with a text type: SS_CENTERIMAGE or
// SS_LEFTNOWORDWRAP mean one line, and the other text types wrap. For buttons, owner-draw ones are
// skipped, push and group buttons have their own kinds, and every other button type counts as a
// check box or radio button. All other classes give None.
TextKind KindOf(HWND w) {
  wchar_t name[64] = {};
  GetClassNameW(w, name, 64);
  const DWORD style = static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE));
  if (_wcsicmp(name, L"Edit") == 0) return TextKind::Entry;
  if (_wcsicmp(name, L"Static") == 0) {
    const DWORD type = style & SS_TYPEMASK;
    if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_LEFTNOWORDWRAP) return TextKind::None;
    return (style & SS_CENTERIMAGE) || type == SS_LEFTNOWORDWRAP ? TextKind::OneLineLabel : TextKind::WrappingLabel;
  }
  if (_wcsicmp(name, L"Button") != 0) return TextKind::None;
  switch (style & BS_TYPEMASK) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON: return TextKind::PushButton;
    case BS_GROUPBOX: return TextKind::Group;
    case BS_OWNERDRAW: return TextKind::None;
    default: return TextKind::CheckOrRadio;
  }
}

// The part of the client rectangle a control of `kind` leaves to its text.
SIZE TextRoom(HWND w, TextKind kind) {
  RECT client{};
  GetClientRect(w, &client);
  SIZE room{client.right, client.bottom};
  const int edgeX = GetSystemMetrics(SM_CXEDGE), edgeY = GetSystemMetrics(SM_CYEDGE);
  switch (kind) {
    case TextKind::Entry: {
      // EM_GETMARGINS returns the left margin in the low word and the right margin in the high
      // word.
      const DWORD margins = static_cast<DWORD>(SendMessageW(w, EM_GETMARGINS, 0, 0));
      room.cx -= LOWORD(margins) + HIWORD(margins);
      break;
    }
    case TextKind::PushButton: {  // the raised edge, and the text's own margins inside it
      RECT margin{};
      SendMessageW(w, BCM_GETTEXTMARGIN, 0, reinterpret_cast<LPARAM>(&margin));
      room.cx -= 2 * edgeX + margin.left + margin.right;
      room.cy -= 2 * edgeY + margin.top + margin.bottom;
      break;
    }
    case TextKind::CheckOrRadio:  // the box and the gap after it
      // The check box width plus a 4 px gap before the text.
      room.cx -= GetSystemMetrics(SM_CXMENUCHECK) + 4;
      break;
    case TextKind::Group:  // the frame's corner before the title; after it the frame just ends
      room.cx -= edgeX + 6;
      break;
    default: break;
  }
  return room;
}

struct Needed {
  SIZE text{};
  int lineHeight = 0;
  int fontHeight = 0;
};

// The control's font is used, or DEFAULT_GUI_FONT when it has none. A wrapping label is measured
// with DT_CALCRECT at wrapWidth, which gives its wrapped height. Anything else is measured on a
// single line with the font's tmHeight. fontHeight stays 0 for a control without a font, so
// OneTextFault skips the readability check for it.
Needed NeededFor(HWND w, TextKind kind, const std::wstring& text, int wrapWidth) {
  HDC dc = GetDC(w);
  const HFONT font = reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0));
  const HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  Needed need;
  need.lineHeight = tm.tmHeight;
  if (kind == TextKind::WrappingLabel) {
    RECT r{0, 0, wrapWidth, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    need.text = {r.right, r.bottom};
  } else {
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &need.text);
    need.text.cy = tm.tmHeight;
  }
  SelectObject(dc, old);
  ReleaseDC(w, dc);
  LOGFONTW lf{};
  if (font) GetObjectW(font, sizeof(lf), &lf);
  need.fontHeight = std::abs(static_cast<int>(lf.lfHeight));
  return need;
}

std::string OneTextFault(HWND w) {
  const TextKind kind = KindOf(w);
  if (kind == TextKind::None) return {};
  std::wstring text = WindowTextW(w);
  // An empty entry still has to hold a digit.
  if (text.empty() && kind == TextKind::Entry) text = L"0";
  if (text.empty()) return {};
  const SIZE room = TextRoom(w, kind);
  const Needed need = NeededFor(w, kind, text, room.cx);
  std::string fault;
  if (need.fontHeight != 0 && need.fontHeight < kReadableFontHeight) fault += " font too small";
  // Group boxes are never checked for height.
  if (kind != TextKind::Group && room.cy < need.text.cy) fault += " too low";
  if (room.cx < need.text.cx) fault += " too narrow";
  if (fault.empty()) return {};
  // For example, "OK (room 60x15, needs 72x15): too narrow".
  return WindowTextUtf8(w) + " (room " + std::to_string(room.cx) + "x" + std::to_string(room.cy) + ", needs " +
         std::to_string(need.text.cx) + "x" + std::to_string(need.text.cy) + "):" + fault;
}

std::wstring ClassOf(HWND w) {
  wchar_t name[64] = {};
  GetClassNameW(w, name, 64);
  return name;
}

int StringWidth(HWND w, const std::wstring& text) {
  HDC dc = GetDC(w);
  const HFONT font = reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0));
  const HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(w, dc);
  return size.cx;
}

// A list view's column titles and the cells of the rows a technician sees first: each as wide as
// its column leaves it (a header item and a cell keep about 6 px either side of the text).
std::string ListViewFaults(HWND list) {
  std::string faults;
  HWND header = ListView_GetHeader(list);
  const int columns = header ? Header_GetItemCount(header) : 0;
  // At most the first 200 rows are checked.
  const int rows = std::min(ListView_GetItemCount(list), 200);
  for (int c = 0; c < columns; ++c) {
    const int width = ListView_GetColumnWidth(list, c);
    wchar_t text[512] = {};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT;
    column.pszText = text;
    column.cchTextMax = 512;
    // The 12 px is the 6 px either side of the text named above. Titles are measured with the
    // list's font through StringWidth.
    if (ListView_GetColumn(list, c, &column) && StringWidth(list, text) + 12 > width)
      faults += "column title " + Utf8FromWide(text) + " (column " + std::to_string(width) + " px)\n";
    for (int r = 0; r < rows; ++r) {
      ListView_GetItemText(list, r, c, text, 512);
      if (text[0] && ListView_GetStringWidth(list, text) + 12 > width)
        faults += "cell " + Utf8FromWide(text) + " (column " + std::to_string(width) + " px)\n";
    }
  }
  return faults;
}

std::wstring ListBoxRow(HWND list, int row) {
  const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
  // A bad index and an empty row both give an empty string.
  if (length == LB_ERR || length <= 0) return {};
  // One extra character holds the terminator that LB_GETTEXT writes, and it is trimmed off
  // afterwards.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}

// A plain list's rows within its width; a wrapping list's rows as tall as their wrapped text.
std::string ListBoxFaults(HWND list) {
  std::string faults;
  RECT client{};
  GetClientRect(list, &client);
  // An owner-draw variable list is treated as wrapping, so its row height is compared to
  // WrappedRowHeight. Otherwise the text width plus 4 px is compared to the client width.
  const bool wraps = (GetWindowLongW(list, GWL_STYLE) & LBS_OWNERDRAWVARIABLE) != 0;
  const LRESULT rows = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT r = 0; r < rows; ++r) {
    const std::wstring text = ListBoxRow(list, static_cast<int>(r));
    RECT item{};
    SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&item));
    const bool cut = wraps ? item.bottom - item.top < WrappedRowHeight(list, text)
                           : StringWidth(list, text) + 4 > client.right;
    if (cut) faults += "list row " + Utf8FromWide(text.c_str()) + " (row " + std::to_string(item.right - item.left) +
                       "x" + std::to_string(item.bottom - item.top) + ")\n";
  }
  return faults;
}

std::string ComboFault(HWND box) {
  RECT client{};
  GetClientRect(box, &client);
  const std::wstring text = WindowTextW(box);
  // The room is the client width minus the drop button (taken as SM_CXVSCROLL), two edges and 4
  // px. For example, with a 120 px client, SM_CXVSCROLL 17 and SM_CXEDGE 2, that is 120 - 17 - 4 -
  // 4 = 95.
  const int room = client.right - GetSystemMetrics(SM_CXVSCROLL) - 2 * GetSystemMetrics(SM_CXEDGE) - 4;
  return StringWidth(box, text) > room ? "choice " + WindowTextUtf8(box) + " (room " + std::to_string(room) + " px)\n" : "";
}

}  // namespace

// Class checks come first. Lines labels are then judged only by whether their lines are whole, and
// every other control goes to the general check.
std::string FaultOf(HWND w) {
  const std::wstring kind = ClassOf(w);
  if (_wcsicmp(kind.c_str(), WC_LISTVIEWW) == 0) return ListViewFaults(w);
  if (_wcsicmp(kind.c_str(), L"ListBox") == 0) return ListBoxFaults(w);
  if (_wcsicmp(kind.c_str(), WC_COMBOBOXW) == 0) return ComboFault(w);
  // A status line draws what fits, the rest behind an ellipsis.
  if (IsLinesLabel(w) && !LinesOfLabel(w).whole) return WindowTextUtf8(w) + ": cut to its lines with an ellipsis\n";
  if (IsLinesLabel(w)) return {};
  const std::string fault = OneTextFault(w);
  // A newline is appended so each fault ends as its own line, as the list checks already do.
  return fault.empty() ? fault : fault + "\n";
}

std::string WindowFaults(HWND window) {
  std::string faults;
  // The capture-less lambda converts to a WNDENUMPROC, and the string is passed through the
  // LPARAM. Returning TRUE keeps the enumeration going over every descendant.
  EnumChildWindows(
      window,
      [](HWND w, LPARAM all) -> BOOL {
        // A control under a hidden one (a page not shown) is not seen either.
        if (IsWindowVisible(w)) *reinterpret_cast<std::string*>(all) += FaultOf(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&faults));
  return faults;
}

// This is true only when "i" has a positive width and "WWWW" is more than twice as wide, with the
// DC's current font and no control font selected.
bool MeasuresText(HWND w) {
  HDC dc = GetDC(w);
  SIZE narrow{}, wide{};
  GetTextExtentPoint32W(dc, L"i", 1, &narrow);
  GetTextExtentPoint32W(dc, L"WWWW", 4, &wide);
  ReleaseDC(w, dc);
  return narrow.cx > 0 && wide.cx > 2 * narrow.cx;
}



// Builds an activation context from manifest resource 3 of the running executable and activates
// it, so windows created while this object lives use that context.
ProgramControls::ProgramControls() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  ACTCTXW actctx{};
  actctx.cbSize = sizeof(actctx);
  actctx.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID | ACTCTX_FLAG_HMODULE_VALID;
  actctx.lpSource = path;
  actctx.hModule = GetModuleHandleW(nullptr);
  actctx.lpResourceName = MAKEINTRESOURCEW(3);
  context_ = CreateActCtxW(&actctx);
  // cookie_ is reset to 0 when activation fails, so the destructor deactivates only what was
  // actually activated.
  if (context_ != INVALID_HANDLE_VALUE && !ActivateActCtx(context_, &cookie_)) cookie_ = 0;
}

ProgramControls::~ProgramControls() {
  if (cookie_) DeactivateActCtx(0, cookie_);
  // The context is released only if it was created.
  if (context_ != INVALID_HANDLE_VALUE) ReleaseActCtx(context_);
}

}  // namespace zentrel::win32::test
