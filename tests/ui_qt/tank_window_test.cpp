// The tank calibration window as the technician meets it: opened from the actions menu against
// the simulated tank in virtual time, Space and Enter whatever button has the focus, the capture
// cue; and the calibration-table page's export.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "apps/zentrel-tool/demo_tracker.h"
#include "foundation/message_loop.h"
#include "sensor_control/sensor.h"
#include "sensor_control/settings.h"
#include "ui/qt/dialog_template.h"
#include "ui/qt/list_pages.h"
#include "ui/qt/tank_window.h"
#include "ui_fakes.h"

namespace zentrel::test {
namespace {

// Each test starts from default settings with only serial mode, sensor id E123456 and a fuel
// sensor set, and a simulated tank of volume 600 and fill 60. It then connects through the dialog
// and runs the loop until the sensor reports Ready.
class TankWindowSession : public ::testing::Test {
protected:
  void SetUp() override {
    // Settings are reset first so no value left behind by an earlier test reaches this one.
    Settings& s = AppSettings();
    s.ResetToDefaults();
    s.mode = kModeSerial;
    s.sensorId = "E123456";
    s.sensorType = kSensorFuel;
    // The tank options live on the demo tracker, and they are set before the sensor is given the
    // tracker's connection factory.
    SimTankOptions& tank = demo.Options().sensor.tank;
    tank.enabled = true;
    tank.volume = 600;
    tank.fill = 60;
    TRef<CSensor> sensor(new CSensor);
    sensor->SetConnectionFactory(demo.Factory());
    // A plain pointer kept only to poll State(); the sensor itself goes to the dialog's backend on
    // the next line.
    machine = sensor.Get();
    dlg = std::make_unique<CPradexDlg>(MakeSensorBackend(sensor), [] { return std::string("SIM"); });
    dlg->Create();
    dlg->ItemAs<QPushButton>(kIdConnect)->click();
    // A fatal assertion inside SetUp keeps the test body from running, so no test starts against a
    // sensor that never became Ready.
    ASSERT_TRUE(loop.RunUntil([&] { return machine->State() == CSensor::Ready; }, 3'600'000));
    // This drains whatever was queued around the Ready transition, so each test starts from a
    // settled window.
    loop.RunUntilIdle();
  }
  // The dialog is destroyed while the loop, the prompts and the demo tracker still exist.
  void TearDown() override { dlg.reset(); }

  // Returns 0 while the window has no session, so RunUntil predicates can poll it before Begin has
  // created one.
  size_t Points() const {
    const auto* session = dlg->TankWindow()->Controller().Session();
    return session ? session->Points().size() : 0;
  }
  // A key press as the focused control receives it.
  void Press(QWidget* focus, int key) {
    focus->setFocus();
    // Only Space carries text (" "); a control that reads the event's text sees a typed space,
    // while Return arrives with empty text.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    // sendEvent delivers synchronously, so callers check the point count right after Press
    // returns.
    QApplication::sendEvent(focus, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    QApplication::sendEvent(focus, &release);
  }

  // Declaration order matters: the loop takes the clock's address, and the scope takes the loop,
  // so each must be built after what it uses.
  TManualClock clock;
  TMessageLoop loop{&clock};
  TMessageLoop::Scope scope{loop};
  FakePrompts prompts;
  CDemoTracker demo{false};
  CSensor* machine = nullptr;
  std::unique_ptr<CPradexDlg> dlg;
};

TEST_F(TankWindowSession, OpenedFromTheMenuItCapturesWithACueAndSpaceBeatsTheFocusedButton) {
  QAction* item = nullptr;
  for (QAction* a : dlg->ActionsMenu()->actions()) {
    // The item is found by its visible text and the loop keeps the last match; if that text
    // changes, the assertion below fails.
    if (a->text() == QStringLiteral("Тарировка бака...")) item = a;
  }
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->isEnabled());
  item->trigger();
  CTankWindow* window = dlg->TankWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Тарировка бака"));
  window->ItemAs<QLineEdit>(kIdTankPortion)->setText(QStringLiteral("30"));
  window->ItemAs<QPushButton>(kIdTankBegin)->click();
  // Begin yields the first point only after loop time has passed, so the test waits until the
  // count reaches 1.
  ASSERT_TRUE(loop.RunUntil([&] { return Points() == 1; }, 120000));
  EXPECT_TRUE(window->CueShown());
  EXPECT_EQ(window->Points()->count(), 1);

  // Enter on a focused button presses nothing; Space on it takes a point instead of its click.
  auto* remove = window->ItemAs<QPushButton>(kIdTankDelete);
  // Return on the focused delete button must leave the single point in place: the count stays 1.
  Press(remove, Qt::Key_Return);
  EXPECT_EQ(Points(), 1u);
  // Space takes a point even though the delete button has focus: the count goes from 1 to 2.
  Press(remove, Qt::Key_Space);
  EXPECT_EQ(Points(), 2u);
  // Row 1 is the second point, the one taken by Space.
  EXPECT_TRUE(window->Points()->item(1)->text().endsWith(QStringLiteral("(вручную)")));
  // In the litres edit Space is typed.
  auto* litres = window->ItemAs<QLineEdit>(kIdTankPointLitres);
  // Selecting the second row is what enables the litres edit checked next.
  window->Points()->setCurrentRow(1);
  ASSERT_TRUE(litres->isEnabled());
  // Space typed into the edit must not take a point, so the count stays 2.
  Press(litres, Qt::Key_Space);
  EXPECT_EQ(Points(), 2u);
}

// Returns the first action with exactly this text, or nullptr when there is none.
QAction* ActionTitled(QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions())
    if (a->text() == text) return a;
  return nullptr;
}

TEST_F(TankWindowSession, ASessionMadeThenIsReopenedAfterDisconnectingWithoutTheSensor) {
  ActionTitled(dlg->ActionsMenu(), QStringLiteral("Тарировка бака..."))->trigger();
  CTankWindow* live = dlg->TankWindow();
  ASSERT_NE(live, nullptr);
  live->ItemAs<QLineEdit>(kIdTankPortion)->setText(QStringLiteral("30"));
  live->ItemAs<QPushButton>(kIdTankBegin)->click();
  ASSERT_TRUE(loop.RunUntil([&] { return Points() == 1; }, 120000));
  // Space on the capture button adds the second, manual point.
  Press(live->ItemAs<QPushButton>(kIdTankCapture), Qt::Key_Space);
  ASSERT_EQ(Points(), 2u);
  // The session's path is read before the window closes, because it is needed again after the
  // disconnect.
  const QString path = QFile::decodeName(live->Controller().SessionPath().c_str());
  live->close();
  // Queues a yes for the prompt raised while disconnecting.
  prompts.answers = {true};
  dlg->ItemAs<QPushButton>(kIdDisconnect)->click();
  ASSERT_TRUE(loop.RunUntil([&] { return machine->State() == CSensor::Idle; }, 60000));
  loop.RunUntilIdle();

  // The actions menu is gone with the sensor; its item answers to Ctrl+T all the same.
  QAction* item = ActionTitled(dlg->ActionsMenu(), QStringLiteral("Открыть тарировку..."));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
  ASSERT_TRUE(item->isEnabled());
  // The open-file prompt will answer with the session saved above.
  prompts.openAnswer = path;
  item->trigger();
  ASSERT_FALSE(prompts.openFolders.isEmpty());
  // The open prompt must start in the folder that holds the session just made.
  EXPECT_EQ(QDir(prompts.openFolders.back()).absolutePath(), QFileInfo(path).absolutePath());
  // A stored session opens in a window of its own, reached through StoredTankWindow rather than
  // TankWindow.
  CTankWindow* stored = dlg->StoredTankWindow();
  ASSERT_NE(stored, nullptr);
  EXPECT_TRUE(stored->isVisible());
  EXPECT_EQ(stored->windowTitle(), QStringLiteral("Тарировка бака"));
  EXPECT_EQ(stored->ItemAs<QLabel>(kIdTankStatus)->text(), QStringLiteral("Сохранённая тарировка: просмотр без датчика"));
  EXPECT_EQ(stored->Points()->count(), 2);
  EXPECT_GT(stored->Checks()->count(), 0);  // the manual point did not rise
  // Every editing button is off without a sensor, while export stays on.
  for (int id : {kIdTankBegin, kIdTankResume, kIdTankCapture, kIdTankDelete, kIdTankRedo})
    EXPECT_FALSE(stored->Item(id)->isEnabled()) << id;
  EXPECT_TRUE(stored->Item(kIdTankExport)->isEnabled());
  // Space on the stored window takes no point: the session still holds 2.
  Press(stored->Points(), Qt::Key_Space);
  EXPECT_EQ(stored->Controller().Session()->Points().size(), 2u);

  // A file that is no session: a message, no window.
  stored->close();
  // Flushing deferred deletes finishes the closed window's teardown now, so the next assertion
  // sees no stored window.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(dlg->StoredTankWindow(), nullptr);
  // The file gets a few bytes that are no session, which opening must reject.
  QTemporaryDir dir;
  prompts.openAnswer = dir.filePath(QStringLiteral("picture.json"));
  QFile bad(prompts.openAnswer);
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("\x89PNG\r\n");
  bad.close();
  // Cleared so that the single message counted below comes from this open alone.
  prompts.informed.clear();
  item->trigger();
  EXPECT_EQ(dlg->StoredTankWindow(), nullptr);
  ASSERT_EQ(prompts.informed.size(), 1);
  EXPECT_TRUE(prompts.informed[0].startsWith(QStringLiteral("Тарировку не удалось открыть: "))) << prompts.informed[0].toStdString();
}

TEST_F(TankWindowSession, TheCertificateButtonAsksTheFieldsWritesThePageAndOpensItWhenAsked) {
  ActionTitled(dlg->ActionsMenu(), QStringLiteral("Тарировка бака..."))->trigger();
  CTankWindow* window = dlg->TankWindow();
  ASSERT_NE(window, nullptr);
  auto* button = window->ItemAs<QPushButton>(kIdTankCertificate);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), QStringLiteral("Акт тарировки..."));
  EXPECT_TRUE(button->isVisible());
  // The button stays visible but disabled until the session has points; it is enabled again after
  // two.
  EXPECT_FALSE(button->isEnabled());  // no points yet
  window->ItemAs<QLineEdit>(kIdTankPortion)->setText(QStringLiteral("30"));
  window->ItemAs<QPushButton>(kIdTankBegin)->click();
  ASSERT_TRUE(loop.RunUntil([&] { return Points() == 1; }, 120000));
  Press(window->ItemAs<QPushButton>(kIdTankCapture), Qt::Key_Space);
  ASSERT_EQ(Points(), 2u);
  ASSERT_TRUE(button->isEnabled());

  std::vector<std::string> opened;
  // The opener is replaced so that nothing outside the test is launched; it records the path and
  // reports success.
  window->Controller().SetDocumentOpener([&](const std::string& path) {
    opened.push_back(path);
    return true;
  });
  // The fields dialog is filled with a vehicle and a technician, then accepted.
  prompts.onDialog = [](QDialog& dialog) {
    auto& fields = dynamic_cast<CTemplateDialog&>(dialog);
    fields.ItemAs<QLineEdit>(kIdCertVehicle)->setText(QStringLiteral("А123ВС 77"));
    fields.ItemAs<QLineEdit>(kIdCertTechnician)->setText(QStringLiteral("Петров"));
    dialog.accept();
    return static_cast<int>(QDialog::Accepted);
  };
  QTemporaryDir dir;
  prompts.saveAnswer = dir.filePath(QStringLiteral("акт.html"));
  // Accepts the offer to open the page once it is saved.
  prompts.takeOffer = true;
  button->click();
  ASSERT_EQ(prompts.dialogsRun, QStringList{QStringLiteral("Акт тарировки")});
  ASSERT_FALSE(prompts.proposedNames.isEmpty());
  // The proposed name carries the vehicle with its space turned into a hyphen: "А123ВС 77" gives
  // "akt-А123ВС-77-".
  EXPECT_TRUE(prompts.proposedNames.back().startsWith(QStringLiteral("akt-А123ВС-77-"))) << prompts.proposedNames.back().toStdString();
  EXPECT_EQ(prompts.saveFilters.back(), QStringLiteral("Страница HTML (*.html)"));
  EXPECT_EQ(prompts.offers, QStringList{QStringLiteral("Открыть в браузере")});
  EXPECT_EQ(prompts.done.size(), 1);  // the information icon, not a warning
  // The opener receives exactly the saved path, in the local 8-bit encoding QFile::encodeName
  // gives.
  EXPECT_EQ(opened, std::vector<std::string>{QFile::encodeName(prompts.saveAnswer).toStdString()});
  QFile page(prompts.saveAnswer);
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(page.readAll());
  EXPECT_TRUE(html.contains(QStringLiteral("А123ВС 77")));
  EXPECT_TRUE(html.contains(QStringLiteral("Петров")));
  // The sensor id comes from SetUp, not from the fields dialog.
  EXPECT_TRUE(html.contains(QStringLiteral("E123456")));
}

TEST_F(TankWindowSession, TheTablePageExportsTheSensorsOwnTable) {
  CTarDlg* page = dlg->TablePage();
  auto* exportButton = page->ItemAs<QPushButton>(kIdExportTable);
  ASSERT_NE(exportButton, nullptr);
  EXPECT_EQ(exportButton->text(), QStringLiteral("Экспорт таблицы..."));
  // Export is disabled until a table has been read from the sensor.
  EXPECT_FALSE(exportButton->isEnabled());  // nothing read yet
  page->OnReadTable();
  // The first wait only lets the read leave Ready, and its result is not checked; the second waits
  // for the read to finish.
  loop.RunUntil([&] { return machine->State() != CSensor::Ready; }, 1000);
  ASSERT_TRUE(loop.RunUntil([&] { return machine->State() == CSensor::Ready; }, 3'600'000));
  loop.RunUntilIdle();
  ASSERT_TRUE(exportButton->isEnabled());
  QTemporaryDir dir;
  prompts.saveAnswer = dir.filePath(QStringLiteral("table.txt"));
  // The filter index, not the ".txt" answer, chooses the format; the proposed name below still
  // ends in ".csv".
  prompts.chosenFilter = 4;  // Traccar
  exportButton->click();
  ASSERT_FALSE(prompts.proposedNames.isEmpty());
  // The proposed name is built from the sensor id: table-E123456.csv.
  EXPECT_EQ(prompts.proposedNames.back(), QStringLiteral("table-E123456.csv"));
  EXPECT_TRUE(prompts.saveFilters.back().contains(QStringLiteral("Traccar")));
  ASSERT_FALSE(prompts.informed.isEmpty());
  EXPECT_TRUE(prompts.informed.back().startsWith(QStringLiteral("Таблица сохранена: "))) << prompts.informed.back().toStdString();
  // The path is passed as UTF-8 bytes from toStdString.
  std::ifstream in(prompts.saveAnswer.toStdString());
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("adc1"), std::string::npos) << text.str();
}

}  // namespace
}  // namespace zentrel::test
