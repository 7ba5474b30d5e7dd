// The GUI process under a Russian locale (Qt sets the user's locale, where printf and strtod use
// a decimal comma): the demo's readings, the log and its files keep a point.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <fstream>
#include <regex>
#include <sstream>

#include "apps/zentrel-tool/demo_tracker.h"
#include "foundation/message_loop.h"
#include "sensor_control/sensor.h"
#include "sensor_control/settings.h"
#include "sensor_data/log_csv.h"
#include "ui/qt/log_window.h"
#include "ui/qt/small_dialogs.h"
#include "ui_fakes.h"
#include "tests/support/russian_locale.h"

namespace zentrel::test {
namespace {

std::string ReadFile(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(RussianLocale, DemoReadingsAndTheLogsFilesKeepAPoint) {
  ZENTREL_UNDER_RUSSIAN_LOCALE(russian);
  Settings& s = AppSettings();
  s.ResetToDefaults();
  s.mode = kModeSerial;
  s.sensorId = "E123456";
  s.sensorType = kSensorFuel;
  // The loop runs on a manual clock, so the long limits given to RunUntil pass without real
  // waiting.
  TManualClock clock;
  TMessageLoop loop{&clock};
  TMessageLoop::Scope scope{loop};
  FakePrompts prompts;
  CDemoTracker demo{false};
  // 24 log blocks, matching the 24 entered into the request dialog below.
  demo.Options().sensor.logBlocks = 24;
  TRef<CSensor> sensor(new CSensor);
  sensor->SetConnectionFactory(demo.Factory());
  CPradexDlg dlg(MakeSensorBackend(sensor), [] { return std::string("SIM"); });
  dlg.Create();
  dlg.ItemAs<QPushButton>(kIdConnect)->click();
  auto ready = [&] { return sensor->State() == CSensor::Ready; };
  // Wait for Ready and show the status text if it never comes. RunUntilIdle then delivers the
  // remaining notices to the dialog.
  ASSERT_TRUE(loop.RunUntil(ready, 3'600'000)) << dlg.ItemAs<QLabel>(kIdStatus)->text().toStdString();
  loop.RunUntilIdle();

  // The supply voltage arrives as "VB:2:3.61" and is shown whole.
  QWidget* shown = dlg.Item(kIdVoltage);
  const auto* label = qobject_cast<QLabel*>(shown);
  const auto* edit = qobject_cast<QLineEdit*>(shown);
  ASSERT_TRUE(label || edit);
  const std::string voltage = (label ? label->text() : edit->text()).toStdString();
  // Exactly one digit, a point and two digits, so a comma fails. The parsed value above 1 checks
  // the stored reading too, not only its display.
  EXPECT_TRUE(std::regex_match(voltage, std::regex(R"([0-9]\.[0-9]{2})"))) << voltage;
  EXPECT_GT(sensor->Data().Value(11)->realValue, 1.0f) << voltage;

  // A downloaded log saved as measurements and CSV, and read back.
  prompts.onDialog = [](QDialog& d) {
    auto& req = static_cast<CLogReqDlg&>(d);
    req.ItemAs<QLineEdit>(1250)->setText("24");
    req.accept();
    return req.result();
  };
  // Menu item 6 opens the request dialog, which onDialog fills with 24 and accepts.
  dlg.OnActionsMenu(6);
  // First wait, briefly, for the sensor to leave Ready. Otherwise the wait for Ready below could
  // end before the download has started.
  loop.RunUntil([&] { return !ready(); }, 1000);
  ASSERT_TRUE(loop.RunUntil(ready, 3'600'000));
  loop.RunUntilIdle();
  ASSERT_FALSE(sensor->Data().log.entries.empty());
  LogViewData data;
  data.log = sensor->Data().log;
  data.validity = sensor->Data().logValidity;
  data.sensorId = "E123456";
  CLogWindow window(data);
  QTemporaryDir files;
  prompts.saveAnswer = files.filePath("log.csv");
  ASSERT_TRUE(window.SaveCsv());
  // The CSV file must match LogCsvText byte for byte. The entries file must load back with as many
  // entries, even under this locale.
  EXPECT_EQ(ReadFile(files.filePath("log.csv")), LogCsvText(data.log));
  prompts.saveAnswer = files.filePath("log.txt");
  ASSERT_TRUE(window.SaveEntries());
  LogViewData back;
  std::string error;
  ASSERT_TRUE(LoadLogFile(files.filePath("log.txt").toStdString(), back, error)) << error;
  EXPECT_EQ(back.log.entries.size(), data.log.entries.size());
}

}  // namespace
}  // namespace zentrel::test
