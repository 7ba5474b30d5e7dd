#include "tests/windows/gui_driver/tank_calibration_window.h"

#include "tests/windows/gui_driver/control_input.h"
#include "tests/windows/gui_driver/dialog_windows.h"
#include "tests/windows/gui_driver/step_failure.h"
#include "tests/windows/gui_driver/waiting.h"
#include "tests/windows/gui_driver/window_query.h"
#include "ui/behaviour/main_window_rules.h"
#include "ui/behaviour/tank_window_template.h"

namespace gui_driver {

using namespace zentrel;

namespace {

// The first point waits for readings that hold still on their own; every later one for a
// portion's slosh (up to half a minute) and the steady stretch after it.
constexpr int kFirstPointMs = 240000;
constexpr int kPointMs = 180000;
// The capture notice stays a few seconds before the window asks for more.
constexpr int kAskMs = 60000;
constexpr int kRiseMs = 60000;

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

}  // namespace

TankCalibrationWindow::TankCalibrationWindow(const ToolWindow& tool) : tool_(tool) {
  tool.ChooseAction(kActTankCalibration);
  window_ = WaitForDialog(tool.ProcessId(), kTankTemplate.caption, 10000);
  Expect(window_ != nullptr, std::string("a window \"") + kTankTemplate.caption + "\"", "none");
}

HWND TankCalibrationWindow::Control(int id) const {
  HWND control = GetDlgItem(window_, id);
  Expect(control != nullptr, "control " + std::to_string(id) + " in the tank window", "none");
  return control;
}

std::string TankCalibrationWindow::Status() const { return TextOf(Control(kIdTankStatus)); }

int TankCalibrationWindow::PointCount() const {
  DWORD_PTR count = 0;
  if (!SendMessageTimeoutW(Control(kIdTankPoints), LB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count)) return -1;
  return static_cast<int>(count);
}

void TankCalibrationWindow::WaitForStatus(const std::string& start, const std::string& what, int timeoutMs) const {
  Expect(WaitUntil([&] { return StartsWith(Status(), start); }, timeoutMs),
         what + ": a status line starting \"" + start + "\"", "\"" + Status() + "\"");
}

void TankCalibrationWindow::Begin(const TankPlan& plan) {
  plan_ = plan;
  SetEditText(Control(kIdTankPortion), std::to_string(plan.portion));
  SetEditText(Control(kIdTankStart), std::to_string(plan.start));
  SetEditText(Control(kIdTankVolume), std::to_string(plan.volume));
  Click(Control(kIdTankBegin));
  Note("session started: portions of " + std::to_string(plan.portion) + " l from " + std::to_string(plan.start) + " l");
}

void TankCalibrationWindow::WaitForPoint(int number) const {
  const std::string litres = std::to_string(plan_.start + (number - 1) * plan_.portion);
  const std::string expected = "Точка " + std::to_string(number) + " записана: " + litres + " л — ";
  WaitForStatus(expected, "point " + std::to_string(number) + " captured", number == 1 ? kFirstPointMs : kPointMs);
  Expect(PointCount() == number, std::to_string(number) + " points in the list", std::to_string(PointCount()));
  Note("\"" + Status() + "\"");
}

void TankCalibrationWindow::PourWhenAsked() const {
  WaitForStatus("Долейте " + std::to_string(plan_.portion) + " л", "the window asking for a portion", kAskMs);
  Click(Control(kIdTankDemoPour));
}

void TankCalibrationWindow::WaitForSettling() const {
  WaitForStatus("Уровень успокаивается: ", "the portion arriving", kRiseMs);
  Note("\"" + Status() + "\"");
}

void TankCalibrationWindow::ExpectStatus(const std::string& start, const std::string& what) const {
  const std::string status = Status();
  Expect(StartsWith(status, start), what + ": a status line starting \"" + start + "\"", "\"" + status + "\"");
}

void TankCalibrationWindow::Close() {
  Click(Control(kIdTankClose));
  Expect(WaitUntil([&] { return !IsWindow(window_); }, 5000), "the tank window to close", "it stays");
  window_ = nullptr;
}

}  // namespace gui_driver
