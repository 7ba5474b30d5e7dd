/*
 * Runs one end-to-end session against the program in demo mode and checks its behaviour.
 * RunSession starts one ToolWindow and passes it through every step in a fixed order, and each
 * step relies on the state the one before left: connected and Ready, the fuel page written, the
 * log downloaded. The session then disconnects, connects to a tilt sensor and closes the program.
 * Steps drive controls by id and answer message boxes by matching part of their text. Fields are
 * wiped before read-backs, so a check passes only on what the sensor returned. Every check goes
 * through Expect, with the expected and found texts for its message.
 */
#include "tests/windows/gui_driver/session_script.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/text_codec.h"
#include "foundation/wide_text.h"
#include "sensor_control/sensor_texts.h"
#include "tests/windows/gui_driver/common_controls.h"
#include "tests/windows/gui_driver/control_input.h"
#include "tests/windows/gui_driver/dialog_windows.h"
#include "tests/windows/gui_driver/layout_checks.h"
#include "tests/windows/gui_driver/step_failure.h"
#include "tests/windows/gui_driver/tool_window.h"
#include "tests/windows/gui_driver/waiting.h"
#include "tests/windows/gui_driver/window_query.h"
#include "ui/behaviour/entry_checks.h"
#include "ui/behaviour/main_window_rules.h"
#include "ui/behaviour/notice_rules.h"

namespace gui_driver {

using namespace zentrel;

namespace {

// Control ids on the fuel page, the table page and the dialogs, as used by this script.
constexpr int kSmoothingEdit = 1226, kEmptyEdit = 1227, kFullEdit = 1228;
constexpr int kReadParameters = 1098, kWriteParameters = 1099, kManualCalibration = 1100, kEmptyTank = 1102;
constexpr int kTableList = 1228, kReadTable = 1229;
constexpr int kOldPassword = 1239, kNewPassword = 1240;
constexpr int kLogHours = 1248, kLogCount = 1250;
// Item positions in the connection menu, passed to ChooseFromMenu together with a third argument
// of 0 or 1.
constexpr int kConnectionWeb = 1, kConnectionPort = 2;  // the connection menu's items

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The message box the program shows next: its text must hold `part`; answered with `button`.
void AnswerMessage(const ToolWindow& tool, const std::string& part, int button) {
  HWND box = WaitForMessageBox(tool.ProcessId(), 10000);
  Expect(box != nullptr, "a message box " + Quoted(part), "none");
  const std::string text = MessageBoxText(box);
  Expect(Contains(text, part), "a message box " + Quoted(part), Quoted(text));
  Note("message " + Quoted(text));
  AnswerMessageBox(box, button);
  Expect(WaitUntil([box] { return !IsWindow(box) || !IsWindowVisible(box); }, 5000), "the message box to close",
         "it stays");
}

// Result messages are posted to show after the notice that brought them, so give one a moment.
void ExpectNoMessageBox(const ToolWindow& tool, const std::string& after) {
  HWND box = WaitForMessageBox(tool.ProcessId(), 1500);
  Expect(box == nullptr, "no message after " + after, box ? Quoted(MessageBoxText(box)) : "");
}

// The tab titles shown, as one text for messages and comparison.
std::string ShownTabs(const ToolWindow& tool) {
  std::string shown;
  for (const std::string& title : TabTitles(tool.ProcessHandle(), tool.Control(kIdTab))) shown += Quoted(title) + " ";
  return shown;
}

std::string TabsOf(std::initializer_list<int> titleIds) {
  std::string tabs;
  for (int id : titleIds) tabs += Quoted(UiString(id)) + " ";
  return tabs;
}

// The connection menu is switched to WEB and back, to check both choices, before the demo port is
// used to connect; after that, the readings, buttons and pages are checked.
void Connect(ToolWindow& tool) {
  Step("connect to the demo sensor");
  Expect(IsUsable(tool.Control(kIdConnect)), "the connect button usable while idle", Describe(tool.Control(kIdConnect)));
  Expect(tool.Text(kIdConnectionChoice) == "DEMO", "the demo's port beside the connection menu",
         Quoted(tool.Text(kIdConnectionChoice)));
  // The connection menu: the server first, then the tracker's port again.
  tool.ChooseFromMenu(kIdConnectionMenu, kConnectionWeb, 0);
  Expect(WaitUntil([&] { return tool.Text(kIdConnectionChoice) == "WEB"; }, 5000), "\"WEB\" after choosing it",
         Quoted(tool.Text(kIdConnectionChoice)));
  tool.ChooseFromMenu(kIdConnectionMenu, kConnectionPort, 1);
  Expect(WaitUntil([&] { return tool.Text(kIdConnectionChoice) == "DEMO"; }, 5000),
         "the demo's port after choosing it again", Quoted(tool.Text(kIdConnectionChoice)));
  SetEditText(tool.Control(kIdSensorId), "E123456");
  Click(tool.Control(kIdConnect));
  tool.WaitReady("connecting");
  Note("status " + Quoted(tool.Status()));
  // Each of these readings must be non-empty once connected.
  for (int id : {kIdLevel, kIdSensorType, kIdFirmware, kIdValue})
    Expect(!tool.Text(id).empty(), "a reading in control " + std::to_string(id), "an empty text");
  Note("level " + Quoted(tool.Text(kIdLevel)) + ", sensor type " + Quoted(tool.Text(kIdSensorType)));
  Expect(!IsShown(tool.Control(kIdConnect)), "the connect button hidden while linked", Describe(tool.Control(kIdConnect)));
  Expect(IsUsable(tool.Control(kIdDisconnect)), "the disconnect button usable", Describe(tool.Control(kIdDisconnect)));
  Expect(IsUsable(tool.Control(kIdActionsMenu)), "the actions menu button usable", Describe(tool.Control(kIdActionsMenu)));
  // A fuel sensor shows exactly the pages titled by ids 229 and 231, in that order.
  Expect(ShownTabs(tool) == TabsOf({229, 231}), "the fuel sensor's pages " + TabsOf({229, 231}), ShownTabs(tool));
}

void ReadParameters(const ToolWindow& tool) {
  tool.RunCommand("reading the parameters", [&] { Click(tool.PageControl(kReadParameters)); });
}

void WriteParameters(const ToolWindow& tool) {
  Step("read and write the parameters on the fuel page");
  tool.SelectPage(kPageFuel);
  ReadParameters(tool);
  const std::string before = TextOf(tool.PageControl(kSmoothingEdit));
  Expect(IsNumber(before), "the smoothing shown as a number", Quoted(before));
  // (old + 5) mod 16 always differs from the old value; for example, 12 gives 1 and 3 gives 8.
  const std::string wanted = std::to_string((std::atoi(before.c_str()) + 5) % 16);
  SetEditText(tool.PageControl(kSmoothingEdit), wanted);
  tool.RunCommand("writing the parameters", [&] { Click(tool.PageControl(kWriteParameters)); });
  ExpectNoMessageBox(tool, "an accepted write");
  // Wipe the field so only the sensor's answer can put the value back.
  SetEditText(tool.PageControl(kSmoothingEdit), "");
  ReadParameters(tool);
  Expect(TextOf(tool.PageControl(kSmoothingEdit)) == wanted, "smoothing " + wanted + " read back from the sensor",
         Quoted(TextOf(tool.PageControl(kSmoothingEdit))));
  Note("smoothing " + before + " -> " + wanted);
}

void AnswerPageQuestions(const ToolWindow& tool) {
  Step("a page button's question: Cancel sends nothing, OK writes");
  tool.SelectPage(kPageFuel);
  // Cleared so that HasAnswer reflects only what follows the click.
  tool.ClearAnswer();
  Click(tool.PageControl(kEmptyTank));
  AnswerMessage(tool, kAskEmptyTank, IDCANCEL);
  // Within 2 s after Cancel, no answer may appear.
  Expect(!WaitUntil([&] { return tool.HasAnswer(); }, 2000), "no command after Cancel",
         "an answer " + Quoted(tool.Text(kIdLastAnswer)));

  SetEditText(tool.PageControl(kEmptyEdit), "150");
  SetEditText(tool.PageControl(kFullEdit), "3850");
  // The question appears inside RunCommand's action, so it is answered there, before RunCommand
  // waits for the command to finish.
  tool.RunCommand("the manual calibration", [&] {
    Click(tool.PageControl(kManualCalibration));
    AnswerMessage(tool, kAskManualCalibration, IDOK);
  });
  ExpectNoMessageBox(tool, "an accepted calibration");
  // Wiped so the read below has to fill both fields from the sensor.
  SetEditText(tool.PageControl(kEmptyEdit), "");
  SetEditText(tool.PageControl(kFullEdit), "");
  ReadParameters(tool);
  const std::string empty = TextOf(tool.PageControl(kEmptyEdit)), full = TextOf(tool.PageControl(kFullEdit));
  Expect(empty == "150" && full == "3850", "empty 150 and full 3850 read back", Quoted(empty) + " and " + Quoted(full));
}

void CalibrationTable(const ToolWindow& tool) {
  Step("the calibration table page");
  tool.SelectPage(kPageTable);
  HWND list = tool.PageControl(kTableList);
  Expect(ClassOf(list) == "SysListView32", "a list view", Describe(list));
  // The table has 50 rows before and after reading; reading fills cells but adds no rows.
  Expect(ListRowCount(list) == 50, "50 rows", std::to_string(ListRowCount(list)));
  const std::string unread = ListCell(tool.ProcessHandle(), list, 0, 1);
  // Cell (0,1) of a point not yet read holds a placeholder, checked as text.
  Expect(unread == "нд", "\"нд\" for a point not read yet", Quoted(unread));
  // Clicked with the mouse, as a person does: the button takes the keyboard focus.
  tool.RunCommand("reading the table", [&] {
    Expect(ClickWithMouse(tool.PageControl(kReadTable)), "a mouse click on the button", "no input");
  });
  Expect(ListRowCount(list) == 50, "still 50 rows after reading", std::to_string(ListRowCount(list)));
  // A button disabled while its command ran would leave the keyboard focus nowhere; it must be on
  // an enabled control of the window. (Esc in the main window is tried while Ready, below.)
  HWND focused = FocusedControl(tool.Main());
  Expect(focused != nullptr && IsChild(tool.Main(), focused) && IsWindowEnabled(focused),
         "the keyboard focus on an enabled control of the window after the table was read", Describe(focused));
  const std::string first = ListCell(tool.ProcessHandle(), list, 0, 1);
  Expect(!first.empty() && first != "нд", "the first point's value read from the sensor", Quoted(first));
  Note("first row: " + Quoted(ListCell(tool.ProcessHandle(), list, 0, 0)) + " " + Quoted(first) + " " +
       Quoted(ListCell(tool.ProcessHandle(), list, 0, 2)));
}

void ExpectVisibleEntry(HWND edit, const std::string& typed) {
  TypeText(edit, typed);
  const std::string shown = TextOf(edit);
  Expect(shown == typed, "the field to hold " + Quoted(typed), Quoted(shown));
  DWORD_PTR mask = 0;
  // mask stays 0 if the message times out; the ES_PASSWORD style bit is checked as well.
  SendMessageTimeoutW(edit, EM_GETPASSWORDCHAR, 0, 0, SMTO_ABORTIFHUNG, 5000, &mask);
  const bool hidden = mask != 0 || (GetWindowLongW(edit, GWL_STYLE) & ES_PASSWORD);
  Expect(!hidden, "typed digits shown as they are", "a password mask character");
}

void ChangePassword(ToolWindow& tool) {
  Step("the password dialog");
  tool.ChooseAction(kActChangePassword);
  HWND dialog = WaitForDialog(tool.ProcessId(), kPwdTemplate.caption, 10000);
  Expect(dialog != nullptr, "a dialog " + Quoted(kPwdTemplate.caption), "none");
  ExpectVisibleEntry(GetDlgItem(dialog, kOldPassword), "1234");
  // The old password is cleared after its check, so only the new one is in the dialog when OK is
  // pressed.
  SetEditText(GetDlgItem(dialog, kOldPassword), "");
  ExpectVisibleEntry(GetDlgItem(dialog, kNewPassword), "5555");
  tool.RunCommand("changing the password", [&] { Click(GetDlgItem(dialog, IDOK)); });
  AnswerMessage(tool, "Пароль изменен!", IDOK);
  Expect(tool.Text(kIdSensorPassword) == "5555", "the new password in the sensor password field",
         Quoted(tool.Text(kIdSensorPassword)));
}

void DownloadLog(ToolWindow& tool) {
  Step("download a day of the log");
  tool.ChooseAction(kActRequestLog);
  HWND dialog = WaitForDialog(tool.ProcessId(), kLogReqTemplate.caption, 10000);
  Expect(dialog != nullptr, "a dialog " + Quoted(kLogReqTemplate.caption), "none");
  HWND hours = GetDlgItem(dialog, kLogHours);
  // Clicked only when it is not already checked.
  if (IsDlgButtonChecked(dialog, kLogHours) != BST_CHECKED) Click(hours);
  SetEditText(GetDlgItem(dialog, kLogCount), "");
  // Typed as keys rather than set, so the dialog gets real input.
  TypeText(GetDlgItem(dialog, kLogCount), "24");
  Click(GetDlgItem(dialog, IDOK));
  Expect(WaitUntil([&] { return !IsWindow(dialog); }, 5000), "the dialog to close on OK", "it stays");
  HWND box = WaitForMessageBox(tool.ProcessId(), 600000);
  Expect(box != nullptr, "the log result message", "none; status " + Quoted(tool.Status()));
  const std::string text = MessageBoxText(box);
  Note("message " + Quoted(text));
  Expect(Contains(text, "Файл лога успешно принят!") && Contains(text, "блоков (часов) - 24"),
         "a valid log of 24 blocks", Quoted(text));

  Step("the log window");
  // The message offers the log straight away where it has a button for it; else the menu does.
  HWND view = nullptr;
  for (HWND child : DescendantsOf(box))
    if (TextOf(child) == kViewLogButton) view = child;
  if (view) {
    Note("opened with the message's " + Quoted(kViewLogButton) + " button");
    Click(view);
  } else {
    Note("the message has no view button; opened from the actions menu");
    AnswerMessageBox(box, IDOK);
    tool.WaitReady("the log message");
    tool.ChooseAction(kActViewLog);
  }
  HWND log = nullptr;
  Expect(WaitUntil([&] { return (log = FindLogWindow(tool.ProcessId())) != nullptr; }, 20000), "a log window",
         "none");
  // Its table holds every value the message counted.
  const size_t countAt = text.find("значений - ");
  // Everything after the marker; for a text with the marker followed by "120.", values is "120.",
  // and the part before the first period, 120, must equal the table's row count below.
  const std::string values = countAt == std::string::npos ? "" : text.substr(countAt + strlen("значений - "));
  HWND table = nullptr;
  // The entries' table is the first list view; the fuel report's events list comes after it.
  for (HWND child : DescendantsOf(log))
    if (ClassOf(child) == "SysListView32" && !table) table = child;
  Expect(table != nullptr, "a table in the log window", "none");
  Expect(std::to_string(ListRowCount(table)) == values.substr(0, values.find('.')),
         "as many rows as the message's values (" + values + ")", std::to_string(ListRowCount(table)));
  Note("log window " + Quoted(TextOf(log)) + ", " + std::to_string(ListRowCount(table)) + " rows");
  // Closed by posting WM_CLOSE; the script waits up to 10 s for the log window to go, then for
  // Ready.
  PostMessageW(log, WM_CLOSE, 0, 0);
  Expect(WaitUntil([&] { return FindLogWindow(tool.ProcessId()) == nullptr; }, 10000), "the log window to close", "it stays");
  tool.WaitReady("closing the log window");
}

// Presses Enter where the focus is: nothing may be sent, asked, or change the last command.
void ExpectEnterSendsNothing(const ToolWindow& tool, HWND focus) {
  const std::string command = tool.Text(kIdLastCommand);
  tool.ClearAnswer();
  Expect(PressKeys(focus, {VK_RETURN}), "Enter pressed", "no input");
  // 3 s for either an answer or any message box.
  const bool reacted = WaitUntil([&] { return tool.HasAnswer() || FindMessageBox(tool.ProcessId()) != nullptr; }, 3000);
  Expect(!reacted, "no command and no question after Enter on " + Describe(focus),
         "answer " + Quoted(tool.Text(kIdLastAnswer)) + ", status " + Quoted(tool.Status()));
  Expect(tool.Text(kIdLastCommand) == command, "the last command unchanged " + Quoted(command),
         Quoted(tool.Text(kIdLastCommand)));
}

bool IsPushButton(HWND w) {
  // BS_TYPEMASK isolates the button type, so check boxes and radio buttons are not counted.
  const LONG type = GetWindowLongW(w, GWL_STYLE) & BS_TYPEMASK;
  return ClassOf(w) == "Button" && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

void EnterInThePage(const ToolWindow& tool) {
  Step("Enter in a page edit and on a page button sends nothing");
  tool.SelectPage(kPageFuel);
  HWND edit = tool.PageControl(kSmoothingEdit);
  Expect(ClickWithMouse(edit), "the edit clicked with the mouse", "the window could not be brought to the front");
  Expect(FocusedControl(tool.Main()) == edit, "the keyboard focus in the smoothing edit",
         Describe(FocusedControl(tool.Main())));
  ExpectEnterSendsNothing(tool, edit);

  // Tab on from the edit to the page's next push button, as a person reaches it by keyboard.
  HWND button = nullptr;
  // At most six Tab presses, stopping at the first focused push button whose parent is the current
  // page.
  for (int i = 0; i < 6 && !button; ++i) {
    Expect(PressKeys(tool.Main(), {VK_TAB}), "Tab pressed", "no input");
    HWND focus = FocusedControl(tool.Main());
    if (focus && GetParent(focus) == tool.Page() && IsPushButton(focus)) button = focus;
  }
  Expect(button != nullptr, "Tab to reach a push button of the page", Describe(FocusedControl(tool.Main())));
  Note("focus on " + Describe(button));
  ExpectEnterSendsNothing(tool, button);
  // Space is how the keyboard presses a button: the keys do reach it, only Enter is held back.
  tool.RunCommand("Space on " + Describe(button), [&] { Expect(PressKeys(button, {VK_SPACE}), "Space pressed", "no input"); });
}

void EscapeDoesNothingCloseBoxAsks(ToolWindow& tool) {
  Step("Esc while Ready does nothing; the close box asks first and Cancel keeps the window");
  Expect(PressKeys(tool.Main(), {VK_ESCAPE}), "Esc pressed", "no input");
  Expect(WaitForMessageBox(tool.ProcessId(), 1500) == nullptr, "Esc to ask nothing", "a message box");
  Expect(tool.Process().Running() && IsShown(tool.Main()), "the main window still open after Esc", "it went away");
  // Posting SC_CLOSE acts like the close box; the Ready close question is answered with Cancel,
  // and after a 500 ms pause the window must still be open and Ready.
  PostMessageW(tool.Main(), WM_SYSCOMMAND, SC_CLOSE, 0);
  AnswerMessage(tool, CloseQuestion(kStateReady), IDCANCEL);
  Pause(500);
  Expect(tool.Process().Running() && IsShown(tool.Main()), "the main window still open", "it went away");
  Expect(tool.IsReady(), "still Ready", Quoted(tool.Status()));
}

void Resizing(const ToolWindow& tool) {
  Step("resizing keeps every control inside the window");
  const SIZE first = WindowSize(tool.Main());
  const SIZE firstTab = WindowSize(tool.Control(kIdTab));
  std::string outside = ControlOutsideItsParent(tool.Main());
  Expect(outside.empty(), "every control inside at the first size", outside);

  // The window's minimum size decides the result, which must be over 200x150 to stay usable.
  ResizeWindow(tool.Main(), 60, 60);
  const SIZE smallest = WindowSize(tool.Main());
  Note("smallest " + std::to_string(smallest.cx) + "x" + std::to_string(smallest.cy) + " (first " +
       std::to_string(first.cx) + "x" + std::to_string(first.cy) + ")");
  Expect(smallest.cx > 200 && smallest.cy > 150, "a minimum size that keeps the window usable",
         std::to_string(smallest.cx) + "x" + std::to_string(smallest.cy));
  outside = ControlOutsideItsParent(tool.Main());
  Expect(outside.empty(), "every control inside at the smallest size", outside);

  // 1.5 times the first size, capped at the screen; for example, 1000x700 on a 1920x1080 screen
  // becomes 1500x1050.
  const int width = std::min<int>(first.cx * 3 / 2, GetSystemMetrics(SM_CXSCREEN));
  const int height = std::min<int>(first.cy * 3 / 2, GetSystemMetrics(SM_CYSCREEN));
  ResizeWindow(tool.Main(), width, height);
  const SIZE large = WindowSize(tool.Main()), largeTab = WindowSize(tool.Control(kIdTab));
  Expect(large.cx > first.cx && large.cy > first.cy, "the window larger than at first",
         std::to_string(large.cx) + "x" + std::to_string(large.cy));
  Expect(largeTab.cx > firstTab.cx && largeTab.cy > firstTab.cy, "the tab control growing with the window",
         std::to_string(largeTab.cx) + "x" + std::to_string(largeTab.cy) + " from " + std::to_string(firstTab.cx) +
             "x" + std::to_string(firstTab.cy));
  outside = ControlOutsideItsParent(tool.Main());
  Expect(outside.empty(), "every control inside at the large size", outside);
  // Restored so later steps start from the first size.
  ResizeWindow(tool.Main(), first.cx, first.cy);
}

void Disconnect(const ToolWindow& tool) {
  Click(tool.Control(kIdDisconnect));
  AnswerMessage(tool, DisconnectQuestion(kStateReady), IDOK);
  // The finished text is held in CP1251 and converted to UTF-8 before it is compared with the
  // status; disconnecting gets up to 60 s.
  const std::string finished = Cp1251ToUtf8(sensor_texts::kFinished);
  Expect(WaitUntil([&] { return Contains(tool.Status(), finished) && IsShown(tool.Control(kIdConnect)); }, 60000),
         "the status " + Quoted(finished) + " and the connect button back", Quoted(tool.Status()));
}

void TiltSensorPage(const ToolWindow& tool) {
  Step("a tilt sensor gets its own page only");
  SetEditText(tool.Control(kIdSensorId), "EU654321");
  Click(tool.Control(kIdConnect));
  tool.WaitReady("connecting to the tilt sensor");
  // A tilt sensor shows only the page titled by id 233.
  Expect(ShownTabs(tool) == TabsOf({233}), "the tilt sensor's page " + TabsOf({233}), ShownTabs(tool));
  Expect(IsShown(tool.PageControl(1247)), "the tilt page's \"Записать режим\" button", "hidden");
  Disconnect(tool);
}

// Counts entries other than . and ..; a missing folder or a failed search gives 0.
int EntriesIn(const std::string& folder) {
  const std::wstring pattern = WideFromUtf8(folder) + L"\\*";
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  int entries = 0;
  if (search == INVALID_HANDLE_VALUE) return 0;
  do {
    if (wcscmp(found.cFileName, L".") && wcscmp(found.cFileName, L"..")) ++entries;
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return entries;
}

void CloseWhileIdle(ToolWindow& tool, const std::string& dataDir) {
  Step("close while idle");
  // Closed while idle with no question expected; the process must exit within 30 s with code 0 and
  // leave files in the data folder.
  PostMessageW(tool.Main(), WM_CLOSE, 0, 0);
  DWORD code = 0;
  Expect(tool.Process().WaitForExit(30000, code), "the program to end when its window is closed while idle",
         "it still runs");
  Expect(code == 0, "exit code 0", std::to_string(code));
  Expect(EntriesIn(dataDir) > 0, "settings or logs kept in the data folder " + dataDir, "an empty folder");
}

}  // namespace

// The order matters: each step starts from the state the one before left in the same program
// instance.
void RunSession(const std::string& exe, const std::string& dataDir) {
  Step("start " + exe + " --demo");
  ToolWindow tool(exe, {"--demo", "--data-dir", dataDir});
  Connect(tool);
  WriteParameters(tool);
  AnswerPageQuestions(tool);
  CalibrationTable(tool);
  ChangePassword(tool);
  DownloadLog(tool);
  EnterInThePage(tool);
  EscapeDoesNothingCloseBoxAsks(tool);
  Resizing(tool);
  Step("disconnect");
  Disconnect(tool);
  TiltSensorPage(tool);
  CloseWhileIdle(tool, dataDir);
}

}  // namespace gui_driver
