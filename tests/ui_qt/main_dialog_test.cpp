// The main window: entries and their status hints, the connection choice following the tracker
// port, command-entry mode, pages by sensor type, buttons and menu items by state, the result
// messages of the notices, the polled-level colour and closing.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QFileDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QToolTip>

#include "foundation/text_codec.h"
#include "ui/qt/list_pages.h"
#include "ui/qt/param_pages.h"
#include "ui/qt/app.h"
#include "ui/qt/resizable.h"
#include "ui/qt/log_window.h"
#include "ui_fakes.h"

namespace zentrel::test {
namespace {

// The status label is where the window shows its prompt and, after a refused entry, the hint
// naming the first field that failed, so most entry tests compare this text.
QString StatusOf(const MainWindowFixture& f) { return f.Item<QLabel>(kIdStatus)->text(); }

// Only the four entries' text is set here, as UTF-8 the way a user would type it; the tests then
// call OnConnect or OnFindSensor, or click, to have the window read and check what was entered.
void Enter(const MainWindowFixture& f, const char* trackerId, const char* trackerPwd, const char* sensorId,
           const char* sensorPwd) {
  f.Item<QLineEdit>(kIdTrackerId)->setText(QString::fromUtf8(trackerId));
  f.Item<QLineEdit>(kIdTrackerPassword)->setText(QString::fromUtf8(trackerPwd));
  f.Item<QLineEdit>(kIdSensorId)->setText(QString::fromUtf8(sensorId));
  f.Item<QLineEdit>(kIdSensorPassword)->setText(QString::fromUtf8(sensorPwd));
}

// A freshly built window already shows the Russian caption, the waiting prompt, the default
// tracker and sensor IDs and masked password entries, and its construction has initialised the
// sensor once.
TEST(MainDialog, StartsWithCaptionVersionAndPrompt) {
  MainWindowFixture f;
  // The version is the project's, as the build states it, not a number of the window's own.
  EXPECT_TRUE(f.dlg->windowTitle().endsWith(QStringLiteral(" " ZENTREL_VERSION_TEXT))) << f.dlg->windowTitle().toStdString();
  EXPECT_TRUE(f.dlg->windowTitle().startsWith(QStringLiteral("Morvane : Утилита настройки датчиков Зентрель BLE")));
  EXPECT_EQ(StatusOf(f), QStringLiteral("Ожидается ввод параметров связи..."));
  EXPECT_EQ(f.Item<QLineEdit>(kIdTrackerId)->text(), QStringLiteral("12345"));
  EXPECT_EQ(f.Item<QLineEdit>(kIdSensorId)->text(), QStringLiteral("E123456"));
  EXPECT_TRUE(f.Item<QLineEdit>(kIdSensorPassword)->text().isEmpty());  // password 0 shows empty
  EXPECT_EQ(f.Item<QLineEdit>(kIdTrackerPassword)->echoMode(), QLineEdit::Password);
  EXPECT_EQ(f.Item<QLineEdit>(kIdSensorPassword)->echoMode(), QLineEdit::Password);
  EXPECT_EQ(f.sensor->initialised, 1);
  // The sensor must be told where to send its notices: the window's notice target and a message
  // number registered by name. The check relies on RegisterMessage giving the same number each
  // time "Updt notify" is registered.
  EXPECT_EQ(f.sensor->ownerWindow, f.dlg->NoticeWindow());
  EXPECT_EQ(f.sensor->ownerMessage, TMessageLoop::RegisterMessage("Updt notify"));
  // Every labelled control carries its text.
  EXPECT_EQ(f.Item<QPushButton>(kIdConnect)->text(), QStringLiteral("Подключиться к датчику"));
  EXPECT_EQ(f.Item<QPushButton>(kIdDisconnect)->text(), QStringLiteral("Отключиться от датчика"));
  EXPECT_EQ(f.Item<QPushButton>(kIdFindSensor)->text(), QStringLiteral("Найти датчик"));
  EXPECT_EQ(f.Item<QPushButton>(kIdActionsMenu)->text(), QStringLiteral("Доп. действия"));
  EXPECT_EQ(f.Item<QPushButton>(kIdConnectionMenu)->text(), QStringLiteral("Изменить"));
  EXPECT_EQ(f.Item<QLabel>(kIdLastCommandLabel)->text(), QStringLiteral("Последняя команда"));
  EXPECT_EQ(f.Item<QLabel>(kIdAnswerLabel)->text(), QStringLiteral("ответ"));
}

TEST(MainDialog, ActionsMenuItemsInOrderWithSeparators) {
  MainWindowFixture f;
  QStringList texts;
  // Separators are turned into "-" so the whole menu layout, order included, is compared in one
  // expectation. Outside command-entry mode the list ends without "Послать команду...".
  for (QAction* a : f.dlg->ActionsMenu()->actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(texts, (QStringList{"Прочитать показания", "Включить обновление показаний", "-", "Включить режим тарировки",
                                "-", "Проверить пароль датчика", "Изменить пароль датчика...", "-",
                                "Прочитать лог датчика...", "Сохранить данные лога в файл...",
                                "Сохранить сырые данные лога в файл...", "Просмотреть лог...", "Открыть лог...", "-",
                                "Тарировка бака...", "Открыть тарировку...", "-", "История настроек...", "Сравнить с профилем..."}));
}

// One typed set of the four entries and the status hint the window must show for it.
struct EntryCase {
  const char* trackerId;
  const char* trackerPwd;
  const char* sensorId;
  const char* sensorPwd;
  const char* hint;  // null: accepted
};

TEST(MainDialog, ServerModeEntriesAreCheckedInOrder) {
  // The fields are checked in order: tracker ID, tracker password, sensor ID, sensor password.
  // Each refused case keeps the earlier fields valid, so its hint names exactly the bad field.
  // Worked limits: tracker passwords of 3 and 9 characters are refused, 4 ("abcd") and 8 ("a1!b
  // c2?") are accepted. Sensor IDs "E" plus 6 digits, "EU" plus 6 and "ET" plus 7 pass; lower case
  // or 5 digits fail.
  const EntryCase cases[] = {
      {"0", "1234", "E123456", "", "Ожидается ввод ID трекера..."},
      {"12a", "1234", "E123456", "", "Ожидается ввод ID трекера..."},
      {"", "1234", "E123456", "", "Ожидается ввод ID трекера..."},
      {"77", "123", "E123456", "", "Ожидается ввод пароля трекера..."},
      {"77", "123456789", "E123456", "", "Ожидается ввод пароля трекера..."},
      {"77", "abcd", "E123456", "", nullptr},
      {"77", "a1!b c2?", "E123456", "", nullptr},
      // What the settings file cannot keep is refused where it is typed.
      {"77", "12,34", "E123456", "", "Пароль трекера не должен содержать запятых, управляющих символов и пробелов по краям"},
      {"77", " 1234", "E123456", "", "Пароль трекера не должен содержать запятых, управляющих символов и пробелов по краям"},
      {"77", "1234 ", "E123456", "", "Пароль трекера не должен содержать запятых, управляющих символов и пробелов по краям"},
      {"77", "12\t34", "E123456", "", "Пароль трекера не должен содержать запятых, управляющих символов и пробелов по краям"},
      {"77", "1234", "e123456", "", "Ожидается ввод ID датчика..."},
      {"77", "1234", "eu123456", "", "Ожидается ввод ID датчика..."},
      {"77", "1234", "E12345", "", "Ожидается ввод ID датчика..."},
      {"77", "1234", "Exxxxxx", "", "Ожидается ввод ID датчика..."},
      {"77", "1234", "EU123456", "", nullptr},
      {"77", "1234", "ET1234567", "", nullptr},
      {"77", "1234", "E123456", "12a", "Ожидается ввод пароля датчика..."},
      {"77", "1234", "E123456", "4321", nullptr},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(std::string(c.trackerId) + "/" + c.trackerPwd + "/" + c.sensorId + "/" + c.sensorPwd);
    // A fresh window per case, so every case starts from the defaults with an empty list of sensor
    // calls.
    MainWindowFixture f;
    Enter(f, c.trackerId, c.trackerPwd, c.sensorId, c.sensorPwd);
    f.dlg->OnConnect();
    if (c.hint) {
      EXPECT_EQ(StatusOf(f), QString::fromUtf8(c.hint));
      // A refused entry reaches the sensor not at all: not even a partial call is made.
      EXPECT_TRUE(f.sensor->calls.empty());
    } else {
      EXPECT_EQ(f.sensor->LastCall(), "Start");
      EXPECT_EQ(AppSettings().mode, kModeServer);
      EXPECT_EQ(AppSettings().trackerId, 77);
      // Settings hold the tracker password converted from the entry's UTF-8 to CP1251, so the
      // expected value converts the case's text the same way.
      EXPECT_EQ(AppSettings().trackerPassword, Utf8ToCp1251(c.trackerPwd));
      EXPECT_EQ(AppSettings().sensorId, c.sensorId);
      EXPECT_EQ(AppSettings().sensorType, SensorTypeFromId(c.sensorId));
      // The server address is derived from the settings just written, so the sensor is aimed only
      // after tracker ID and password were stored.
      EXPECT_EQ(f.sensor->target, ConfigServerAddress(AppSettings()));
    }
  }
}

TEST(MainDialog, SensorPasswordGoesToSettingsAndSensorData) {
  MainWindowFixture f;
  // An empty sensor password entry is taken as 0, both in the sensor's parameters and in the
  // settings.
  Enter(f, "77", "1234", "E123456", "");
  f.dlg->OnConnect();
  EXPECT_EQ(f.sensor->params.password, 0u);
  EXPECT_EQ(AppSettings().sensorPassword, 0);

  // A second window is used so its Start is the one checked. The settings read below are the same
  // shared AppSettings the first window wrote to.
  MainWindowFixture g;
  Enter(g, "77", "1234", "E123456", "4321");
  g.dlg->OnConnect();
  EXPECT_EQ(g.sensor->params.password, 4321u);
  EXPECT_EQ(AppSettings().sensorPassword, 4321);
}

TEST(MainDialog, SettingsChangedBeforeARefusedEntryStayChanged) {
  MainWindowFixture f;
  // Tracker ID and password are valid here and the sensor ID is not. The fields are stored as each
  // one passes, so the refusal at the sensor ID leaves the tracker values already changed in the
  // settings.
  Enter(f, "99", "5555", "bad", "");
  f.dlg->OnConnect();
  EXPECT_EQ(StatusOf(f), QStringLiteral("Ожидается ввод ID датчика..."));
  EXPECT_EQ(AppSettings().mode, kModeServer);
  EXPECT_EQ(AppSettings().trackerId, 99);
  EXPECT_EQ(AppSettings().trackerPassword, "5555");
}

TEST(MainDialog, UsbModeConnectsToTheTrackerPort) {
  // The fixture takes the tracker port found and the last chosen mode. With a port present, the
  // connection label shows that port and Start is aimed at it rather than at a server address.
  MainWindowFixture f("/dev/ttyACM3", kModeSerial);
  EXPECT_TRUE(f.dlg->UsbMode());
  EXPECT_EQ(f.Item<QLabel>(kIdConnectionChoice)->text(), QStringLiteral("/dev/ttyACM3"));
  Enter(f, "", "", "E123456", "");  // tracker entries do not matter over USB
  f.dlg->OnConnect();
  EXPECT_EQ(f.sensor->LastCall(), "Start");
  EXPECT_EQ(AppSettings().mode, kModeSerial);
  EXPECT_EQ(f.sensor->target, "/dev/ttyACM3");
}

// USB chosen last and no tracker attached: the window stays in USB mode and, on connecting,
// says the tracker is absent and offers WEB instead of switching to it silently.
TEST(MainDialog, SerialModeWithoutPortSaysTheTrackerIsAbsentAndOffersWeb) {
  // An empty port with serial mode chosen: the label falls back to "USB". Connecting asks one
  // question. Refused, the window keeps USB mode and makes no call to the sensor.
  MainWindowFixture f("", kModeSerial);
  FakePrompts prompts;
  EXPECT_TRUE(f.dlg->UsbMode());
  EXPECT_EQ(f.Item<QLabel>(kIdConnectionChoice)->text(), QStringLiteral("USB"));
  f.dlg->OnConnect();
  ASSERT_EQ(prompts.asked.size(), 1);
  EXPECT_TRUE(prompts.asked[0].startsWith(QStringLiteral("Трекер не подключён"))) << prompts.asked[0].toStdString();
  EXPECT_TRUE(f.dlg->UsbMode());  // Cancel
  EXPECT_TRUE(f.sensor->calls.empty());
}

TEST(MainDialog, TrackerPortAppearingWhileIdleUpdatesTheConnectionMenu) {
  MainWindowFixture f;
  // Item 1 of the connection menu is the server choice, checked by default; item 2 is the USB one,
  // whose text follows the tracker port.
  QAction* usb = f.dlg->ConnectionItem(2);
  EXPECT_EQ(usb->text(), QStringLiteral("USB"));
  EXPECT_TRUE(usb->isEnabled());  // choosing it unplugged says so when connecting
  EXPECT_TRUE(f.dlg->ConnectionItem(1)->isChecked());

  // portNow is the port the window sees on its next timer tick. Each OnTimer call stands for one
  // tick.
  f.portNow = "/dev/ttyACM0";
  f.dlg->OnTimer();  // the one-second timer
  EXPECT_EQ(usb->text(), QStringLiteral("/dev/ttyACM0"));
  EXPECT_TRUE(usb->isEnabled());

  // Choosing it switches to USB mode; the label shows the port.
  usb->trigger();
  EXPECT_TRUE(f.dlg->UsbMode());
  EXPECT_TRUE(usb->isChecked());
  EXPECT_FALSE(f.dlg->ConnectionItem(1)->isChecked());
  EXPECT_EQ(f.Item<QLabel>(kIdConnectionChoice)->text(), QStringLiteral("/dev/ttyACM0"));

  // Unplugged while a link runs: not followed until the link is over.
  f.sensor->state = kStateReady;
  f.portNow = "";
  f.dlg->OnTimer();
  EXPECT_EQ(usb->text(), QStringLiteral("/dev/ttyACM0"));
  f.sensor->state = kStateIdle;
  f.dlg->OnTimer();
  EXPECT_EQ(usb->text(), QStringLiteral("USB"));
}

TEST(MainDialog, ConnectionMenuOnlyWhileIdle) {
  MainWindowFixture f("/dev/ttyUSB1");
  // In ScanSensor state the connection menu choice is ignored; from Idle the window switches to
  // USB and back to server mode.
  f.sensor->state = kStateScanSensor;
  f.dlg->OnConnectionMenu(2);
  EXPECT_FALSE(f.dlg->UsbMode());
  f.sensor->state = kStateIdle;
  f.dlg->OnConnectionMenu(2);
  EXPECT_TRUE(f.dlg->UsbMode());
  f.dlg->OnConnectionMenu(1);
  EXPECT_FALSE(f.dlg->UsbMode());
}

TEST(MainDialog, CtrlShiftF6TogglesCommandEntryMode) {
  MainWindowFixture f;
  // The chord is recognised only by the key pre-translation that CPradexApp installs, so the app
  // object must live for the whole test.
  CPradexApp app;  // installs the key pre-translation
  f.dlg->show();
  // Collects the titles shown in the tab bar, which is how the "Все параметры" page appears and
  // disappears.
  auto tabTitles = [&] {
    QStringList t;
    for (int i = 0; i < f.dlg->Tab()->Bar()->count(); ++i) t << f.dlg->Tab()->Bar()->tabText(i);
    return t;
  };
  const QStringList normal{"Основные параметры ДУТ", "Таблица тарировки ДУТ"};
  EXPECT_EQ(tabTitles(), normal);
  EXPECT_FALSE(f.Item<QLineEdit>(kIdLastCommand)->isVisible());
  EXPECT_EQ(f.dlg->ActionItem(9), nullptr);

  // Neither F6 alone nor Ctrl+F6 switches the mode: only the full Ctrl+Shift+F6 chord does.
  QTest::keyClick(f.Item<QLineEdit>(kIdSensorId), Qt::Key_F6);  // F6 alone
  EXPECT_FALSE(f.dlg->CommandEntryMode());
  QTest::keyClick(f.Item<QLineEdit>(kIdSensorId), Qt::Key_F6, Qt::ControlModifier);
  EXPECT_FALSE(f.dlg->CommandEntryMode());

  QTest::keyClick(f.Item<QLineEdit>(kIdSensorId), Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier);
  // Entering the mode adds a third page, shows the command and answer fields and appends menu item
  // 9. Pressing the chord again undoes all three.
  EXPECT_TRUE(f.dlg->CommandEntryMode());
  EXPECT_EQ(tabTitles(), (QStringList{"Основные параметры ДУТ", "Таблица тарировки ДУТ", "Все параметры"}));
  for (int id : {kIdLastCommandLabel, kIdLastCommand, kIdAnswerLabel, kIdLastAnswer})
    EXPECT_TRUE(f.dlg->Item(id)->isVisible()) << id;
  ASSERT_NE(f.dlg->ActionItem(9), nullptr);
  EXPECT_EQ(f.dlg->ActionsMenu()->actions().last()->text(), QStringLiteral("Послать команду..."));

  QTest::keyClick(f.Item<QLineEdit>(kIdSensorId), Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(f.dlg->CommandEntryMode());
  EXPECT_EQ(tabTitles(), normal);
  EXPECT_FALSE(f.Item<QLineEdit>(kIdLastCommand)->isVisible());
  EXPECT_EQ(f.dlg->ActionItem(9), nullptr);
  EXPECT_NE(f.dlg->ActionsMenu()->actions().last()->text(), QStringLiteral("Послать команду..."));
}

// An entry of a dialog over the main window, recording the keys that reach it.
class KeyRecordingEdit : public QLineEdit {
public:
  using QLineEdit::QLineEdit;
  // Key codes in the order they reached this entry.
  QList<int> keys;

protected:
  // Each key is recorded and then passed on, so the entry still edits text normally.
  void keyPressEvent(QKeyEvent* event) override {
    keys << event->key();
    QLineEdit::keyPressEvent(event);
  }
};

// While a modal dialog is open over the window, the chord must neither switch the window's mode
// nor be taken from the dialog. The entry has to see both F6 presses. Once the dialog is hidden,
// the same chord works in the main window again.
TEST(MainDialog, KeysInAModalDialogOverTheWindowStayInThatDialog) {
  MainWindowFixture f;
  CPradexApp app;
  f.dlg->show();
  QDialog question(f.dlg.get());
  question.setModal(true);
  // The entry is parented to the dialog, which owns it and deletes it with itself.
  auto* entry = new KeyRecordingEdit(&question);
  question.show();
  QTest::keyClick(entry, Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(f.dlg->CommandEntryMode()) << "the mode switched behind a modal dialog";
  QTest::keyClick(entry, Qt::Key_F6);
  EXPECT_EQ(entry->keys.count(Qt::Key_F6), 2) << "the dialog's own F6 was swallowed";
  question.hide();
  QTest::keyClick(f.Item<QLineEdit>(kIdSensorId), Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(f.dlg->CommandEntryMode()) << "the main window lost its own keys";
}

TEST(MainDialog, TabGoesRoundTheEntriesWithoutStoppingOnTheLogo) {
  MainWindowFixture f;
  f.dlg->show();
  // The window is made active so setFocus and Tab really move the focus while the test runs.
  QApplication::setActiveWindow(f.dlg.get());
  f.Item<QLineEdit>(kIdTrackerId)->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), f.Item<QLineEdit>(kIdTrackerId));
  QList<QWidget*> stops;
  // Forty Tab presses are more than enough to go round all the window's entries. Every stop is
  // kept, so both "reached the sensor ID" and "never stopped on the logo" can be checked.
  for (int i = 0; i < 40; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    stops << QApplication::focusWidget();
  }
  EXPECT_TRUE(stops.contains(f.Item<QLineEdit>(kIdSensorId))) << "Tab did not go round the entries";
  EXPECT_FALSE(stops.contains(f.dlg->Item(kIdLogo))) << "the logo took the focus";
}

TEST(MainDialog, PagesFollowTheSensorTypeAcrossTheTiltDivide) {
  MainWindowFixture f;
  CResizableTabCtrl* tab = f.dlg->Tab();
  // Maps the bar's current index to a page id, because bar indices shift when pages are removed or
  // added.
  auto current = [&] { return tab->PageIndex(tab->Bar()->currentIndex()); };
  EXPECT_EQ(tab->Bar()->count(), 2);
  EXPECT_EQ(current(), kPageFuel);

  // An "EU" ID is a tilt sensor: the fuel and table pages go and a single "Параметры ДУН" page is
  // shown and selected.
  Enter(f, "77", "1234", "EU123456", "");
  f.dlg->OnConnect();
  EXPECT_EQ(tab->Bar()->count(), 1);
  EXPECT_EQ(tab->Bar()->tabText(0), QStringLiteral("Параметры ДУН"));
  EXPECT_EQ(current(), kPageTilt);
  EXPECT_EQ(tab->CurrentPage(), reinterpret_cast<CResizableDialog*>(f.dlg->TiltPage()));

  // 1 to 2 stays on the fuel side: the pages do not change (here: back from 4 to 1 first).
  f.sensor->state = kStateIdle;
  Enter(f, "77", "1234", "E123456", "");
  f.dlg->OnConnect();
  EXPECT_EQ(tab->Bar()->count(), 2);
  EXPECT_EQ(current(), kPageFuel);
  // From one fuel ID to another the pages stay as they are, so the table page chosen by hand is
  // still selected after the second connect.
  tab->SelectPage(kPageTable);
  Enter(f, "77", "1234", "ET123456", "");
  f.dlg->OnConnect();
  EXPECT_EQ(current(), kPageTable);  // not reselected
}

TEST(MainDialog, TiltSensorShowsTheAngleValue) {
  // The fixture's third argument is the sensor ID. For a tilt ID the value label shows value 10
  // ("222"), not value 5, which is the one a fuel sensor shows on each tick.
  MainWindowFixture f({}, kModeServer, "EU123456");
  f.sensor->SetValue(5, "111");
  f.sensor->SetValue(10, "222");
  f.dlg->TransferValues();
  EXPECT_EQ(f.Item<QLabel>(kIdValue)->text(), QStringLiteral("222"));
  EXPECT_EQ(f.dlg->Tab()->Bar()->tabText(0), QStringLiteral("Параметры ДУН"));
}

// What each state shows is the behaviour layer's table (tested there); the window renders it.
TEST(MainDialog, ButtonsRenderTheRulesOfEveryState) {
  MainWindowFixture f;
  // The window is shown so isVisible reflects the rules; a hidden window would report every
  // control as invisible.
  f.dlg->show();
  for (int state = kStateIdle; state <= kStateFinished; ++state) {
    SCOPED_TRACE(state);
    f.sensor->state = state;
    f.dlg->UpdateButtons();
    // Each rule of MainButtonsFor names one control and whether it must be visible and enabled in
    // that state.
    for (const ControlRule& rule : MainButtonsFor(state)) {
      EXPECT_EQ(f.dlg->Item(rule.id)->isVisible(), rule.visible) << rule.id;
      EXPECT_EQ(f.dlg->Item(rule.id)->isEnabled(), rule.enabled) << rule.id;
    }
  }
}

// A named set of facts the menu depends on: state, sensor type, polling period, tracker kind,
// tracker software version and log validity.
struct MenuRow {
  const char* name;
  int state;
  int sensorType;
  int pollPeriod;
  int trackerKind;
  uint32_t version;
  uint32_t validity;
};

TEST(MainDialog, ActionsMenuRendersTheRulesForStateTypePollingTrackerAndLog) {
  const MenuRow rows[] = {
      {"idle", kStateIdle, 1, 0, 4, 100, 0},
      {"ready fuel K4 v96", kStateReady, 1, 0, 3, 96, 0},
      {"ready fuel K4 v95", kStateReady, 1, 0, 4, 95, 0},
      {"ready fuel polling", kStateReady, 1, 5, 4, 96, 0},
      {"ready tilt", kStateReady, 4, 0, 4, 120, 0},
      {"reading settings", kStateReadSettings, 1, 0, 4, 120, 0},
      {"log refused", kStateSendSensorCommand, 1, 0, 4, 120, 2},
      {"log valid", kStateIdle, 1, 0, 4, 120, 4},
  };
  MainWindowFixture f;
  CPradexApp app;
  // Command-entry mode is turned on first so that kActSendCommand exists; otherwise ActionItem
  // returns null for it and the loop below would dereference null.
  QTest::keyClick(f.dlg.get(), Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(f.dlg->CommandEntryMode());
  for (const MenuRow& r : rows) {
    SCOPED_TRACE(r.name);
    f.sensor->state = r.state;
    AppSettings().sensorType = r.sensorType;
    f.sensor->pollPeriod = r.pollPeriod;
    f.sensor->trackerKind = r.trackerKind;
    f.sensor->softwareVersion = r.version;
    f.sensor->params.logValidity = r.validity;
    f.dlg->UpdateActionsMenu();
    // The window's Facts must carry what was set, so the comparison below is against the same
    // snapshot the menu was built from.
    const MainWindowFacts facts = f.dlg->Facts();
    EXPECT_EQ(facts.state, r.state);
    EXPECT_EQ(facts.sensorType, r.sensorType);
    EXPECT_EQ(facts.logValidity, r.validity);
    // Every item from kActReadData to kActSendCommand must have the enabled state that
    // ActionItemState gives for these facts. The view-log item is reached through its own
    // accessor.
    for (int item = kActReadData; item <= kActSendCommand; ++item)
      EXPECT_EQ(f.dlg->ActionItem(item)->isEnabled(), ActionItemState(item, facts).enabled) << item;
    EXPECT_EQ(f.dlg->ViewLogItem()->isEnabled(), ActionItemState(kActViewLog, facts).enabled);
  }
}

// One combination of sensor type, tracker kind and tracker version, with the tooltip a greyed
// log-read item must show.
struct LogHintCase {
  const char* name;
  int sensorType;
  int trackerKind;
  uint32_t version;
  const char* hint;  // null: the item is enabled and says nothing
};

TEST(MainDialog, AGreyedLogReadSaysWhyWhenPointedAt) {
  // Worked cases: kind 4 at version 95 is too old, kind 2 is the wrong tracker, a tilt sensor
  // keeps no log, while kind 3 at version 96 leaves the item enabled with no hint.
  const LogHintCase cases[] = {
      {"tracker firmware too old", kSensorFuel, 4, 95,
       "ПО трекера версии 95: для чтения лога датчика нужна версия 96 или выше"},
      {"older tracker model", kSensorFuel, 2, 120, "Лог датчика читается только через трекер Kyrrel-4"},
      {"tilt sensor", kSensorTilt, 4, 120, "Лог хранится только в датчике уровня топлива"},
      {"all there", kSensorFuel, 3, 96, nullptr},
  };
  MainWindowFixture f;
  f.dlg->show();
  f.sensor->state = kStateReady;
  QMenu* menu = f.dlg->ActionsMenu();
  // Item 6 is the log-read item; OnActionsMenu(6) opens the "Чтение лога датчика" dialog.
  QAction* item = f.dlg->ActionItem(6);
  for (const LogHintCase& c : cases) {
    SCOPED_TRACE(c.name);
    AppSettings().sensorType = c.sensorType;
    f.sensor->trackerKind = c.trackerKind;
    f.sensor->softwareVersion = c.version;
    // A status notice refreshes the menu, so the item's enabled state and hint follow the facts
    // just set.
    f.dlg->OnUpdateNotify(kNoticeStatus);
    EXPECT_EQ(item->isEnabled(), c.hint == nullptr);
    // The pointer rests on the item of the open menu.
    menu->popup(f.dlg->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    const QPoint at = menu->actionGeometry(item).center();
    QHelpEvent help(QEvent::ToolTip, at, menu->mapToGlobal(at));
    QApplication::sendEvent(menu, &help);
    if (c.hint) {
      EXPECT_TRUE(QToolTip::isVisible());
      EXPECT_EQ(QToolTip::text().toStdString(), c.hint);
    } else {
      // For an enabled item, either no tooltip shows or the one showing is empty.
      EXPECT_FALSE(QToolTip::isVisible() && !QToolTip::text().isEmpty()) << QToolTip::text().toStdString();
    }
    // Tooltip and menu are closed so the next case starts with neither open.
    QToolTip::hideText();
    menu->close();
  }
}

TEST(MainDialog, ANewSessionShowsNoReadingOfTheSensorBefore) {
  MainWindowFixture f;
  f.dlg->show();
  // Fills a fuel sensor's readings and a first calibration point, then checks they are on screen,
  // so the later checks prove the window cleared them. ASSERT inside this lambda leaves only the
  // lambda, not the test.
  auto readFuelSensor = [&f] {
    f.sensor->SetValue(141, std::string("ДУТ"_w1251), 0);
    f.sensor->SetValue(140, "27");
    f.sensor->SetValue(5, "812");
    f.sensor->SetValue(1, "1792");
    f.sensor->SetValue(0, "21");
    f.sensor->SetValue(11, "3.61");
    f.sensor->SetValue(39, "10");  // the first calibration point
    f.sensor->SetValue(29, "5");   // smoothing
    f.dlg->OnUpdateNotify(kNoticeValues);
    ASSERT_EQ(f.Item<QLineEdit>(kIdLevel)->text(), QStringLiteral("1792"));
    ASSERT_EQ(f.dlg->TablePage()->List()->Cell(0, 1), QStringLiteral("10"));
  };
  // After a new session starts, every reading label and the level are empty, the first table cell
  // shows "нд" and the fuel page field 1226 shows "0".
  auto expectNoReadings = [&f] {
    for (int id : {kIdSensorType, kIdFirmware, kIdValue, kIdTemperature, kIdVoltage})
      EXPECT_TRUE(f.Item<QLabel>(id)->text().isEmpty()) << id;
    EXPECT_TRUE(f.Item<QLineEdit>(kIdLevel)->text().isEmpty());
    EXPECT_EQ(f.dlg->TablePage()->List()->Cell(0, 1), QStringLiteral("нд"));
    EXPECT_EQ(f.dlg->FuelPage()->ItemAs<QLineEdit>(1226)->text(), QStringLiteral("0"));
  };
  // A real mouse click at the button's centre, so the button's own connection is exercised rather
  // than a direct handler call.
  auto click = [](QWidget* button) { QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center()); };

  // A fuel sensor was read; the technician connects to a tilt sensor.
  readFuelSensor();
  Enter(f, "77", "1234", "EU654321", "");
  click(f.Item<QPushButton>(kIdConnect));
  ASSERT_EQ(f.sensor->LastCall(), "Start");
  expectNoReadings();

  // Not found; the search goes on for another ID.
  f.sensor->state = kStateSensorNotFound;
  f.dlg->OnUpdateNotify(kNoticeStatus);
  readFuelSensor();
  Enter(f, "77", "1234", "E654321", "");
  click(f.Item<QPushButton>(kIdFindSensor));
  ASSERT_EQ(f.sensor->LastCall(), "RetryScan");
  expectNoReadings();
}

TEST(Start, QtsOwnDialogsAndButtonsSpeakRussian) {
  CPradexApp app;  // the program's start
  // The program's start must load Qt's own Russian translations; without them Qt's file and
  // message dialogs stay in English.
  ASSERT_TRUE(app.QtTranslationsInstalled()) << "qtbase_ru not found (package qt6-translations-l10n)";
  EXPECT_EQ(QLocale().language(), QLocale::Russian);  // dates and month names in the dialogs
  QFileDialog save;
  // The non-native dialog is built from Qt widgets, so its labels and buttons can be read back.
  save.setOption(QFileDialog::DontUseNativeDialog);
  save.setAcceptMode(QFileDialog::AcceptSave);
  QStringList texts;
  // Mnemonic '&' markers are removed so texts compare as displayed.
  for (QLabel* l : save.findChildren<QLabel*>()) texts << l->text().remove(QLatin1Char('&'));
  for (QAbstractButton* b : save.findChildren<QAbstractButton*>()) texts << b->text().remove(QLatin1Char('&'));
  const std::string all = texts.join(QLatin1Char('|')).toStdString();
  for (const char* russian : {"Имя файла:", "Сохранить", "Отмена"}) EXPECT_TRUE(texts.contains(QString::fromUtf8(russian))) << all;
  for (const char* english : {"File name:", "Save", "Cancel", "Look in:"}) EXPECT_FALSE(texts.contains(QString::fromUtf8(english))) << all;
  // A standard Cancel button takes its text from the installed translation too.
  QMessageBox question(QMessageBox::Question, QString(), QStringLiteral("?"), QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(question.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Отмена"));
}

TEST(MainDialog, ActionsCheckTheirConditionAgain) {
  MainWindowFixture f;
  FakePrompts prompts;
  // While a sensor command is in flight, every menu action 1 to 9 is refused by the handler
  // itself: no sensor call and no dialog, even though the menu item may be triggered anyway.
  f.sensor->state = kStateSendSensorCommand;
  for (int item = 1; item <= 9; ++item) f.dlg->OnActionsMenu(item);
  EXPECT_TRUE(f.sensor->calls.empty());
  EXPECT_TRUE(prompts.dialogsRun.isEmpty());

  f.sensor->state = kStateReady;
  f.dlg->OnActionsMenu(1);
  // In Ready state, actions 1 to 4 each start their sensor command and 5 opens the password
  // dialog.
  EXPECT_EQ(f.sensor->LastCall(), "Param:1");
  f.dlg->OnActionsMenu(2);
  EXPECT_EQ(f.sensor->LastCall(), "StartPolling");
  f.dlg->OnActionsMenu(3);
  EXPECT_EQ(f.sensor->LastCall(), "Param:12");
  f.dlg->OnActionsMenu(4);
  EXPECT_EQ(f.sensor->LastCall(), "Param:8");
  f.dlg->OnActionsMenu(5);
  EXPECT_EQ(prompts.dialogsRun.last(), QStringLiteral("Изменение пароля"));
  // Action 6 also needs tracker kind 4 and software version 96. Until both are set, no dialog is
  // opened, so the dialog count stays at one.
  f.dlg->OnActionsMenu(6);  // the tracker cannot serve a log: no dialog
  EXPECT_EQ(prompts.dialogsRun.size(), 1);
  f.sensor->trackerKind = 4;
  f.sensor->softwareVersion = 96;
  f.dlg->OnActionsMenu(6);
  EXPECT_EQ(prompts.dialogsRun.last(), QStringLiteral("Чтение лога датчика"));
  f.dlg->OnActionsMenu(9);  // not in command-entry mode
  EXPECT_EQ(prompts.dialogsRun.size(), 2);
}

TEST(MainDialog, SavingTheLogProposesANameInTheDocumentsFolder) {
  MainWindowFixture f;
  FakePrompts prompts;
  f.sensor->stationId = 12345;
  // The proposed name is the log's time as 14 digits, then the station ID, then the sensor ID,
  // with "_raw" added for the raw log.
  f.sensor->params.log.utcTime = 190000000;  // 2016-01-09 01:46:40
  f.sensor->params.logValidity = kLogValid;
  prompts.saveAnswer = QStringLiteral("/tmp/chosen name");
  f.dlg->OnActionsMenu(7);
  ASSERT_EQ(prompts.proposedNames.size(), 1);
  EXPECT_EQ(prompts.proposedNames[0], QStringLiteral("20160109014640_12345_E123456.txt"));
  EXPECT_EQ(prompts.saveFolders[0], DocumentsFolder());  // where the log window's dialogs start too
  EXPECT_EQ(f.sensor->LastCall(), "SaveEntries:/tmp/chosen name");
  f.dlg->OnActionsMenu(8);
  EXPECT_EQ(prompts.proposedNames[1], QStringLiteral("20160109014640_12345_E123456_raw.txt"));
  EXPECT_EQ(f.sensor->LastCall(), "SaveRaw:/tmp/chosen name");

  // Cancelled: nothing written.
  prompts.saveAnswer.clear();
  // An empty answer from the save prompt means cancelled, and the sensor gets no further call.
  size_t calls = f.sensor->calls.size();
  f.dlg->OnActionsMenu(8);
  EXPECT_EQ(f.sensor->calls.size(), calls);

  // Only a usable log can be saved as measurements.
  f.sensor->params.logValidity = kLogRefused;
  prompts.saveAnswer = QStringLiteral("/tmp/x");
  f.dlg->OnActionsMenu(7);
  EXPECT_EQ(prompts.proposedNames.size(), 3);
}

TEST(MainDialog, FindSensorOnlyWhenNotFound) {
  MainWindowFixture f;
  // In Ready state the handler does nothing.
  f.sensor->state = kStateReady;
  f.dlg->OnFindSensor();
  EXPECT_TRUE(f.sensor->calls.empty());
  f.sensor->state = kStateSensorNotFound;
  // The sensor ID is checked as on connect; the empty tracker entries are not checked here.
  Enter(f, "", "", "E12", "");
  f.dlg->OnFindSensor();
  EXPECT_EQ(StatusOf(f), QStringLiteral("Ожидается ввод ID датчика..."));
  EXPECT_TRUE(f.sensor->calls.empty());
  // A valid ID and password are stored in the settings before the scan is retried.
  Enter(f, "", "", "E654321", "9");
  f.dlg->OnFindSensor();
  EXPECT_EQ(f.sensor->LastCall(), "RetryScan");
  EXPECT_EQ(AppSettings().sensorId, "E654321");
  EXPECT_EQ(AppSettings().sensorPassword, 9);
}

TEST(MainDialog, DisconnectAsksOnlyOnceTheSensorIsBeingReached) {
  // From WaitLink to Finished, only the states from ConnectBle to ReadSensorLog ask before
  // stopping. The first question is refused, so no Stop until the repeat with an OK answer. The
  // other states stop at once.
  for (int state = kStateWaitLink; state <= kStateFinished; ++state) {
    SCOPED_TRACE(state);
    MainWindowFixture f;
    FakePrompts prompts;
    f.sensor->state = state;
    f.dlg->OnDisconnect();
    bool asks = state >= kStateConnectBle && state <= kStateReadSensorLog;
    EXPECT_EQ(prompts.asked.size(), asks ? 1 : 0);
    if (asks) {
      EXPECT_EQ(prompts.asked[0], QStringLiteral("Разорвать соединение с датчиком?"));
      EXPECT_TRUE(f.sensor->calls.empty());  // answered Cancel
      prompts.answers = {true};
      f.dlg->OnDisconnect();
    }
    EXPECT_EQ(f.sensor->LastCall(), "Stop");
  }
  // In Idle there is no link to break, so Disconnect calls nothing.
  MainWindowFixture idle;
  idle.dlg->OnDisconnect();
  EXPECT_TRUE(idle.sensor->calls.empty());
}

// A command result kind and code, with the message expected and whether the window resets the
// code.
struct ResultCase {
  int kind;
  int code;
  const char* text;  // null: no message
  bool cleared;      // the result code is set back to -1
};

TEST(MainDialog, CommandResultsShowTheirMessageOnce) {
  // Kind 8 is the password check and 9 the password change, each with its own success and failure
  // text. Kinds 2 to 7, 10 and 11 speak only on failure, e.g. code 1 or 2, and say nothing on 0.
  // Code -1 means no result and gives no message. Kinds 0, 1, 12 and 13 are left untouched, code
  // included.
  const ResultCase cases[] = {
      {8, 0, "Проверка пароля прошла успешно!", true},
      {8, 1, "Проверка пароля НЕ прошла!", true},
      {8, -1, nullptr, true},
      {9, 0, "Пароль изменен!", true},
      {9, 3, "Пароль НЕ изменен!", true},
      {9, -1, nullptr, true},
      {2, 1, "Команда изменения параметров НЕ выполнена!", true},
      {3, 1, "Команда изменения параметров НЕ выполнена!", true},
      {3, 0, nullptr, true},
      {4, 2, "Команда изменения параметров НЕ выполнена!", true},
      {5, 1, "Команда изменения параметров НЕ выполнена!", true},
      {6, 1, "Команда изменения параметров НЕ выполнена!", true},
      {7, 1, "Команда изменения параметров НЕ выполнена!", true},
      {10, 1, "Команда изменения параметров НЕ выполнена!", true},
      {10, -1, nullptr, true},
      {11, 1, "Команда изменения параметров НЕ выполнена!", true},
      {0, 1, nullptr, false},
      {1, 1, nullptr, false},
      {12, 1, nullptr, false},
      {13, 1, nullptr, false},
  };
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.code));
    MainWindowFixture f;
    FakePrompts prompts;
    f.sensor->resultKind = c.kind;
    f.sensor->resultCode = c.code;
    f.dlg->OnUpdateNotify(kNoticeResult);
    if (c.text) {
      ASSERT_EQ(prompts.informed.size(), 1);
      EXPECT_EQ(prompts.informed[0], QString::fromUtf8(c.text));
    } else {
      EXPECT_TRUE(prompts.informed.isEmpty());
    }
    // Resetting the code to -1 is what keeps a second notice from repeating the message.
    EXPECT_EQ(f.sensor->resultCode, c.cleared ? -1 : c.code);
    f.dlg->OnUpdateNotify(kNoticeResult);  // shown once
    EXPECT_EQ(prompts.informed.size(), c.text ? 1 : 0);
  }
}

struct LogCase {
  uint32_t validity;
  const char* text;
};

TEST(MainDialog, LogDownloadResults) {
  // Validity 2 joins the bad-password line to the invalid-log line with "\r". Validities 3 and 4
  // add the counts with "\r\n": here 24 blocks and 719 values, taken from the block count and the
  // number of entries.
  const LogCase cases[] = {
      {0, "Принят недействительный файл лога!"},
      {1, "Принят недействительный файл лога!"},
      {2, "При запросе лога был указан недействительный пароль!\rПринят недействительный файл лога!"},
      {3, "Принят не полностью корректный файл лога!\r\nПринято: блоков (часов) - 24, действительных значений - 719."},
      {4, "Файл лога успешно принят!\r\nПринято: блоков (часов) - 24, значений - 719."},
  };
  for (const LogCase& c : cases) {
    SCOPED_TRACE(c.validity);
    MainWindowFixture f;
    FakePrompts prompts;
    f.sensor->params.logValidity = c.validity;
    f.sensor->params.log.blocks = 24;
    f.sensor->params.log.entries.resize(719);
    f.dlg->OnUpdateNotify(kNoticeLog);
    ASSERT_EQ(prompts.informed.size(), 1);
    EXPECT_EQ(prompts.informed[0], QString::fromUtf8(c.text));
  }
}

TEST(MainDialog, SettingsThatCouldNotBeSavedAreReportedOnce) {
  MainWindowFixture f;
  FakePrompts prompts;
  // The folder only makes the message's path predictable: the window reports whatever path the
  // settings give.
  AppSettings().programFolder = "/nonexistent/zentrel/";
  f.dlg->OnUpdateNotify(kNoticeStatus);
  EXPECT_TRUE(prompts.informed.empty());  // nothing failed
  f.sensor->settingsSaveFailed = true;
  // Two notices after one failure produce one message: the failure is reported once, not on every
  // status notice.
  f.dlg->OnUpdateNotify(kNoticeStatus);
  f.dlg->OnUpdateNotify(kNoticeStatus);
  ASSERT_EQ(prompts.informed.size(), 1);
  EXPECT_EQ(prompts.informed[0],
            QStringLiteral("Не удалось сохранить настройки в файл /nonexistent/zentrel/zentrel_tool_setup.ini!"));
}

TEST(MainDialog, NoticeBitsUpdateOnlyTheirFields) {
  MainWindowFixture f;
  f.sensor->status = "Поиск датчика..."_w1251;
  f.sensor->command = "GA\r";
  f.sensor->answer = "AGA,UL:1:812\r";
  f.sensor->SetValue(1, "812");
  f.sensor->SetValue(0, "21");
  f.sensor->state = kStateReady;
  // With the mask 0x0D, status, answer and readings are updated and the menus and buttons
  // refreshed, while the command field stays empty until kNoticeCommand arrives.
  f.dlg->OnUpdateNotify(0x0D);
  EXPECT_EQ(StatusOf(f), QStringLiteral("Поиск датчика..."));
  EXPECT_TRUE(f.Item<QLineEdit>(kIdLastCommand)->text().isEmpty());
  EXPECT_EQ(f.Item<QLineEdit>(kIdLastAnswer)->text(), QStringLiteral("AGA,UL:1:812\r"));
  EXPECT_EQ(f.Item<QLineEdit>(kIdLevel)->text(), QStringLiteral("812"));
  EXPECT_EQ(f.Item<QLabel>(kIdTemperature)->text(), QStringLiteral("21"));
  EXPECT_TRUE(f.dlg->Item(kIdActionsMenu)->isEnabled());  // menus and buttons refreshed
  f.dlg->OnUpdateNotify(kNoticeCommand);
  EXPECT_EQ(f.Item<QLineEdit>(kIdLastCommand)->text(), QStringLiteral("GA\r"));
}

TEST(MainDialog, PasswordNoticeFillsTheNewPassword) {
  MainWindowFixture f;
  // A password notice copies the sensor's new password into the entry and the settings; 0 shows as
  // an empty entry.
  f.sensor->params.newPassword = 2468;
  f.dlg->OnUpdateNotify(kNoticePassword);
  EXPECT_EQ(f.Item<QLineEdit>(kIdSensorPassword)->text(), QStringLiteral("2468"));
  EXPECT_EQ(AppSettings().sensorPassword, 2468);
  f.sensor->params.newPassword = 0;
  f.dlg->OnUpdateNotify(kNoticePassword);
  EXPECT_TRUE(f.Item<QLineEdit>(kIdSensorPassword)->text().isEmpty());
  EXPECT_EQ(AppSettings().sensorPassword, 0);
}

TEST(MainDialog, LevelDisplayTurnsLightRedWhilePollingSeesAChange) {
  MainWindowFixture f;
  f.sensor->state = kStateReady;  // polling runs over a standing link
  f.dlg->OnUpdateNotify(kNoticeStatus | kNoticeValues);
  auto base = [&] { return f.Item<QLineEdit>(kIdLevel)->palette().color(QPalette::Base); };
  // The level field is white with no polling. With a non-zero poll period and a changed poll it
  // turns light red (255, 96, 96). An unchanged poll, or polling stopped even with the change flag
  // still set, makes it white again.
  EXPECT_EQ(base(), QColor(255, 255, 255));
  f.sensor->pollPeriod = 5;
  f.sensor->pollChanged = true;
  f.dlg->OnUpdateNotify(kNoticeValues);
  EXPECT_EQ(base(), QColor(255, 96, 96));
  f.sensor->pollChanged = false;  // two polls with the same level
  f.dlg->OnUpdateNotify(kNoticeValues);
  EXPECT_EQ(base(), QColor(255, 255, 255));
  f.sensor->pollChanged = true;
  f.sensor->pollPeriod = 0;  // polling stopped
  f.dlg->OnUpdateNotify(kNoticeValues);
  EXPECT_EQ(base(), QColor(255, 255, 255));
}

// What the window shows of polling, of a lost link and of a command with sensor passwords.
TEST(MainDialog, PollingToggleStaleReadingsAndMaskedPasswords) {
  MainWindowFixture f;
  // The second menu item is the polling toggle; its text follows pollPeriod on each timer tick.
  QAction* polling = f.dlg->ActionsMenu()->actions()[1];
  f.sensor->state = kStateReady;
  f.sensor->SetValue(1, "812");
  f.dlg->OnUpdateNotify(kNoticeStatus | kNoticeValues);
  EXPECT_TRUE(f.dlg->Item(kIdLevel)->isEnabled());
  // The port-reason label states whether polling is on, and with which period in seconds.
  EXPECT_EQ(f.Item<QLabel>(kIdPortReason)->text(), QStringLiteral("Обновление показаний выключено"));
  EXPECT_FALSE(f.dlg->Item(kIdPortReason)->isHidden());
  f.sensor->pollPeriod = 5;
  f.dlg->OnTimer();
  EXPECT_EQ(polling->text(), QStringLiteral("Выключить обновление показаний"));
  EXPECT_TRUE(polling->isEnabled());
  EXPECT_EQ(f.Item<QLabel>(kIdPortReason)->text(), QStringLiteral("Обновление показаний включено (каждые 5 с)"));
  polling->trigger();
  EXPECT_EQ(f.sensor->LastCall(), "StopPolling");
  f.sensor->pollPeriod = 0;
  f.dlg->OnTimer();
  EXPECT_EQ(polling->text(), QStringLiteral("Включить обновление показаний"));

  f.sensor->command = "SP,PW:1:9999,PN:1:9999\r";
  f.dlg->OnUpdateNotify(kNoticeCommand);
  // The values after PW: and PN: are both masked as ****, so sensor passwords never appear in the
  // command field.
  EXPECT_EQ(f.Item<QLineEdit>(kIdLastCommand)->text(), QStringLiteral("SP,PW:1:****,PN:1:****\r"));

  f.sensor->state = kStateWaitLink;  // the link is lost
  f.dlg->OnUpdateNotify(kNoticeStatus);
  // A lost link greys the readings out but keeps their last text. The next Ready status enables
  // them again.
  for (int id : {kIdLevel, kIdTemperature, kIdVoltage, kIdValue}) EXPECT_FALSE(f.dlg->Item(id)->isEnabled()) << id;
  EXPECT_EQ(f.Item<QLineEdit>(kIdLevel)->text(), QStringLiteral("812"));
  f.sensor->state = kStateReady;
  f.dlg->OnUpdateNotify(kNoticeStatus | kNoticeValues);
  EXPECT_TRUE(f.dlg->Item(kIdLevel)->isEnabled());
}

TEST(MainDialog, NoticesPostedOnTheLoopReachTheWindow) {
  MainWindowFixture f;
  f.sensor->status = "Датчик не найден"_w1251;
  // The notice goes through the current message loop with the sensor's owner window and message,
  // and RunUntilIdle delivers it to the window.
  TMessageLoop::Current().PostMessage(f.sensor->ownerWindow, f.sensor->ownerMessage, kNoticeStatus, 0);
  TMessageLoop::Current().RunUntilIdle();
  EXPECT_EQ(StatusOf(f), QStringLiteral("Датчик не найден"));
}

TEST(MainDialog, EnterConnectsFromTheEntriesAndEscapeNeverQuits) {
  MainWindowFixture f;
  FakePrompts prompts;
  f.dlg->show();
  f.Item<QLineEdit>(kIdTrackerPassword)->setFocus();
  // Return in an entry connects once and leaves the window open; the count guards against a second
  // Start from the same key.
  QTest::keyClick(f.Item<QLineEdit>(kIdTrackerPassword), Qt::Key_Return);
  EXPECT_TRUE(f.dlg->isVisible());
  EXPECT_EQ(std::count(f.sensor->calls.begin(), f.sensor->calls.end(), "Start"), 1);

  f.sensor->state = kStateIdle;
  // Escape neither asks nor closes, in Idle as well as in Ready.
  QTest::keyClick(f.Item<QLineEdit>(kIdSensorId), Qt::Key_Escape);
  EXPECT_TRUE(prompts.asked.isEmpty());
  EXPECT_TRUE(f.dlg->isVisible());
  EXPECT_EQ(f.sensor->shutdowns, 0);

  f.sensor->state = kStateReady;
  QTest::keyClick(f.Item<QLineEdit>(kIdSensorId), Qt::Key_Escape);
  EXPECT_TRUE(prompts.asked.isEmpty());
  // Closing asks only while a link runs. Refused, close() returns false and the window stays.
  EXPECT_FALSE(f.dlg->close());  // the close box asks; Cancel
  ASSERT_EQ(prompts.asked.size(), 1);
  EXPECT_EQ(prompts.asked[0], QStringLiteral("Завершить работу?"));
  EXPECT_TRUE(f.dlg->isVisible());

  f.sensor->state = kStateIdle;
  // Closing in Idle asks nothing, hides the window and shuts the sensor down once.
  f.dlg->close();
  EXPECT_EQ(prompts.asked.size(), 1);
  EXPECT_FALSE(f.dlg->isVisible());
  EXPECT_EQ(f.sensor->shutdowns, 1);
}

TEST(MainDialog, EscapeWithOkClosesDuringALink) {
  MainWindowFixture f;
  FakePrompts prompts;
  prompts.answers = {true};
  f.dlg->show();
  f.sensor->state = kStateSendSensorCommand;
  // reject is the Escape path. With a link running and the question answered OK, the window closes
  // and shuts down once.
  f.dlg->reject();
  EXPECT_FALSE(f.dlg->isVisible());
  EXPECT_EQ(f.sensor->shutdowns, 1);
}

// The sensor's values reach the window on the timer's tick without a notice, and every tick
// brings the next one.
TEST(MainDialog, EachTickShowsTheSensorsLatestValue) {
  MainWindowFixture f;
  // The one-second timer runs from construction and is still active after each tick, so every tick
  // shows the sensor's latest value 5.
  EXPECT_TRUE(f.dlg->SecondTimer().isActive());
  for (const char* value : {"111", "112"}) {
    f.sensor->SetValue(5, value);
    f.dlg->OnTimer();
    EXPECT_EQ(f.Item<QLabel>(kIdValue)->text().toStdString(), value);
    EXPECT_TRUE(f.dlg->SecondTimer().isActive());
  }
}

}  // namespace
}  // namespace zentrel::test
