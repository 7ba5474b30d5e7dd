#include "tests/windows/gui_driver/gui_process.h"

#include "foundation/wide_text.h"

namespace gui_driver {

GuiProcess::~GuiProcess() {
  if (Running()) Kill();
  if (info_.hProcess) CloseHandle(info_.hProcess);
  if (info_.hThread) CloseHandle(info_.hThread);
}

std::wstring QuoteArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');  // before the closing quote
  return quoted + L"\"";
}

bool GuiProcess::Start(const std::string& exe, const std::vector<std::string>& args, std::string& error) {
  std::wstring commandLine = QuoteArgument(zentrel::WideFromUtf8(exe));
  for (const std::string& a : args) commandLine += L" " + QuoteArgument(zentrel::WideFromUtf8(a));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  std::wstring app = zentrel::WideFromUtf8(exe);
  if (!CreateProcessW(app.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &info_)) {
    error = "CreateProcessW failed with error " + std::to_string(GetLastError());
    return false;
  }
  return true;
}

bool GuiProcess::Running() const {
  return info_.hProcess && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT;
}

bool GuiProcess::WaitForExit(int timeoutMs, DWORD& exitCode) {
  if (WaitForSingleObject(info_.hProcess, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) return false;
  GetExitCodeProcess(info_.hProcess, &exitCode);
  return true;
}

void GuiProcess::Kill() {
  TerminateProcess(info_.hProcess, 3);
  WaitForSingleObject(info_.hProcess, 10000);
}

}  // namespace gui_driver
