// zentrel-screenshots DIR: renders the windows of ZentrelTool into PNG files, driving a session
// against the simulated tracker in virtual time. Used by scripts/screenshots (offscreen platform).
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <functional>
#include <memory>

#include "apps/zentrel-tool/demo_tracker.h"
#include "foundation/message_loop.h"
#include "sensor_control/sensor.h"
#include "sensor_control/settings.h"
#include "ui/qt/fuel_panel.h"
#include "simulator/sim_tracker.h"
#include "ui/qt/list_pages.h"
#include "ui/qt/log_window.h"
#include "ui/qt/app.h"
#include "ui/qt/history_window.h"
#include "ui/qt/main_dialog.h"
#include "ui/qt/small_dialogs.h"
#include "ui/qt/prompts.h"
#include "ui/qt/tank_window.h"

using namespace zentrel;

namespace {

class CShots {
public:
  explicit CShots(QString dir) : dir_(std::move(dir)) {}

  bool Save(QWidget& w, const char* name) {
    QApplication::processEvents();
    QString path = QDir(dir_).filePath(QString::fromUtf8(name) + ".png");
    bool ok = w.grab().save(path);
    std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "wrote" : "could not write", path.toUtf8().constData());
    failures_ += ok ? 0 : 1;
    return ok;
  }
  int Failures() const { return failures_; }

private:
  QString dir_;
  int failures_ = 0;
};

// One main window over a simulated sensor of the given ID, in virtual time.
struct CSessionWindow {
  explicit CSessionWindow(const char* sensorId) {
    Settings& s = AppSettings();
    s.ResetToDefaults();
    s.mode = kModeSerial;
    s.sensorId = sensorId;
    s.sensorType = SensorTypeFromId(sensorId);
    s.sensorPassword = 0;
    TRef<CSensor> sensor(new CSensor);
    sensor->SetConnectionFactory(demo.Factory());
    machine = sensor.Get();
    dlg = std::make_unique<CPradexDlg>(MakeSensorBackend(sensor), [] { return CDemoTracker::PortName(); });
    dlg->Create();
    dlg->show();
  }
  ~CSessionWindow() { dlg.reset(); }

  bool RunUntilState(int32_t state) {
    bool ok = loop.RunUntil([&] { return machine->State() == state; }, 3'600'000);
    loop.RunUntilIdle();
    return ok;
  }
  bool RunUntilReadyAgain() {
    loop.RunUntil([&] { return machine->State() != CSensor::Ready; }, 1000);
    return RunUntilState(CSensor::Ready);
  }
  // Presses Connect and runs until the sensor is ready; says failure on stderr when it is not.
  void ConnectUntilReady(const char* failure) {
    dlg->ItemAs<QPushButton>(kIdConnect)->click();
    if (!RunUntilState(CSensor::Ready)) std::fprintf(stderr, "%s", failure);
  }
  void ToggleCommandMode() {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::sendEvent(dlg.get(), &press);
  }

  TManualClock clock;
  TMessageLoop loop{&clock};
  TMessageLoop::Scope scope{loop};
  CDemoTracker demo{false};
  CSensor* machine = nullptr;
  std::unique_ptr<CPradexDlg> dlg;
};

// The main window through a session (idle, ready, table, command entry) and the small dialogs.
void ShootSessionAndDialogs(CShots& shots) {
  CSessionWindow w("E123456");
  shots.Save(*w.dlg, "01_main_idle");
  w.ConnectUntilReady("the simulated sensor did not get ready\n");
  shots.Save(*w.dlg, "02_ready_fuel_parameters");
  w.dlg->TablePage()->OnReadTable();
  w.RunUntilReadyAgain();
  w.dlg->Tab()->SelectPage(kPageTable);
  shots.Save(*w.dlg, "03_ready_calibration_table");
  w.ToggleCommandMode();
  w.dlg->Tab()->SelectPage(kPageAll);
  shots.Save(*w.dlg, "04_command_entry_all_parameters");
  w.dlg->resize(w.dlg->width() * 3 / 2, w.dlg->height() * 3 / 2);
  shots.Save(*w.dlg, "05_command_entry_enlarged");

  CPwdDlg pwd(w.dlg->Sensor(), w.dlg.get());
  pwd.ItemAs<QLineEdit>(1239)->setText("1234");
  pwd.ItemAs<QLineEdit>(1240)->setText("4321");
  pwd.show();
  shots.Save(pwd, "07_password_dialog");
  CLogReqDlg logReq(w.dlg->Sensor(), w.dlg.get());
  logReq.show();
  shots.Save(logReq, "08_log_request_dialog");
  CSetupDlg command(w.dlg->Sensor(), w.dlg.get());
  command.ItemAs<QLineEdit>(1212)->setText("GA");
  command.show();
  shots.Save(command, "09_command_dialog");
}

// Thirty days of the log (720 hourly blocks) in the log window, in litres through the
// sensor's table read first; then the first refuel clicked in the events list.
void ShootThirtyDayLog(CShots& shots) {
  CSessionWindow w("E123456");
  w.demo.Options().sensor.logBlocks = 720;
  w.ConnectUntilReady("the simulated sensor did not get ready\n");
  w.dlg->TablePage()->OnReadTable();
  w.RunUntilReadyAgain();
  w.dlg->Sensor()->StartLogRead(720);
  w.RunUntilReadyAgain();
  if (w.machine->Data().logValidity != kLogValid) std::fprintf(stderr, "the 30-day log was not accepted\n");
  CLogWindow* log = w.dlg->OnViewLog();
  if (!log) {
    std::fprintf(stderr, "no log window for the 30-day log\n");
    return;
  }
  log->resize(1200, 820);
  shots.Save(*log, "10_log_window_30_days");
  if (log->FuelView().EventCount() == 0) std::fprintf(stderr, "no refuel in the 30-day log\n");
  log->FuelPanel()->Events()->selectRow(0);
  shots.Save(*log, "16_log_window_fuel_event");
}

// The smallest the window can be made: every text still inside its frame; then Qt's own save
// dialog, in Russian like the rest of the program.
void ShootMinimumSizeAndSaveDialog(CShots& shots, const QString& dataPath) {
  CSessionWindow w("E123456");
  w.ConnectUntilReady("the simulated sensor did not get ready\n");
  w.dlg->resize(w.dlg->minimumSize());
  shots.Save(*w.dlg, "11_minimum_size_fuel_parameters");
  w.dlg->TablePage()->OnReadTable();
  w.RunUntilReadyAgain();
  w.dlg->Tab()->SelectPage(kPageTable);
  shots.Save(*w.dlg, "12_minimum_size_calibration_table");

  std::unique_ptr<QFileDialog> save = MakeSaveFileDialog(w.dlg.get(), dataPath, QStringLiteral("E123456_log.txt"),
                                                         QStringList{QString::fromUtf8(kTextFileFilter)});
  save->setOption(QFileDialog::DontUseNativeDialog);
  save->show();
  shots.Save(*save, "13_save_dialog");
}

// A tank calibration in the demo: six portions of 30 l into the simulated 600-l tank, each
// captured by itself; then the seventh settling.
void ShootTankCalibration(CShots& shots) {
  CSessionWindow w("E123456");
  SimTankOptions& tank = w.demo.Options().sensor.tank;
  tank.enabled = true;
  tank.volume = 600;
  tank.fill = 60;
  w.dlg->SetDemoPour([&w](double litres) { w.demo.Pour(litres); });
  w.ConnectUntilReady("the simulated sensor did not get ready\n");
  CTankWindow* window = w.dlg->OnTankCalibration();
  window->ItemAs<QLineEdit>(kIdTankPortion)->setText(QStringLiteral("30"));
  window->ItemAs<QLineEdit>(kIdTankStart)->setText(QStringLiteral("60"));
  window->ItemAs<QLineEdit>(kIdTankVolume)->setText(QStringLiteral("600"));
  window->ItemAs<QPushButton>(kIdTankBegin)->click();
  auto points = [window] { return window->Controller().Session() ? window->Controller().Session()->Points().size() : 0; };
  for (size_t portion = 1; portion <= 6; ++portion) {
    if (!w.loop.RunUntil([&] { return points() >= portion; }, 120000)) std::fprintf(stderr, "portion %zu was not captured\n", portion);
    w.loop.RunFor(portion == 6 ? 1000 : 6000);
    if (portion < 6) window->ItemAs<QPushButton>(kIdTankDemoPour)->click();
  }
  shots.Save(*window, "14_tank_calibration_point");
  w.loop.RunFor(5000);
  window->ItemAs<QPushButton>(kIdTankDemoPour)->click();
  w.loop.RunFor(7000);
  // The capture cue lasts a real second and a half; the picture is of the wait, not the cue.
  QThread::msleep(1600);
  QApplication::processEvents();
  shots.Save(*window, "15_tank_calibration_settling");
}

void ShootTiltSensor(CShots& shots) {
  CSessionWindow w("EU654321");
  w.ConnectUntilReady("the simulated tilt sensor did not get ready\n");
  shots.Save(*w.dlg, "06_ready_tilt_parameters");
}

// The settings history: the smoothing changed since the first snapshot, which is compared
// with the sensor now.
void ShootSettingsHistory(CShots& shots) {
  CSessionWindow w("E123456");
  w.ConnectUntilReady("the simulated sensor did not get ready\n");
  if (CSimTracker* tracker = w.demo.Current()) tracker->Sensor().Execute("SW,WM:1:5");  // changed by someone else
  w.dlg->Sensor()->SendParameterCommand(CmdGetAll, false);
  w.RunUntilReadyAgain();
  CHistoryWindow history(w.dlg->Sensor(), w.dlg.get());
  history.Start(false);
  history.resize(history.width() * 5 / 4, history.height() * 5 / 4);
  history.show();
  history.SnapshotList()->selectRow(1);
  history.Controller().OnSelectionChanged({1});  // as a click on the row gives it
  shots.Save(history, "30_settings_history");
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: zentrel-screenshots DIR\n");
    return 2;
  }
  QString dir = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(dir)) {
    std::fprintf(stderr, "zentrel-screenshots: cannot create %s\n", argv[1]);
    return 1;
  }
  QTemporaryDir data;
  CPradexApp pradex;
  CPradexApp::InitServices(data.path().toStdString());
  CShots shots(dir);
  ShootSessionAndDialogs(shots);
  ShootThirtyDayLog(shots);
  ShootMinimumSizeAndSaveDialog(shots, data.path());
  ShootTankCalibration(shots);
  ShootTiltSensor(shots);
  ShootSettingsHistory(shots);
  return shots.Failures() == 0 ? 0 : 1;
}
