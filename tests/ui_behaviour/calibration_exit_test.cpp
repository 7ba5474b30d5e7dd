// Leaving the tank window takes the sensor out of the calibration mode the window put it in, and
// the flag (TT) is read back: the real state machine on the simulated tracker and tank, in virtual
// time, with the main window's controller and the tank window's controller side by side.
#include <gtest/gtest.h>

#include <memory>

#include "sensor_control/calibration_flag.h"
#include "sensor_control/sensor_notice.h"
#include "sensor_control/settings.h"
#include "tests/support/sensor_harness.h"
#include "tests/ui_behaviour/quiet_main_view.h"
#include "ui/behaviour/tank_window_controller.h"

namespace zentrel {
namespace {

using testing::MainNoticeForwarder;
using testing::QuietView;

// A tank window view that keeps only the texts set on it and answers every question with an empty
// name or false, so the tank controller can run with no dialog shown.
class SilentTankView : public ITankWindowView {
public:
  void SetText(int id, const std::string& text) override { texts[id] = text; }
  // An id never set reads as an empty string; OnBegin reads the portion the test places in texts
  // through this.
  std::string Text(int id) const override {
    auto it = texts.find(id);
    return it == texts.end() ? std::string() : it->second;
  }
  void SetEnabled(int, bool) override {}
  void SetVisible(int, bool) override {}
  void ShowPoints(const std::vector<std::string>&, std::optional<size_t>) override {}
  void ShowChecks(const std::vector<std::string>&) override {}
  void ShowCharts(const TankChartData&) override {}
  void CaptureCue() override {}
  void Inform(const std::string&) override {}
  std::string AskTableFileName(const std::string&, size_t&, std::string&) override { return {}; }
  bool AskCertificateFields(tank::TankIdentity&) override { return false; }
  std::string AskDocumentFileName(const std::string&, std::string&) override { return {}; }
  void OfferToOpen(const std::string&, std::function<void()>) override {}
  std::map<int, std::string> texts;
};

// Runs the real main and tank controllers against the simulated tracker and sensor in the
// harness's virtual time; every wait is a RunUntil or RunFor on h.loop, with limits in virtual
// milliseconds.
class CalibrationExitTest : public ::testing::Test {
protected:
  // The order matters: the sensor must be Ready before the backend is made, the event window must
  // exist before SetOwner, and the forwarder must point at main before main->Start, so that no
  // notice goes unhandled.
  void Start() {
    h.options.sensor.tank.enabled = true;
    h.options.timing = SimTiming::Realistic();  // a read takes its time, so a close can fall inside one
    h.Start();
    ASSERT_TRUE(h.RunUntilState(CSensor::Ready));
    backend = MakeSensorBackend(h.sensor);
    window = h.loop.CreateEventWindow(&forwarder);
    backend->SetOwner(window, SensorNoticeMessage());
    main = std::make_unique<MainWindowController>(*backend, AppSettings(), mainView, [] { return std::string(); });
    forwarder.controller = main.get();
    // Each notice goes to the main controller and also to the tank controller, but only while one
    // exists, since CloseTankWindow resets it.
    forwarder.also = [this](uint32_t bits) {
      if (tank) tank->OnNotice(bits);
    };
    main->Start();
  }
  // The forwarder is cleared first so no notice reaches a destroyed controller; tank goes before
  // main because its mode callback calls into main.
  void TearDown() override {
    forwarder.controller = nullptr;
    tank.reset();
    main.reset();
    if (window) h.loop.DestroyEventWindow(window);
  }
  // The tank window opened and its session running: the sensor is in calibration mode.
  void OpenTankWindow() {
    // The last option is the mode callback, through which the tank window tells the main
    // controller that calibration mode went on or off; this is what leaves the exit to main once
    // the tank controller is gone.
    TankWindowOptions options{"E123456", {}, [] { return 1700000000; }, {},
                               [this](bool on) { main->OnTankCalibrationMode(on); }};
    tank = std::make_unique<TankWindowController>(*backend, tankView, std::move(options));
    tank->Start();
    // The portion is entered before OnBegin, which reads it from the view.
    tankView.texts[kIdTankPortion] = "30";
    tank->OnBegin();
    // Up to 30000 ms for the session to start, then 5000 ms more so the simulated sensor has taken
    // the mode.
    ASSERT_TRUE(h.loop.RunUntil([&] { return tank->Phase() == TankPhase::Running; }, 30000));
    h.loop.RunFor(5000);
    ASSERT_TRUE(SensorInCalibrationMode());
  }
  void CloseTankWindow() {
    // OnClose runs while the controller still exists, so its report of the mode ending reaches
    // main before the reset.
    tank->OnClose();
    tank.reset();
  }
  // Reads the mode from the simulated tracker's own sensor, not from anything the application
  // holds.
  bool SensorInCalibrationMode() const { return h.tracker->Sensor().CalibrationMode(); }
  // The exit is over, one way or the other.
  bool RunUntilExitSettled() {
    // Settled means both that the exit machine has stopped and that the sensor is back in Ready,
    // within 120000 ms.
    return h.loop.RunUntil([&] { return !main->Exit().Running() && h.sensor->State() == CSensor::Ready; }, 120000);
  }

  testing::SensorHarness h;
  std::unique_ptr<ISensorBackend> backend;
  MainNoticeForwarder forwarder;
  EventHandle window = 0;
  QuietView mainView;
  SilentTankView tankView;
  std::unique_ptr<MainWindowController> main;
  std::unique_ptr<TankWindowController> tank;
};

TEST_F(CalibrationExitTest, ClosingTheTankWindowEndsTheModeAndReadsTheFlagBack) {
  Start();
  OpenTankWindow();
  // Closed in the middle of a level read, as a click can come at any time.
  ASSERT_TRUE(h.loop.RunUntil([&] { return h.sensor->State() == CSensor::SendSensorCommand; }, 10000));
  CloseTankWindow();
  // The status line shows the exit at once, before it has run.
  EXPECT_EQ(mainView.texts[kIdPortReason], "Выключение режима тарировки датчика...");
  ASSERT_TRUE(RunUntilExitSettled());
  EXPECT_FALSE(SensorInCalibrationMode());
  EXPECT_EQ(CalibrationFlagOf(h.sensor->Data()), CalibrationFlag::Off);
  EXPECT_EQ(main->Exit().CurrentStage(), CalibrationExit::Stage::None);
  // Success shows no message box and leaves no mention of the mode in the status line.
  EXPECT_TRUE(mainView.informed.empty());
  EXPECT_EQ(mainView.texts[kIdPortReason].find("тарировки"), std::string::npos) << mainView.texts[kIdPortReason];
}

TEST_F(CalibrationExitTest, DisconnectingWithTheWindowOpenEndsTheModeFirst) {
  Start();
  OpenTankWindow();
  main->OnDisconnect();
  // Disconnect does not go straight to Idle; the exit runs before the link is closed.
  EXPECT_NE(h.sensor->State(), CSensor::Idle);
  ASSERT_TRUE(h.loop.RunUntil([&] { return h.sensor->State() == CSensor::Idle; }, 120000));
  EXPECT_FALSE(SensorInCalibrationMode());
  EXPECT_EQ(CalibrationFlagOf(h.sensor->Data()), CalibrationFlag::Off);
}

TEST_F(CalibrationExitTest, ClosedWhileTheLinkIsLostTheModeEndsWhenItIsBack) {
  Start();
  OpenTankWindow();
  h.tracker->DropLink();
  // Any state ordered before ReadSettings counts as the link being down.
  ASSERT_TRUE(h.loop.RunUntil([&] { return h.sensor->State() < CSensor::ReadSettings; }, 10000));
  CloseTankWindow();
  // Closed with no link, the exit waits as Pending and runs only once the sensor is Ready again.
  EXPECT_EQ(main->Exit().CurrentStage(), CalibrationExit::Stage::Pending);
  ASSERT_TRUE(h.RunUntilState(CSensor::Ready));
  ASSERT_TRUE(RunUntilExitSettled());
  EXPECT_FALSE(SensorInCalibrationMode());
  EXPECT_EQ(CalibrationFlagOf(h.sensor->Data()), CalibrationFlag::Off);
}

TEST_F(CalibrationExitTest, ARefusedExitIsSaidAndStaysInTheMainWindowUntilDone) {
  // Set before Start so the simulated sensor refuses writes from the beginning.
  h.options.faults.sensorRefusesWrites = true;
  Start();
  OpenTankWindow();
  CloseTankWindow();
  ASSERT_TRUE(RunUntilExitSettled());
  // The refused exit leaves the mode on, ends in Failed and says so once, naming the flag value.
  EXPECT_TRUE(SensorInCalibrationMode());
  EXPECT_EQ(main->Exit().CurrentStage(), CalibrationExit::Stage::Failed);
  ASSERT_EQ(mainView.informed.size(), 1u);
  EXPECT_NE(mainView.informed[0].find("TT = 1"), std::string::npos) << mainView.informed[0];
  // 20 seconds later the status line still starts with the failure text, so later notices do not
  // overwrite it.
  h.loop.RunFor(20000);
  EXPECT_EQ(mainView.texts[kIdPortReason].rfind("Режим тарировки не выключен: ", 0), 0u) << mainView.texts[kIdPortReason];
}

}  // namespace
}  // namespace zentrel
