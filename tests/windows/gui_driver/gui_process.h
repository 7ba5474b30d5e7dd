#pragma once
// The program under test as a process of its own: started with its arguments, found by its
// windows, and never left running when the driver ends.
#include <windows.h>

#include <string>
#include <vector>

namespace gui_driver {

class GuiProcess {
public:
  GuiProcess() = default;
  GuiProcess(const GuiProcess&) = delete;
  GuiProcess& operator=(const GuiProcess&) = delete;
  ~GuiProcess();  // ends the process when it still runs

  // Starts `exe` with the arguments (UTF-8); false with the system's reason in `error`.
  bool Start(const std::string& exe, const std::vector<std::string>& args, std::string& error);
  DWORD Id() const { return info_.dwProcessId; }
  HANDLE Handle() const { return info_.hProcess; }
  bool Running() const;
  // Waits for the process to end; false when it still runs after `timeoutMs`.
  bool WaitForExit(int timeoutMs, DWORD& exitCode);
  void Kill();

private:
  PROCESS_INFORMATION info_{};
};

// One argument quoted as CommandLineToArgvW reads it back.
std::wstring QuoteArgument(const std::wstring& arg);

}  // namespace gui_driver
