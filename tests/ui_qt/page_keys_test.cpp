// Keys typed inside the pages of the main window, sent to the focused widget as a person types
// them: Enter never presses a page button (so no key starts a write to the sensor that was not
// clicked), and Esc follows the main window's rule instead of closing the page alone. The small
// dialogs keep Enter as OK.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "ui/qt/list_pages.h"
#include "ui/qt/param_pages.h"
#include "ui/qt/app.h"
#include "ui/qt/small_dialogs.h"
#include "ui_fakes.h"

namespace zentrel::test {
namespace {

// A shown, active main window over the fake sensor in Ready, with command-entry mode on so all
// four pages can be reached.
struct KeysFixture {
  explicit KeysFixture(const char* sensorId) : f({}, kModeServer, sensorId) {
    f.sensor->state = kStateReady;
    f.dlg->OnUpdateNotify(kNoticeStatus);
    f.dlg->show();
    f.dlg->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(f.dlg.get()));
    QTest::keyClick(f.dlg.get(), Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier);
  }
  CResizableDialog* Page(int index) const { return f.dlg->Tab()->Pages()[static_cast<size_t>(index)].page; }
  // Clicks a control of a page with the mouse, as the user would.
  void Click(int page, int id) const {
    QWidget* w = Page(page)->Item(id);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
  }
  void Type(Qt::Key key) const { QTest::keyClick(QApplication::focusWidget(), key); }

  CPradexApp app;  // the key pre-translation, as in the program
  FakePrompts prompts;
  MainWindowFixture f;
};

struct PageKeyCase {
  const char* sensorId;
  int page;
  int button;    // clicked first, so it is the page button used last
  bool confirm;  // the button asks first (answered OK)
  int focus;     // the control that has the focus when the key is typed
};

const PageKeyCase kPageKeyCases[] = {
    {"E123456", kPageFuel, 1099, false, 1226},  // "Записать параметры", then Enter in "Число"
    {"E123456", kPageFuel, 1100, true, 1227},   // "Ручная калибровка"
    {"E123456", kPageFuel, 1102, true, 1228},   // "Калибровка пустого бака"
    {"E123456", kPageTable, 1229, false, 1228},  // "Прочитать таблицу", then Enter in the table
    {"E123456", kPageAll, 0, false, 1228},       // the parameter list
    {"EU654321", kPageTilt, 1249, false, 1036},  // "Записать время", then Enter in "Время выключения"
    {"EU654321", kPageTilt, 1246, true, 1245},   // "Настройка горизонта"
    {"EU654321", kPageTilt, 1248, false, 1244},  // "Записать уровни калибровки"
    {"EU654321", kPageAll, 0, false, 1228},
};

TEST(PageKeys, EnterInsideAPagePressesNoButton) {
  for (const PageKeyCase& c : kPageKeyCases) {
    SCOPED_TRACE(std::string(c.sensorId) + " page " + std::to_string(c.page) + " button " + std::to_string(c.button));
    KeysFixture k(c.sensorId);
    k.f.dlg->Tab()->SelectPage(c.page);
    ASSERT_TRUE(k.Page(c.page)->isVisible());
    if (c.button) {
      k.prompts.answers = {c.confirm};
      k.Click(c.page, c.button);
      ASSERT_EQ(k.f.sensor->calls.size(), 1u);  // the click itself did write
      // The command runs and the sensor is ready again, as after a real write.
      k.f.sensor->state = kStateSendSensorCommand;
      k.f.dlg->OnUpdateNotify(kNoticeStatus);
      k.f.sensor->state = kStateReady;
      k.f.dlg->OnUpdateNotify(kNoticeStatus);
    }
    k.Click(c.page, c.focus);
    ASSERT_EQ(QApplication::focusWidget(), k.Page(c.page)->Item(c.focus));
    const auto calls = k.f.sensor->calls;
    const QStringList asked = k.prompts.asked;
    k.prompts.answers = {true, true};  // a question, if one came, would be answered OK
    k.Type(Qt::Key_Return);
    k.Type(Qt::Key_Enter);
    EXPECT_EQ(k.f.sensor->calls, calls);
    EXPECT_EQ(k.prompts.asked.size(), asked.size()) << k.prompts.asked.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(k.Page(c.page)->isVisible());
    EXPECT_TRUE(k.f.dlg->isVisible());
  }
}

// Esc inside a page is the window's, and the window never quits on it (the close box does,
// asking while a link stands); the page is never blanked.
TEST(PageKeys, EscInsideAPageNeitherQuitsNorBlanksThePage) {
  for (const PageKeyCase& c : kPageKeyCases) {
    SCOPED_TRACE(std::string(c.sensorId) + " page " + std::to_string(c.page));
    for (const bool idle : {false, true}) {
      SCOPED_TRACE(idle ? "idle" : "a link is active");
      KeysFixture k(c.sensorId);
      if (idle) {
        k.f.sensor->state = kStateIdle;
        k.f.dlg->OnUpdateNotify(kNoticeStatus);
      }
      k.f.dlg->Tab()->SelectPage(c.page);
      k.Click(c.page, c.focus);
      ASSERT_EQ(QApplication::focusWidget(), k.Page(c.page)->Item(c.focus));
      k.Type(Qt::Key_Escape);
      EXPECT_TRUE(k.prompts.asked.isEmpty());
      EXPECT_TRUE(k.Page(c.page)->isVisible());
      EXPECT_TRUE(k.f.dlg->isVisible());
      EXPECT_EQ(k.f.sensor->shutdowns, 0);
    }
  }
}

TEST(SmallDialogKeys, EnterIsOkInTheSmallDialogs) {
  FakeSensor sensor;
  sensor.state = kStateReady;
  {
    CPwdDlg dlg(&sensor, nullptr);
    dlg.show();
    QTest::keyClicks(dlg.ItemAs<QLineEdit>(1240), QStringLiteral("4321"));
    QTest::keyClick(dlg.ItemAs<QLineEdit>(1240), Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(sensor.LastCall(), "Param:" + std::to_string(CmdChangePassword));
  }
  {
    CLogReqDlg dlg(&sensor, nullptr);
    dlg.show();
    QTest::keyClick(dlg.ItemAs<QLineEdit>(1250), Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(sensor.LastCall(), "LogRead:1");
  }
  {
    CSetupDlg dlg(&sensor, nullptr);
    dlg.show();
    QTest::keyClicks(dlg.ItemAs<QLineEdit>(1212), QStringLiteral("GA"));
    QTest::keyClick(dlg.ItemAs<QLineEdit>(1212), Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(sensor.LastCall(), "User:GA");
  }
}

}  // namespace
}  // namespace zentrel::test
