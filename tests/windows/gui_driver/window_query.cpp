#include "tests/windows/gui_driver/window_query.h"

#include "foundation/wide_text.h"

namespace gui_driver {

std::string ClassOf(HWND window) {
  wchar_t name[128] = {};
  GetClassNameW(window, name, 128);
  return zentrel::Utf8FromWide(name);
}

std::string TextOf(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return {};
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                           5000, &copied))
    return {};
  text.resize(copied);
  return zentrel::Utf8FromWide(text);
}

bool IsShown(HWND window) { return window && IsWindowVisible(window); }

bool IsUsable(HWND window) { return IsShown(window) && IsWindowEnabled(window); }

namespace {

struct TopSearch {
  DWORD processId;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectTop(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<TopSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->processId && IsWindowVisible(window)) search->found.push_back(window);
  return TRUE;
}

BOOL CALLBACK CollectChild(HWND window, LPARAM param) {
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
  return TRUE;
}

}  // namespace

std::vector<HWND> TopWindowsOf(DWORD processId) {
  TopSearch search{processId, {}};
  EnumWindows(CollectTop, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::vector<HWND> DescendantsOf(HWND root) {
  std::vector<HWND> found;
  EnumChildWindows(root, CollectChild, reinterpret_cast<LPARAM>(&found));
  return found;
}

HWND FindControl(HWND root, int id) {
  HWND first = nullptr;
  for (HWND w : DescendantsOf(root)) {
    if (GetDlgCtrlID(w) != id) continue;
    if (IsWindowVisible(w)) return w;
    if (!first) first = w;
  }
  return first;
}

std::string Describe(HWND window) {
  if (!window) return "no window";
  return ClassOf(window) + " #" + std::to_string(GetDlgCtrlID(window)) + " \"" + TextOf(window) + "\"" +
         (IsWindowVisible(window) ? "" : " (hidden)") + (IsWindowEnabled(window) ? "" : " (disabled)");
}

RECT ClientRectOnScreen(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  MapWindowPoints(window, nullptr, corners, 2);
  return {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

}  // namespace gui_driver
