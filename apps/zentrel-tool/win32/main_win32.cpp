// zentrel-tool.exe: the ZentrelTool window on Windows. Starts the services, shows the main
// window and runs the thread's message loop, which also carries the program's own loop (its
// message-only windows), until the window is closed.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "apps/zentrel-tool/tool_connection.h"
#include "apps/zentrel-tool/tool_options.h"
#include "foundation/data_folder.h"
#include "foundation/wide_text.h"
#include "sensor_control/sensor.h"
#include "sensor_control/settings.h"
#include "sensor_data/catalogue.h"
#include "ui/behaviour/sensor_backend.h"
#include "ui/win32/log_window.h"
#include "ui/win32/main_dialog.h"
#include "ui/win32/message_pump.h"

using namespace zentrel;

namespace {

// A windowed program has no console of its own: --version, --help and a refused command line go
// to its output when it has one (redirected, or a terminal under Wine), else to the console it was
// started from, else into a message box.
void Say(const std::string& text, bool error) {
  HANDLE out = GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD written = 0;
  if (out && out != INVALID_HANDLE_VALUE && GetFileType(out) != FILE_TYPE_UNKNOWN &&
      WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
    return;
  const std::wstring wide = WideFromUtf8(text);
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    const bool shown = console != INVALID_HANDLE_VALUE &&
                       WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    if (console != INVALID_HANDLE_VALUE) CloseHandle(console);
    if (shown) return;
  }
  MessageBoxW(nullptr, wide.c_str(), L"ZentrelTool", MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

void StartServices(const std::string& dataDir) {
  if (!dataDir.empty()) SetDataDirOverride(dataDir);
  InitCatalogue();
  InitSettings();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args = ProgramArguments(argc, argv);
  if (!args.empty()) args.erase(args.begin());
  const ToolOptions opt = ParseToolOptions(args);
  if (opt.version) {
    Say(std::string("ZentrelTool ") + ZENTREL_VERSION_TEXT + "\n", false);
    return 0;
  }
  if (opt.help) {
    Say(ToolUsage(), false);
    return 0;
  }
  if (!opt.error.empty()) {
    Say("zentrel-tool: " + opt.error + "\n" + ToolUsage(), true);
    return 2;
  }

  // Russian whatever the desktop's language: the system's own dialogs and number formats.
  SetThreadUILanguage(MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA));
  SetThreadLocale(MAKELCID(MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA), SORT_DEFAULT));
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                      ICC_STANDARD_CLASSES | ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  StartServices(opt.dataDir);

  if (!opt.openLog.empty()) {
    // A saved log needs neither the tracker nor the main window.
    HWND window = win32::OpenLogFile(nullptr, WideFromUtf8(opt.openLog));
    if (!window) return 1;
    win32::RunMessageLoop(nullptr, window);
    CoUninitialize();
    return 0;
  }

  TRef<CSensor> sensor(new CSensor);
  Settings& settings = AppSettings();
  ToolConnection connection = ChooseToolConnection(opt, *sensor, settings);

  std::unique_ptr<ISensorBackend> backend = MakeSensorBackend(sensor);
  {
    win32::MainDialog dialog(*backend, settings, connection.finder);
    if (connection.demo) dialog.SetDemoPour([demo = connection.demo.get()](double litres) { demo->Pour(litres); });
    HWND window = dialog.Create();
    if (!window) {
      MessageBoxW(nullptr, L"Не удалось создать главное окно программы.", L"ZentrelTool", MB_OK | MB_ICONERROR);
      return 1;
    }
    ShowWindow(window, SW_SHOWNORMAL);
    win32::RunMessageLoop(&dialog, nullptr);
  }
  CoUninitialize();
  return 0;
}
