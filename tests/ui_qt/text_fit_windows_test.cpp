// Texts of the log, tank calibration and settings-history windows at their smallest size and
// as large as a 1024x768 screen lets them be: every label, button, entry, list row, column
// header and chart label whole, with what each window shows in use (a log with refuels in
// litres, a calibration with a finding, two snapshots compared).
#include <gtest/gtest.h>

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

#include "apps/zentrel-tool/demo_tracker.h"
#include "foundation/message_loop.h"
#include "sensor_control/sensor.h"
#include "sensor_control/settings.h"
#include "simulator/sim_tracker.h"
#include "ui/qt/history_window.h"
#include "ui/qt/log_window.h"
#include "ui/qt/tank_window.h"
#include "text_faults.h"
#include "ui_fakes.h"
#include "tests/ui_behaviour/refuel_drain_log.h"

namespace zentrel::test {
namespace {

// A window maximised on a 1024x768 screen under a title bar, and the least a window may be.
const QSize kScreenClient(1024, 738);

// The sizes a window is checked at: the smallest it can be dragged to and the 1024x768 screen.
std::vector<QSize> CheckedSizes(QWidget& window) {
  window.resize(1, 1);
  QApplication::processEvents();
  return {window.size(), kScreenClient};
}

void ExpectWholeTexts(QWidget& window, const char* name) {
  for (const QSize size : CheckedSizes(window)) {
    window.resize(size);
    QApplication::processEvents();
    SCOPED_TRACE(QStringLiteral("%1 at %2x%3").arg(QString::fromUtf8(name)).arg(window.width()).arg(window.height()).toStdString());
    const QStringList faults = CutTexts(&window);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
  }
}

// ---- the log window -------------------------------------------------------------------------

// Two days of two-minute levels with a refuel and a drain, in litres through the sensor's table.
LogViewData RefuelLog() {
  LogViewData d = zentrel::testing::RefuelDrainLog(700, tank::CalibrationTable{{0, 0}, {4000, 400}});
  d.raw = "raw\r";
  return d;
}

// The chart keeps room for the line at every size: a plot lower than this shows no shape.
constexpr qreal kUsablePlotHeight = 150;

TEST(WindowTextFit, LogWindowShowsEveryTextWholeAndAUsableChart) {
  FakePrompts prompts;
  CLogWindow window(RefuelLog());
  window.show();
  QApplication::processEvents();
  ASSERT_GT(window.FuelView().EventCount(), 0u);
  ExpectWholeTexts(window, "log window");
  for (const QSize size : CheckedSizes(window)) {
    window.resize(size);
    QApplication::processEvents();
    EXPECT_GE(window.Chart()->plotArea().height(), kUsablePlotHeight) << window.width() << "x" << window.height();
  }
}

// ---- windows over the simulated sensor --------------------------------------------------------

class SimulatedSensorWindows : public ::testing::Test {
protected:
  void SetUp() override {
    Settings& s = AppSettings();
    s.ResetToDefaults();
    s.mode = kModeSerial;
    s.sensorId = "E123456";
    s.sensorType = kSensorFuel;
    SimTankOptions& tank = demo.Options().sensor.tank;
    tank.enabled = true;
    tank.volume = 600;
    tank.fill = 60;
    TRef<CSensor> sensor(new CSensor);
    sensor->SetConnectionFactory(demo.Factory());
    machine = sensor.Get();
    dlg = std::make_unique<CPradexDlg>(MakeSensorBackend(sensor), [] { return std::string("SIM"); });
    dlg->Create();
    dlg->SetDemoPour([this](double litres) { demo.Pour(litres); });
    dlg->ItemAs<QPushButton>(kIdConnect)->click();
    ASSERT_TRUE(RunUntilReady());
  }
  void TearDown() override { dlg.reset(); }

  bool RunUntilReady() {
    const bool ready = loop.RunUntil([&] { return machine->State() == CSensor::Ready; }, 3'600'000);
    loop.RunUntilIdle();
    return ready;
  }

  TManualClock clock;
  TMessageLoop loop{&clock};
  TMessageLoop::Scope scope{loop};
  FakePrompts prompts;
  CDemoTracker demo{false};
  CSensor* machine = nullptr;
  std::unique_ptr<CPradexDlg> dlg;
};

// A portion poured and captured, then one captured without a pour: the checks find it, in the
// longest sentence they have.
TEST_F(SimulatedSensorWindows, TankWindowShowsEveryTextAndEveryCheckWhole) {
  CTankWindow* window = dlg->OnTankCalibration();
  ASSERT_NE(window, nullptr);
  window->show();
  window->ItemAs<QLineEdit>(kIdTankPortion)->setText(QStringLiteral("30"));
  window->ItemAs<QLineEdit>(kIdTankStart)->setText(QStringLiteral("60"));
  window->ItemAs<QLineEdit>(kIdTankVolume)->setText(QStringLiteral("600"));
  window->ItemAs<QPushButton>(kIdTankBegin)->click();
  const auto points = [window] {
    return window->Controller().Session() ? window->Controller().Session()->Points().size() : 0;
  };
  for (size_t portion = 1; portion <= 3; ++portion) {
    ASSERT_TRUE(loop.RunUntil([&] { return points() >= portion; }, 120000)) << portion;
    loop.RunFor(6000);
    window->ItemAs<QPushButton>(kIdTankDemoPour)->click();
  }
  ASSERT_TRUE(loop.RunUntil([&] { return points() >= 4; }, 120000));
  window->ItemAs<QPushButton>(kIdTankCapture)->click();
  loop.RunUntilIdle();
  // A finding longer than the list is wide: it is shown whole only on more lines than one.
  QListWidget* checks = window->Checks();
  int widest = 0;
  for (int i = 0; i < checks->count(); ++i)
    widest = std::max(widest, checks->fontMetrics().horizontalAdvance(checks->item(i)->text()));
  ASSERT_GT(widest, checks->viewport()->width());
  ExpectWholeTexts(*window, "tank window");
}

// The smoothing changed behind the program between two reads: two snapshots, the older one
// compared with the sensor, descriptions and all.
TEST_F(SimulatedSensorWindows, HistoryWindowShowsEverySnapshotTimeAndDescriptionWhole) {
  ASSERT_NE(demo.Current(), nullptr);
  demo.Current()->Sensor().Execute("SW,WM:1:5");
  dlg->Sensor()->SendParameterCommand(CmdGetAll, false);
  loop.RunUntil([&] { return machine->State() != CSensor::Ready; }, 1000);
  ASSERT_TRUE(RunUntilReady());
  CHistoryWindow history(dlg->Sensor(), dlg.get());
  ASSERT_TRUE(history.Start(false));
  history.show();
  ASSERT_GE(history.SnapshotList()->rowCount(), 2);
  history.SnapshotList()->selectRow(1);
  history.Controller().OnSelectionChanged({1});
  ASSERT_GT(history.CompareList()->rowCount(), 0);
  ExpectWholeTexts(history, "history window");
}

}  // namespace
}  // namespace zentrel::test
