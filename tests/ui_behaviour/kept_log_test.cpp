// A kept log opens like any saved one, and a broken-off download is reported with the last
// complete log still offered for saving.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/text_codec.h"
#include "sensor_control/kept_logs.h"
#include "sensor_control/settings.h"
#include "sensor_data/sensor_log.h"
#include "tests/foundation/temp_dir.h"
#include "tests/support/fake_sensor_backend.h"
#include "tests/support/log_samples.h"
#include "tests/ui_behaviour/quiet_main_view.h"
#include "ui/behaviour/log_view_model.h"
#include "ui/behaviour/main_window_controller.h"
#include "ui/behaviour/notice_rules.h"

namespace zentrel {
namespace {

TEST(KeptLog, BothKeptFilesOpenWithTheirSensorAndStation) {
  zentrel::testing::TempDir dir;
  SensorParameters p;
  p.logValidity = kLogUnusable;
  const std::string raw = zentrel::testing::RawLogText(400000000, 9000, {8900, 5300});
  p.EvaluateLog(raw);
  ASSERT_EQ(p.logValidity, kLogValid);
  const KeptLogFiles kept = KeepLog(dir.Path() + "SensorLogs", p.log, raw, 42, "E123456");
  ASSERT_NE(kept.entries, "");
  ASSERT_NE(kept.raw, "");
  for (const std::string& path : {kept.entries, kept.raw}) {
    SCOPED_TRACE(path);
    LogViewData data;
    std::string error;
    ASSERT_TRUE(LoadLogFile(path, data, error)) << error;
    EXPECT_EQ(data.stationId, 42u);
    EXPECT_EQ(data.sensorId, "E123456");
    EXPECT_EQ(data.log.entries.size(), p.log.entries.size());
  }
}

TEST(KeptLog, AFolderThatCannotBeMadeKeepsNothing) {
  zentrel::testing::TempDir dir;
  SensorParameters p;
  const KeptLogFiles kept = KeepLog("/dev/null/SensorLogs", p.log, "raw", 1, "E1");
  EXPECT_EQ(kept.entries, "");
  EXPECT_EQ(kept.raw, "");
}

// Opening a saved log starts where the kept logs are as soon as there is one; before that, and
// when the folder cannot be read, in the documents folder like the save dialogs.
TEST(KeptLog, OpeningALogStartsInTheKeptFolderOnceItHoldsOne) {
  zentrel::testing::TempDir dir;
  const std::string folder = dir.Path() + "SensorLogs";
  EXPECT_EQ(OpenLogStartFolder(""), "");
  EXPECT_EQ(OpenLogStartFolder(folder), "") << "no folder yet";
  std::filesystem::create_directory(folder);
  EXPECT_EQ(OpenLogStartFolder(folder), "") << "an empty folder";
  SensorParameters p;
  p.logValidity = kLogUnusable;
  const std::string raw = zentrel::testing::RawLogText(400000000, 9000, {8900, 5300});
  p.EvaluateLog(raw);
  ASSERT_NE(KeepLog(folder, p.log, raw, 42, "E123456").entries, "");
  EXPECT_EQ(OpenLogStartFolder(folder), folder);
}

// Only what the controller tells the user matters here.
using InformView = zentrel::testing::QuietView;

TEST(KeptLog, BrokenOffDownloadIsReportedOnceAndTheLastLogStaysSavable) {
  struct Case {
    uint32_t validity;
    const char* message;
  } cases[] = {
      {kLogValid, "Загрузка лога прервана: потеряна связь с трекером.\r\nПредыдущий лог по-прежнему доступен."},
      {kLogNone, "Загрузка лога прервана: потеряна связь с трекером."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.validity);
    test::FakeSensor sensor;
    Settings settings;
    settings.sensorType = 1;
    InformView view;
    MainWindowController controller(sensor, settings, view, [] { return std::string(); });
    controller.Start();
    sensor.params.logValidity = c.validity;
    sensor.state = kStateWaitLink;
    sensor.logInterruption = "потеряна связь с трекером"_w1251;
    controller.OnNotice(kNoticeStatus);
    ASSERT_EQ(view.informed, std::vector<std::string>{c.message});
    controller.OnNotice(kNoticeStatus);
    EXPECT_EQ(view.informed.size(), 1u);
    const bool kept = c.validity == kLogValid;
    for (int item : {kActSaveLog, kActSaveRawLog, kActViewLog}) EXPECT_EQ(view.items[item].enabled, kept) << item;
  }
}

}  // namespace
}  // namespace zentrel
