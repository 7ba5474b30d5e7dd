// The log window's and the tank calibration window's texts as Windows draws them, at their
// smallest size and as large as a 1024x768 screen lets them be: every label, button, entry, list
// row, column title and status text whole; the checks of a stored calibration each on as many
// lines as they need.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/file.h"
#include "foundation/wide_text.h"
#include "tank/session_store.h"
#include "tests/support/fake_sensor_backend.h"
#include "tests/ui_win32/text_faults_win32.h"
#include "tests/ui_win32/window_fixture.h"
#include "ui/behaviour/tank_window_template.h"
#include "ui/win32/log_window.h"
#include "ui/win32/tank_window.h"
#include "tests/ui_behaviour/refuel_drain_log.h"

namespace zentrel::win32::test {
namespace {

// A window maximised on a 1024x768 screen above a task bar.
constexpr SIZE kScreenWindow{1024, 728};

class WindowTextFit : public WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    if (!MeasuresText(parent_)) GTEST_SKIP() << "this display does not measure text (Wine's null driver?)";
    ASSERT_TRUE(controls_.Active());
  }
  // The faults at the smallest size (asked for less, the window stops there) and on the screen.
  void ExpectWholeTexts(HWND window) {
    for (const SIZE size : {SIZE{1, 1}, kScreenWindow}) {
      SetWindowPos(window, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      Pump();
      RECT r{};
      GetWindowRect(window, &r);
      const std::string faults = WindowFaults(window);
      EXPECT_TRUE(faults.empty()) << "window " << r.right - r.left << "x" << r.bottom - r.top << ":\n" << faults;
    }
  }

  ProgramControls controls_;
};

// Two days of two-minute levels with a refuel and a drain, in litres through the sensor's table.
LogViewData RefuelLog() {
  LogViewData d = zentrel::testing::RefuelDrainLog(700, tank::CalibrationTable{{0, 0}, {4000, 400}});
  d.raw = "raw\r";
  return d;
}

TEST_F(WindowTextFit, LogWindowShowsEveryTextWhole) {
  HWND window = ShowLogWindow(nullptr, RefuelLog());
  ASSERT_NE(window, nullptr);
  LogWindowView view;
  ASSERT_TRUE(QueryLogWindow(window, view));
  ASSERT_GT(view.fuelEvents, 0u);
  ExpectWholeTexts(window);
  DestroyWindow(window);
}

// A stored calibration whose third portion hardly moved the level: its checks are the longest
// sentences the window shows.
TEST_F(WindowTextFit, TankWindowShowsEveryTextAndEveryCheckWhole) {
  const std::string dir = MakeTemporaryFolder("zentrel-fit-");
  const std::string path = dir + "\\E777777.json";
  tank::SessionParams p;
  p.sensorId = "E777777";
  ASSERT_TRUE(tank::SaveSession(
      path, tank::TankSession(p, {{400, 0, 0, false}, {700, 20, 60000, false}, {1000, 40, 90000, false},
                                  {990, 60, 120000, true}})));
  std::string message;
  std::optional<StoredTankSession> stored = ReadStoredTankSession(path, path, message);
  ASSERT_TRUE(stored) << message;
  zentrel::test::FakeSensor sensor;
  TankWindow window(sensor, TankWindowOptions{"E777777", {}, {}, std::move(*stored), {}});
  ASSERT_NE(window.Create(parent_), nullptr);
  ShowWindow(window.Hwnd(), SW_SHOWNOACTIVATE);
  Pump();
  // A finding longer than the list is wide: it is shown whole only on more lines than one.
  HWND checks = GetDlgItem(window.Hwnd(), kIdTankChecks);
  ASSERT_GE(SendMessageW(checks, LB_GETCOUNT, 0, 0), 2);
  RECT list{}, row{};
  GetClientRect(checks, &list);
  SendMessageW(checks, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
  HDC dc = GetDC(checks);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(checks, WM_GETFONT, 0, 0)));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(checks, dc);
  EXPECT_GE(row.bottom - row.top, 2 * tm.tmHeight) << "the longest finding on one line";
  ExpectWholeTexts(window.Hwnd());
  DestroyWindow(window.Hwnd());
  DeleteFileW(WideFromUtf8(path).c_str());
  RemoveDirectoryW(WideFromUtf8(dir).c_str());
}

}  // namespace
}  // namespace zentrel::win32::test
