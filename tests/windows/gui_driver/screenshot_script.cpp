/*
 * Drives the program in demo mode through a fixed series of windows and states and saves a PNG of
 * each under a numbered file name. TakeScreenshots runs five scenes in order. Each scene starts
 * its own program instance with the plan's data folder: a ToolWindow, or a bare GuiProcess for the
 * log window. Shots builds each file path and reports a failed capture through Expect. The helpers
 * open dialogs from the actions menu, flip command-entry mode with a key chord, and wait for the
 * log download and the save dialog. Each dialog is cancelled after its capture, so the next step
 * starts from the main window.
 */
#include "tests/windows/gui_driver/screenshot_script.h"

#include <algorithm>
#include <string>
#include <vector>

#include "tests/windows/gui_driver/common_controls.h"
#include "tests/windows/gui_driver/control_input.h"
#include "tests/windows/gui_driver/dialog_windows.h"
#include "tests/windows/gui_driver/layout_checks.h"
#include "tests/windows/gui_driver/screen_capture.h"
#include "tests/windows/gui_driver/step_failure.h"
#include "tests/windows/gui_driver/tank_calibration_window.h"
#include "tests/windows/gui_driver/tool_window.h"
#include "tests/windows/gui_driver/waiting.h"
#include "tests/windows/gui_driver/window_query.h"
#include "ui/behaviour/history_window_rules.h"
#include "ui/behaviour/main_window_rules.h"

namespace gui_driver {

using namespace zentrel;

namespace {

// Control ids in the program's windows, as used by this script.
constexpr int kReadTable = 1229;
constexpr int kCommandEdit = 1212;
constexpr int kWriteFuelParameters = 1099;

// Puts every capture in one output folder: the name gets ".png" and a backslash joins it to the
// folder, so folder "out" and "01_main_idle" give out\01_main_idle.png.
class Shots {
public:
  explicit Shots(std::string dir) : dir_(std::move(dir)) {}
  void Save(HWND window, const char* name) const {
    const std::string path = dir_ + "\\" + name + ".png";
    std::string error;
    // The reason from SaveClientAreaPng becomes Expect's found text.
    Expect(SaveClientAreaPng(window, path, error), "a screenshot " + path, error);
    Note("wrote " + path);
  }

private:
  std::string dir_;
};

// Types the id, presses connect and waits until the tool is ready; the text only names the wait in
// messages.
void Connect(const ToolWindow& tool, const char* sensorId) {
  SetEditText(tool.Control(kIdSensorId), sensorId);
  Click(tool.Control(kIdConnect));
  tool.WaitReady(std::string("connecting to ") + sensorId);
}

// Ctrl+Shift+F6 flips the mode, so the result depends on the state before; the wait checks the
// last-command control's visibility against `on` to confirm the direction.
void ToggleCommandMode(const ToolWindow& tool, bool on) {
  // A page button disabled during its command takes the keyboard focus with it; a person clicks
  // the window first, here the selected tab.
  if (!FocusedControl(tool.Main())) {
    HWND tab = tool.Control(kIdTab);
    // The middle of the selected tab's rectangle, read from the tab control inside the program's
    // process.
    const RECT r = TabRect(tool.ProcessHandle(), tab, SelectedTab(tab));
    ClickWithMouseAt(tab, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  Expect(PressKeys(tool.Main(), {VK_CONTROL, VK_SHIFT, VK_F6}), "Ctrl+Shift+F6 pressed", "no input");
  Expect(WaitUntil([&] { return IsShown(tool.Control(kIdLastCommand)) == on; }, 5000),
         std::string("command-entry mode ") + (on ? "on" : "off"), Describe(tool.Control(kIdLastCommand)));
}

// Opens a small dialog from the actions menu, fills it, captures it and cancels it.
void ShootSmallDialog(const ToolWindow& tool, const Shots& shots, int item, const char* caption,
                      std::initializer_list<std::pair<int, const char*>> entries, const char* name) {
  // The second argument is true only for the send-command item.
  tool.ChooseAction(item, item == kActSendCommand);
  // Found by caption among the program's windows, waiting up to 10 s.
  HWND dialog = WaitForDialog(tool.ProcessId(), caption, 10000);
  Expect(dialog != nullptr, std::string("a dialog \"") + caption + "\"", "none");
  // Each pair is a control id and its text, filled in before the capture so the shot shows filled
  // fields; an empty list leaves the dialog as it opened.
  for (const auto& [id, text] : entries) SetEditText(GetDlgItem(dialog, id), text);
  shots.Save(dialog, name);
  // Cancel, so nothing is sent; the wait for the dialog to be destroyed keeps the next step from
  // meeting it.
  Click(GetDlgItem(dialog, IDCANCEL));
  Expect(WaitUntil([&] { return !IsWindow(dialog); }, 5000), std::string("\"") + caption + "\" to close", "it stays");
}

void DownloadLog(const ToolWindow& tool) {
  tool.ChooseAction(kActRequestLog);
  HWND dialog = WaitForDialog(tool.ProcessId(), kLogReqTemplate.caption, 10000);
  Expect(dialog != nullptr, "the log request dialog", "none");
  SetEditText(GetDlgItem(dialog, 1250), "24");
  Click(GetDlgItem(dialog, IDOK));
  // Up to 10 minutes, since the download can take that long in the demo.
  HWND box = WaitForMessageBox(tool.ProcessId(), 600000);
  Expect(box != nullptr, "the log result message", "none");
  AnswerMessageBox(box, IDOK);
  tool.WaitReady("the log download");
}

// The save dialog: a dialog with a file name field that is not the main window.
HWND WaitForSaveDialog(const ToolWindow& tool) {
  // Once found is set it stays set across polls; in each poll it takes the last matching window in
  // TopWindowsOf's order. A match is a #32770 dialog that is neither the main window nor the
  // current message box. If nothing matches within 20 s, nullptr is returned.
  HWND found = nullptr;
  WaitUntil(
      [&] {
        for (HWND w : TopWindowsOf(tool.ProcessId()))
          if (w != tool.Main() && ClassOf(w) == "#32770" && FindMessageBox(tool.ProcessId()) != w) found = w;
        return found != nullptr;
      },
      20000);
  return found;
}

void MainWindowShots(const ScreenshotPlan& plan, const Shots& shots) {
  Step("the main window with the fuel sensor");
  // Each scene starts its own instance with the same data folder, and that instance ends when the
  // ToolWindow leaves scope.
  ToolWindow tool(plan.exe, {"--demo", "--data-dir", plan.dataDir});
  // The id is typed but not yet connected, so the idle shot shows a filled field.
  SetEditText(tool.Control(kIdSensorId), "E123456");
  shots.Save(tool.Main(), "01_main_idle");
  Connect(tool, "E123456");
  shots.Save(tool.Main(), "02_ready_fuel_parameters");
  tool.SelectPage(kPageTable);
  tool.RunCommand("reading the table", [&] { Click(tool.PageControl(kReadTable)); });
  shots.Save(tool.Main(), "03_ready_calibration_table");

  ToggleCommandMode(tool, true);
  tool.SelectPage(kPageAll);
  shots.Save(tool.Main(), "04_command_entry_all_parameters");
  // The first size is kept so the enlarged and smallest states can be undone before later shots;
  // 3/2 turns, for example, 800x600 into 1200x900.
  const SIZE first = WindowSize(tool.Main());
  ResizeWindow(tool.Main(), first.cx * 3 / 2, first.cy * 3 / 2);
  shots.Save(tool.Main(), "05_command_entry_enlarged");
  ResizeWindow(tool.Main(), first.cx, first.cy);

  Step("the small dialogs");
  // These three dialogs are captured while command-entry mode is on; it is switched off after
  // them.
  ShootSmallDialog(tool, shots, kActChangePassword, kPwdTemplate.caption, {{1239, "1234"}, {1240, "4321"}},
                   "07_password_dialog");
  ShootSmallDialog(tool, shots, kActRequestLog, kLogReqTemplate.caption, {}, "08_log_request_dialog");
  ShootSmallDialog(tool, shots, kActSendCommand, kSetupTemplate.caption, {{kCommandEdit, "GA"}}, "09_command_dialog");
  ToggleCommandMode(tool, false);

  Step("the smallest window");
  tool.SelectPage(kPageFuel);
  // 60x60 is smaller than the window allows, so the shot shows the window's own minimum size.
  ResizeWindow(tool.Main(), 60, 60);
  shots.Save(tool.Main(), "11_minimum_size_fuel_parameters");
  tool.SelectPage(kPageTable);
  shots.Save(tool.Main(), "12_minimum_size_calibration_table");
  ResizeWindow(tool.Main(), first.cx, first.cy);

  Step("the save dialog");
  // The log is downloaded first, then the save action's dialog is captured and cancelled.
  DownloadLog(tool);
  tool.ChooseAction(kActSaveLog);
  HWND save = WaitForSaveDialog(tool);
  Expect(save != nullptr, "a save dialog", "none");
  Note("save dialog \"" + TextOf(save) + "\"");
  shots.Save(save, "13_save_dialog");
  Click(GetDlgItem(save, IDCANCEL));
  Expect(WaitUntil([&] { return !IsWindow(save); }, 5000), "the save dialog to close", "it stays");
}

// A tank calibration in the demo: 30-l portions from 60 l, each poured when the window asks for it
// and captured by the window itself; the sixth point just written, then the seventh settling.
void TankShots(const ScreenshotPlan& plan, const Shots& shots) {
  Step("the tank calibration window");
  ToolWindow tool(plan.exe, {"--demo", "--data-dir", plan.dataDir});
  Connect(tool, "E123456");
  TankCalibrationWindow tank(tool);
  // Elapsed time is measured only for the Note at the end.
  const ULONGLONG started = GetTickCount64();
  tank.Begin({30, 60, 600});
  // Point 1 comes without a pour; each of points 2 to 6 comes after one pour when the window asks.
  tank.WaitForPoint(1);
  for (int point = 2; point <= 6; ++point) {
    tank.PourWhenAsked();
    tank.WaitForPoint(point);
  }
  shots.Save(tank.Window(), "14_tank_calibration_point");
  // The status prefix is checked right after the capture, to confirm the shot caught the sixth
  // point being written.
  tank.ExpectStatus("Точка 6 записана: ", "the shot of the sixth point");
  // The seventh pour is captured while the level is still settling, and the status is checked the
  // same way.
  tank.PourWhenAsked();
  tank.WaitForSettling();
  shots.Save(tank.Window(), "15_tank_calibration_settling");
  tank.ExpectStatus("Уровень успокаивается: ", "the shot of the seventh portion settling");
  Note("the calibration took " + std::to_string((GetTickCount64() - started) / 1000) + " s");
  tank.Close();
}

void TiltShot(const ScreenshotPlan& plan, const Shots& shots) {
  Step("the main window with the tilt sensor");
  ToolWindow tool(plan.exe, {"--demo", "--data-dir", plan.dataDir});
  Connect(tool, "EU654321");
  shots.Save(tool.Main(), "06_ready_tilt_parameters");
}

void LogWindowShot(const ScreenshotPlan& plan, const Shots& shots) {
  Step("the log window with a 30-day log");
  // Started without --demo and opening the plan's log file directly, so no ToolWindow main window
  // is involved; the log window gets up to 90 s to appear.
  GuiProcess process;
  std::string error;
  Expect(process.Start(plan.exe, {"--data-dir", plan.dataDir, "--open-log", plan.logFile}, error),
         "zentrel-tool.exe --open-log started", error);
  HWND log = nullptr;
  Expect(WaitUntil([&] { return (log = FindLogWindow(process.Id())) != nullptr; }, 90000), "a log window", "none");
  // The size of the Linux shot's client area, with this window's frame around it.
  RECT frame{0, 0, 1200, 820};
  // Grows the 1200x820 client rectangle by this window's borders and caption, taken from its
  // styles, without a menu, so the resize below sets the outer size that gives that client area.
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(log, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(log, GWL_EXSTYLE)));
  ResizeWindow(log, frame.right - frame.left, frame.bottom - frame.top);
  shots.Save(log, "10_log_window_30_days");

  // The fuel report's first event clicked: the chart zooms to it. The events list is the
  // window's second list view, below the entries' table.
  std::vector<HWND> lists;
  // Collects every list view under the log window in DescendantsOf order; exactly two are
  // required, and the second is used as the events list.
  for (HWND w : DescendantsOf(log))
    if (ClassOf(w) == "SysListView32") lists.push_back(w);
  Expect(lists.size() == 2, "the entries' table and the fuel events list", std::to_string(lists.size()) + " lists");
  Expect(ListRowCount(lists[1]) > 0, "refuels in the 30-day log", "none");
  // x 60, and y the menu-bar height plus 12, in the list's client coordinates: a point meant to
  // land on the first row below the header.
  Expect(ClickWithMouseAt(lists[1], {60, GetSystemMetrics(SM_CYMENU) + 12}), "a click on the first event", "no input");
  // Lets the chart zoom before the capture.
  Pause(500);
  shots.Save(log, "16_log_window_fuel_event");
}

// The smoothing written on the page, then the snapshot from before it compared with the sensor.
void HistoryShot(const ScreenshotPlan& plan, const Shots& shots) {
  Step("the settings history");
  ToolWindow tool(plan.exe, {"--demo", "--data-dir", plan.dataDir});
  Connect(tool, "E123456");
  // Smoothing 5 is written so the history holds an older snapshot that differs from the sensor.
  SetEditText(tool.PageControl(kIdSmoothing), "5");
  tool.RunCommand("writing the work mode", [&] { Click(tool.PageControl(kWriteFuelParameters)); });
  tool.ChooseAction(kActSettingsHistory);
  HWND history = WaitForDialog(tool.ProcessId(), kHistoryTemplate.caption, 10000);
  Expect(history != nullptr, "the settings-history window", "none");
  // Posted, so the selection change is confirmed only by the summary text awaited below.
  PostKey(GetDlgItem(history, kIdHistorySnapshots), VK_DOWN);
  HWND summary = GetDlgItem(history, kIdHistorySummary);
  // rfind with start 0 is a prefix test on the summary.
  Expect(WaitUntil([&] { return TextOf(summary).rfind("Различий: ", 0) == 0; }, 10000),
         "the older snapshot differing from the sensor", TextOf(summary));
  const SIZE size = WindowSize(history);
  // 5/4 of the first size; for example, 640x480 becomes 800x600.
  ResizeWindow(history, size.cx * 5 / 4, size.cy * 5 / 4);
  shots.Save(history, "30_settings_history");
  Click(GetDlgItem(history, IDCANCEL));
  Expect(WaitUntil([&] { return !IsWindow(history); }, 5000), "the settings-history window to close", "it stays");
}

}  // namespace

// Scenes run in this order, each with its own program instance; the file numbers follow the
// states, not this order.
void TakeScreenshots(const ScreenshotPlan& plan) {
  const Shots shots(plan.outDir);
  MainWindowShots(plan, shots);
  TankShots(plan, shots);
  TiltShot(plan, shots);
  LogWindowShot(plan, shots);
  HistoryShot(plan, shots);
}

}  // namespace gui_driver
