// A whole session through the windows against the simulated tracker and sensor in this process,
// in virtual time: connect, values shown, parameters written, table read, log downloaded and
// saved in both forms, disconnect.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <fstream>
#include <regex>
#include <sstream>

#include "apps/zentrel-tool/demo_tracker.h"
#include "foundation/message_loop.h"
#include "foundation/text_codec.h"
#include "sensor_control/sensor.h"
#include "sensor_data/log_export.h"
#include "sensor_control/settings.h"
#include "simulator/sim_tracker.h"
#include "ui/qt/list_pages.h"
#include "ui/qt/loop_bridge.h"
#include "ui/qt/param_pages.h"
#include "ui/qt/small_dialogs.h"
#include "ui_fakes.h"

namespace zentrel::test {
namespace {

std::string ReadFile(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test gets default settings for a fuel sensor and a demo with 48 log blocks. A CSensor
// connects through the demo, and the main dialog is built over it. `machine` keeps a plain pointer
// to that sensor for state checks.
class Session : public ::testing::Test {
protected:
  void SetUp() override {
    Settings& s = AppSettings();
    s.ResetToDefaults();
    s.mode = kModeSerial;
    s.sensorId = "E123456";
    s.sensorType = kSensorFuel;
    demo.Options().sensor.logBlocks = 48;
    TRef<CSensor> sensor(new CSensor);
    sensor->SetConnectionFactory(demo.Factory());
    machine = sensor.Get();
    dlg = std::make_unique<CPradexDlg>(MakeSensorBackend(sensor), [] { return std::string("SIM"); });
    dlg->Create();
  }
  void TearDown() override { dlg.reset(); }

  // One limit for every wait in these tests, large enough for a whole connect or download in
  // virtual time.
  bool RunUntil(const std::function<bool()>& pred) { return loop.RunUntil(pred, 3'600'000); }
  // First a short wait for the sensor to leave Ready, since a command just started may not have
  // changed state yet. Without it, the wait for Ready could return at once.
  bool RunUntilReadyAgain() {
    loop.RunUntil([&] { return machine->State() != CSensor::Ready; }, 1000);
    return RunUntil([&] { return machine->State() == CSensor::Ready; });
  }
  QString Status() const { return dlg->ItemAs<QLabel>(kIdStatus)->text(); }
  // A reading may be shown in a label or in a line edit, and either is read.
  QString Text(int id) const {
    QWidget* w = dlg->Item(id);
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    return qobject_cast<QLineEdit*>(w)->text();
  }
  // Param texts are held in Windows-1251 and converted to UTF-8 here so they compare with the
  // widgets' text.
  QString ValueText(uint32_t index) const {
    return QString::fromStdString(Cp1251ToUtf8(machine->Data().Value(index)->text));
  }

  TManualClock clock;
  TMessageLoop loop{&clock};
  TMessageLoop::Scope scope{loop};
  FakePrompts prompts;
  CDemoTracker demo{false};
  CSensor* machine = nullptr;
  std::unique_ptr<CPradexDlg> dlg;
  QTemporaryDir files;
};

TEST_F(Session, ConnectWriteReadTableDownloadAndSaveTheLog) {
  // The kModeSerial setting gives UsbMode true, and the connection choice shows the "SIM" returned
  // by the lambda.
  ASSERT_TRUE(dlg->UsbMode());
  EXPECT_EQ(Text(kIdConnectionChoice), QStringLiteral("SIM"));
  dlg->ItemAs<QPushButton>(kIdConnect)->click();
  // The click starts connecting at once: the state leaves Idle before the loop runs.
  EXPECT_NE(machine->State(), CSensor::Idle);
  ASSERT_TRUE(RunUntil([&] { return machine->State() == CSensor::Ready; })) << Status().toStdString();
  loop.RunUntilIdle();

  // Connected: the readings are on show, the buttons and the pages follow.
  EXPECT_TRUE(Status().contains(QStringLiteral("Ожидание действий пользователя"))) << Status().toStdString();
  EXPECT_FALSE(Text(kIdLevel).isEmpty());
  // The level, value, sensor type and firmware shown must be the texts of indexes 1, 5, 141 and
  // 140.
  EXPECT_EQ(Text(kIdLevel), ValueText(1));
  EXPECT_EQ(Text(kIdValue), ValueText(5));
  EXPECT_EQ(Text(kIdSensorType), ValueText(141));
  EXPECT_EQ(Text(kIdFirmware), ValueText(140));
  // Once connected, the connect button is hidden and the actions menu and the fuel page's write
  // button are enabled. The smoothing field shows index 29.
  EXPECT_FALSE(dlg->Item(kIdConnect)->isVisibleTo(dlg.get()));
  EXPECT_TRUE(dlg->Item(kIdActionsMenu)->isEnabled());
  CMainParamDlg* fuel = dlg->FuelPage();
  EXPECT_TRUE(fuel->Item(1099)->isEnabled());
  EXPECT_EQ(fuel->ItemAs<QLineEdit>(1226)->text(), QString::number(machine->Data().IntValue(29)));

  // Write the work mode: smoothing 7, then the settings are read back.
  fuel->ItemAs<QLineEdit>(1226)->setText("7");
  // The write goes to the demo's sensor and the settings are then read back.
  fuel->ItemAs<QRadioButton>(1221)->setChecked(true);
  fuel->ItemAs<QPushButton>(1099)->click();
  ASSERT_TRUE(RunUntilReadyAgain());
  loop.RunUntilIdle();
  // The demo's WM equals index 26 in decimal, and its low nibble is the 7 that was typed.
  EXPECT_EQ(demo.Current()->Sensor().Value("WM"), std::to_string(machine->Data().IntValue(26)));
  EXPECT_EQ(machine->Data().IntValue(26) & 0x0F, 7);
  EXPECT_EQ(fuel->ItemAs<QLineEdit>(1226)->text(), QStringLiteral("7"));
  EXPECT_TRUE(prompts.informed.isEmpty());  // accepted: no message

  // Read the calibration table.
  CTarDlg* table = dlg->TablePage();
  EXPECT_EQ(table->List()->Cell(0, 1), QStringLiteral("нд"));
  table->ItemAs<QPushButton>(1229)->click();
  // The table button puts the sensor in SendSensorCommand at once.
  EXPECT_EQ(machine->State(), CSensor::SendSensorCommand);
  ASSERT_TRUE(RunUntilReadyAgain());
  loop.RunUntilIdle();
  EXPECT_TRUE(table->Item(1229)->isEnabled());
  // After the read, row 0 holds the texts of indexes 39 and 40 instead of "нд".
  EXPECT_NE(table->List()->Cell(0, 1), QStringLiteral("нд"));
  EXPECT_EQ(table->List()->Cell(0, 1), ValueText(39));
  EXPECT_EQ(table->List()->Cell(0, 2), ValueText(40));

  // Download a day of the log through the log-request dialog.
  ASSERT_TRUE(dlg->CanRequestLog());
  prompts.onDialog = [](QDialog& d) {
    auto& req = static_cast<CLogReqDlg&>(d);
    req.ItemAs<QLineEdit>(1250)->setText("24");
    req.accept();
    return req.result();
  };
  // Action 6 uses onDialog to ask for 24 blocks. The sensor enters ReadSensorLog, and the one
  // message reports 24 blocks and the entry count.
  dlg->OnActionsMenu(6);
  EXPECT_EQ(machine->State(), CSensor::ReadSensorLog);
  ASSERT_TRUE(RunUntil([&] { return machine->State() == CSensor::Ready; }));
  loop.RunUntilIdle();
  ASSERT_EQ(prompts.informed.size(), 1);
  EXPECT_EQ(prompts.informed[0], QStringLiteral("Файл лога успешно принят!\r\nПринято: блоков (часов) - 24, значений - %1.")
                                     .arg(machine->Data().log.entries.size()));
  // Actions 7 and 8 become enabled once a log is present.
  EXPECT_TRUE(dlg->ActionItem(7)->isEnabled());
  EXPECT_TRUE(dlg->ActionItem(8)->isEnabled());

  // Save both files where the user says.
  prompts.saveAnswer = files.filePath("measurements");
  // Action 7 saves the measurements and action 8 saves the raw tracker log, each to the path
  // prompts returns. Their proposed names are recorded in order.
  dlg->OnActionsMenu(7);
  prompts.saveAnswer = files.filePath("raw");
  dlg->OnActionsMenu(8);
  ASSERT_EQ(prompts.proposedNames.size(), 2);
  // The measurements name is 14 digits, an underscore, a number and the sensor id with .txt.
  EXPECT_TRUE(std::regex_match(prompts.proposedNames[0].toStdString(), std::regex(R"(\d{14}_\d+_E123456\.txt)")))
      << prompts.proposedNames[0].toStdString();
  EXPECT_TRUE(prompts.proposedNames[1].endsWith(QStringLiteral("_E123456_raw.txt")));
  const std::string measurements = ReadFile(files.filePath("measurements"));
  std::string first;
  FormatLogEntry(machine->Data().log, 0, first);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(measurements.substr(0, first.size()), first);
  // The file begins with entry 0 as FormatLogEntry writes it. Some line is date, time and two
  // numbers separated by "; " and ending in \r.
  EXPECT_TRUE(std::regex_search(measurements, std::regex(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d; \d+; \d+\r)")));
  // The raw file is the tracker log byte for byte.
  EXPECT_EQ(ReadFile(files.filePath("raw")), machine->Data().trackerLog);
  // A file that cannot be written is reported, not silently missing.
  prompts.saveAnswer = files.filePath("no/such/folder/raw");
  // A path inside a missing folder produces a second message instead of no file and silence.
  dlg->OnActionsMenu(8);
  ASSERT_EQ(prompts.informed.size(), 2);
  EXPECT_TRUE(prompts.informed.last().startsWith(QStringLiteral("Не удалось сохранить файл"))) << prompts.informed.last().toStdString();

  // Disconnect, confirmed.
  prompts.answers = {true};
  // One yes for the disconnect question. After that the connect button is back and the status
  // reports the end.
  dlg->ItemAs<QPushButton>(kIdDisconnect)->click();
  ASSERT_TRUE(RunUntil([&] { return machine->State() == CSensor::Idle; }));
  loop.RunUntilIdle();
  EXPECT_EQ(prompts.asked.last(), QStringLiteral("Разорвать соединение с датчиком?"));
  EXPECT_TRUE(dlg->Item(kIdConnect)->isVisibleTo(dlg.get()));
  EXPECT_TRUE(Status().contains(QStringLiteral("Соединение завершено"))) << Status().toStdString();
}

TEST_F(Session, PasswordCheckAndChangeReportTheirResults) {
  dlg->ItemAs<QPushButton>(kIdConnect)->click();
  ASSERT_TRUE(RunUntil([&] { return machine->State() == CSensor::Ready; }));
  // Action 4 checks the password and reports success in a message.
  dlg->OnActionsMenu(4);
  ASSERT_TRUE(RunUntilReadyAgain());
  loop.RunUntilIdle();
  ASSERT_EQ(prompts.informed.size(), 1);
  EXPECT_EQ(prompts.informed[0], QStringLiteral("Проверка пароля прошла успешно!"));

  // Action 5 opens the password dialog, which onDialog fills with 5555 as the new password.
  prompts.onDialog = [](QDialog& d) {
    auto& pwd = static_cast<CPwdDlg&>(d);
    pwd.ItemAs<QLineEdit>(1240)->setText("5555");
    pwd.accept();
    return pwd.result();
  };
  dlg->OnActionsMenu(5);
  ASSERT_TRUE(RunUntilReadyAgain());
  loop.RunUntilIdle();
  ASSERT_EQ(prompts.informed.size(), 2);
  EXPECT_EQ(prompts.informed[1], QStringLiteral("Пароль изменен!"));
  // The new password reaches the demo's sensor, the shown field and the settings.
  EXPECT_EQ(demo.Current()->Sensor().Password(), 5555u);
  EXPECT_EQ(Text(kIdSensorPassword), QStringLiteral("5555"));
  EXPECT_EQ(AppSettings().sensorPassword, 5555);
}

}  // namespace
}  // namespace zentrel::test

namespace zentrel::test {
namespace {

// The program's own arrangement: the message loop on the real clock inside Qt's event loop.
TEST(RealTimeSession, ConnectsThroughQtsEventLoop) {
  Settings& s = AppSettings();
  s.ResetToDefaults();
  s.mode = kModeSerial;
  s.sensorId = "E123456";
  s.sensorType = kSensorFuel;
  // Here the loop uses its default clock, not a manual one, and CLoopBridge hooks it into Qt's
  // event loop.
  TMessageLoop loop;
  TMessageLoop::Scope scope(loop);
  CLoopBridge bridge(loop);
  CDemoTracker demo(false);
  TRef<CSensor> sensor(new CSensor);
  sensor->SetPace(10);  // the real clock still drives it; the demo needs none of a tracker's polls
  sensor->SetConnectionFactory(demo.Factory());
  CPradexDlg dlg(MakeSensorBackend(sensor), [] { return std::string("SIM"); });
  dlg.Create();
  dlg.show();
  dlg.ItemAs<QPushButton>(kIdConnect)->click();
  QEventLoop qt;
  // Every 10 ms the timer checks for Ready and quits Qt's loop. The 60-second single shot only
  // ends a hang.
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &qt, [&] {
    if (sensor->State() == CSensor::Ready) qt.quit();
  });
  check.start(10);
  QTimer::singleShot(60000, &qt, &QEventLoop::quit);  // a guard against a hang only
  qt.exec();
  ASSERT_EQ(sensor->State(), CSensor::Ready) << dlg.ItemAs<QLabel>(kIdStatus)->text().toStdString();
  // A zero timer runs Qt's loop once more so the last queued notices reach the dialog before the
  // checks.
  QTimer::singleShot(0, &qt, &QEventLoop::quit);
  qt.exec();  // deliver the last notices
  EXPECT_TRUE(dlg.ItemAs<QLabel>(kIdStatus)->text().contains(QStringLiteral("Ожидание действий пользователя")));
  EXPECT_FALSE(dlg.ItemAs<QLineEdit>(kIdLevel)->text().isEmpty());
  EXPECT_TRUE(dlg.Item(kIdActionsMenu)->isEnabled());
}

}  // namespace
}  // namespace zentrel::test
