// The main window's texts at its smallest size and a little above it, as Windows draws them:
// every line of text inside its control, after the control's own border and padding, and no
// scaled font below the readable height. The smallest size counts the window's frame, so the
// client area there is less than two thirds of the designed one, and the pages shrink more
// still under the tab row.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sensor_control/settings.h"
#include "tests/support/fake_sensor_backend.h"
#include "tests/ui_win32/text_faults_win32.h"
#include "tests/ui_win32/window_fixture.h"
#include "ui/behaviour/dialog_templates.h"
#include "ui/behaviour/main_window_rules.h"
#include "ui/behaviour/resize_layout.h"
#include "ui/win32/main_dialog.h"

namespace zentrel::win32::test {
namespace {

class TextFitTest : public WindowTest, public testing::WithParamInterface<int> {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    if (!MeasuresText(parent_)) GTEST_SKIP() << "this display does not measure text (Wine's null driver?)";
    ASSERT_TRUE(controls_.Active());
    settings_.sensorType = GetParam();
    dialog_ = std::make_unique<MainDialog>(sensor_, settings_, [] { return std::string(); });
    hwnd_ = dialog_->Create();
    ASSERT_NE(hwnd_, nullptr);
    ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    Pump();
    // The command entry adds its controls and the page of all parameters.
    dialog_->Controller().OnKey(kKeyF6Pressed, true, true);
    Pump();
    ASSERT_TRUE(dialog_->Controller().CommandEntryMode());
  }
  void TearDown() override {
    if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
    dialog_.reset();
    WindowTest::TearDown();
  }
  SIZE WindowSize() const {
    RECT r{};
    GetWindowRect(hwnd_, &r);
    return {r.right - r.left, r.bottom - r.top};
  }
  // The faults of the window and of every page the sensor type shows, each page in turn.
  std::string Faults() {
    std::string all;
    for (const PageEntry& entry : kMainPages) {
      dialog_->SelectPage(entry.page);
      Pump();
      const std::string faults = WindowFaults(hwnd_);
      if (!faults.empty()) all += "page " + std::to_string(entry.page) + ":\n" + faults;
    }
    return all;
  }

  ProgramControls controls_;
  zentrel::test::FakeSensor sensor_;
  Settings settings_;
  std::unique_ptr<MainDialog> dialog_;
  HWND hwnd_ = nullptr;
};

TEST_P(TextFitTest, EveryTextFitsFromTheSmallestWindowUp) {
  const SIZE initial = WindowSize();
  const LayoutSize smallest = MinimumTrackSize(initial.cx, initial.cy);
  // Asked for less, the window stops at its smallest size; from there it grows a few pixels at
  // a time, where each row's rounding falls differently.
  for (int step = 0; step <= 8; ++step) {
    const int grow = 3 * step;
    SetWindowPos(hwnd_, nullptr, 0, 0, step == 0 ? 1 : smallest.width + grow, step == 0 ? 1 : smallest.height + grow,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
    const SIZE now = WindowSize();
    if (step == 0) {
      ASSERT_EQ(now.cx, smallest.width);
      ASSERT_EQ(now.cy, smallest.height);
    }
    const std::string faults = Faults();
    EXPECT_TRUE(faults.empty()) << "window " << now.cx << "x" << now.cy << ":\n" << faults;
  }
}

// The size the window opens at, where its fonts scale up from the smallest: group titles and
// entries included.
TEST_P(TextFitTest, EveryTextFitsAtTheDefaultSize) {
  const SIZE initial = WindowSize();
  SetWindowPos(hwnd_, nullptr, 0, 0, initial.cx + 1, initial.cy + 1, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(hwnd_, nullptr, 0, 0, initial.cx, initial.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Pump();
  const std::string faults = Faults();
  EXPECT_TRUE(faults.empty()) << "window " << initial.cx << "x" << initial.cy << ":\n" << faults;
}

// The fuel sensor's pages and the tilt sensor's page.
INSTANTIATE_TEST_SUITE_P(SensorTypes, TextFitTest, testing::Values(1, 4),
                         [](const auto& info) { return std::string(info.param == 1 ? "Fuel" : "Tilt"); });

}  // namespace
}  // namespace zentrel::win32::test
