#pragma once
// The tank calibration window of a running zentrel-tool.exe, seen from outside: its entries, the
// status line that says what the session waits for, the points list, and the demo's pour. The
// demo's fuel takes real seconds to settle, so every wait is for what the window shows, with a
// bound well past the slowest slosh.
#include <windows.h>

#include <string>

#include "tests/windows/gui_driver/tool_window.h"

namespace gui_driver {

struct TankPlan {
  int portion;  // litres of one pour
  int start;    // litres in the tank at the first point
  int volume;   // the tank's volume
};

class TankCalibrationWindow {
public:
  // Opens the window from the actions menu; throws StepFailure when it does not appear.
  explicit TankCalibrationWindow(const ToolWindow& tool);

  HWND Window() const { return window_; }
  std::string Status() const;
  int PointCount() const;

  // Fills the entries and starts a new session.
  void Begin(const TankPlan& plan);
  // Waits until the window has captured point `number` (1 for the first) by itself and says so,
  // with the litres the plan gives it.
  void WaitForPoint(int number) const;
  // Waits until the window asks for the next portion, then pours it with the demo's button.
  void PourWhenAsked() const;
  // Waits until the poured portion has lifted the level and the window counts down its settling.
  void WaitForSettling() const;
  // Fails unless the status line still starts with `start` (a shot just taken shows it).
  void ExpectStatus(const std::string& start, const std::string& what) const;
  void Close();

private:
  HWND Control(int id) const;
  void WaitForStatus(const std::string& start, const std::string& what, int timeoutMs) const;

  const ToolWindow& tool_;
  HWND window_ = nullptr;
  TankPlan plan_{};
};

}  // namespace gui_driver
