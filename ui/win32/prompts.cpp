#include "ui/win32/prompts.h"

#include <commctrl.h>
#include <shlobj.h>

#include <vector>

#include "foundation/wide_text.h"
#include "ui/win32/file_dialog.h"
#include "ui/win32/window_text.h"

namespace zentrel::win32 {

namespace {

// The system box's buttons speak the desktop's language; the program speaks Russian everywhere.
// The hook renames them when the box first activates and then takes itself away.
thread_local HHOOK g_boxHook = nullptr;

LRESULT CALLBACK RenameBoxButtons(int code, WPARAM wParam, LPARAM lParam) {
  HHOOK hook = g_boxHook;
  if (code == HCBT_ACTIVATE) {
    HWND box = reinterpret_cast<HWND>(wParam);
    SetDlgItemTextW(box, IDCANCEL, L"Отмена");
    SetDlgItemTextW(box, IDYES, L"Да");
    SetDlgItemTextW(box, IDNO, L"Нет");
    UnhookWindowsHookEx(hook);
    g_boxHook = nullptr;
  }
  return CallNextHookEx(hook, code, wParam, lParam);
}

int RussianMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type) {
  if (!g_boxHook) g_boxHook = SetWindowsHookExW(WH_CBT, RenameBoxButtons, nullptr, GetCurrentThreadId());
  const int result = MessageBoxW(owner, text.c_str(), caption.c_str(), type);
  if (g_boxHook) UnhookWindowsHookEx(g_boxHook);
  g_boxHook = nullptr;
  return result;
}

}  // namespace

std::wstring AskSaveFileName(HWND owner, const std::wstring& folder, const std::wstring& proposedName) {
  // The name is used as typed: no extension is added.
  FileDialogRequest request =
      SaveDialog(FileFilter({L"Текстовые файлы (*.txt)", L"*.txt", L"Все файлы (*.*)", L"*.*"}), proposedName);
  request.startFolder = folder;
  request.title = L"Сохранить как";
  return AskFileName(owner, request).path;
}

std::wstring MessageBoxText(const std::string& utf8) {
  std::wstring in = WideFromUtf8(utf8), out;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == L'\r') {
      out += L"\r\n";
      if (i + 1 < in.size() && in[i + 1] == L'\n') ++i;
    } else if (in[i] == L'\n') {
      out += L"\r\n";
    } else {
      out += in[i];
    }
  }
  return out;
}

std::wstring Prompts::Caption() const {
  HWND top = owner_ ? GetAncestor(owner_, GA_ROOT) : nullptr;
  return top ? WindowTextW(top) : std::wstring(L"ZentrelTool");
}

bool Prompts::Ask(const std::string& question) {
  return RussianMessageBox(owner_, MessageBoxText(question), Caption(), MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON1) ==
         IDOK;
}

void Prompts::Post(Message message) {
  waiting_.push_back(std::move(message));
  if (!owner_ || !PostMessageW(owner_, kShowMessage, 0, 0)) ShowNext();
}

void Prompts::Inform(const std::string& text) { Post({MessageBoxText(text), {}, {}}); }

void Prompts::InformDone(const std::string& text) { Post({MessageBoxText(text), {}, {}, true}); }

void Prompts::InformWithAction(const std::string& text, const std::string& actionText, std::function<void()> action) {
  Post({MessageBoxText(text), WideFromUtf8(actionText), std::move(action)});
}

void Prompts::InformDoneWithAction(const std::string& text, const std::string& actionText,
                                   std::function<void()> action) {
  Post({MessageBoxText(text), WideFromUtf8(actionText), std::move(action), true});
}

void Prompts::ShowNext() {
  if (waiting_.empty()) return;
  Message m = std::move(waiting_.front());
  waiting_.pop_front();
  const std::wstring caption = Caption();
  if (m.actionText.empty()) {
    RussianMessageBox(owner_, m.text, caption, MB_OK | (m.success ? MB_ICONINFORMATION : MB_ICONWARNING));
    return;
  }
  // The action gets a button of its own beside OK.
  constexpr int kActionButton = 100;
  const TASKDIALOG_BUTTON buttons[] = {{kActionButton, m.actionText.c_str()}};
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof(config);
  config.hwndParent = owner_;
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
  config.dwCommonButtons = TDCBF_OK_BUTTON;
  config.pszWindowTitle = caption.c_str();
  config.pszMainIcon = m.success ? TD_INFORMATION_ICON : TD_WARNING_ICON;
  config.pszContent = m.text.c_str();
  config.cButtons = 1;
  config.pButtons = buttons;
  config.nDefaultButton = IDOK;
  int pressed = 0;
  if (FAILED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr))) {
    RussianMessageBox(owner_, m.text, caption, MB_OK | (m.success ? MB_ICONINFORMATION : MB_ICONWARNING));
    return;
  }
  if (pressed == kActionButton && m.action) m.action();
}

std::wstring DocumentsFolder() {
  PWSTR path = nullptr;
  std::wstring folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &path))) folder = path;
  CoTaskMemFree(path);
  return folder;
}

}  // namespace zentrel::win32
