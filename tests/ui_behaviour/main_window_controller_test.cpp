// The main window's flow without a toolkit: a recording view and a scripted state machine stand
// in for the window and CSensor, so every path both GUIs run is checked once here.
#include "ui/behaviour/main_window_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "foundation/data_folder.h"
#include "foundation/error_codes.h"
#include "foundation/file.h"
#include "foundation/text_codec.h"
#include "sensor_control/settings.h"
#include "sensor_data/catalogue.h"
#include "tank/session_files.h"
#include "tank/session_store.h"
#include "tests/support/fake_sensor_backend.h"
#include "ui/behaviour/notice_rules.h"

namespace zentrel {
namespace {

using test::FakeSensor;

// Stands in for the real window: each setter stores what the controller sent, keyed by control id,
// and each question returns a scripted answer (answer, dialogAccepted, savePath,
// tankSessionAnswer, lineAnswers) that a test sets before the call, so a test can both steer the
// controller and check afterwards what it showed.
class RecordingView : public IMainWindowView {
public:
  void SetText(int id, const std::string& text) override { texts[id] = text; }
  // An id the controller never wrote reads back as an empty string, so a test can compare an
  // untouched field with "".
  std::string Text(int id) const override {
    auto it = texts.find(id);
    return it == texts.end() ? std::string() : it->second;
  }
  void SetVisible(int id, bool v) override { visible[id] = v; }
  void SetEnabled(int id, bool e) override { enabled[id] = e; }
  void SetTooltip(int id, const std::string& text) override { tooltips[id] = text; }
  void SetLevelHighlighted(bool h) override { levelHighlighted = h; }
  void SetProgress(int id, int permille) override { progress[id] = permille; }
  void ShowConnectionChoice(const ConnectionChoice& c) override { connection = c; }
  void ShowActionItem(int item, const MenuItemState& s) override { items[item] = s; }
  void ShowPage(MainPage page, bool shown) override { pages[page] = shown; }
  void SelectPage(MainPage page) override { selected = page; }
  void UpdatePages(uint32_t bits) override { pageBits.push_back(bits); }
  // Every question is kept in asked, and the same fixed reply is given to all of them until a test
  // changes answer.
  bool Ask(const std::string& question) override {
    asked.push_back(question);
    return answer;
  }
  void Inform(const std::string& text) override { informed.push_back(text); }
  // Only the latest action is kept; a test calls action() itself to act as the user pressing the
  // button.
  void InformWithAction(const std::string& text, const std::string& actionText, std::function<void()> a) override {
    informed.push_back(text);
    actionButton = actionText;
    action = std::move(a);
  }
  // The shown path gets a "shown:" prefix so a test can tell whether a message quotes the path as
  // shown to the user or the path actually written; an empty savePath acts as Cancel.
  std::string AskSaveFileName(const std::string& proposedName, std::string& shownPath) override {
    proposed = proposedName;
    shownPath = "shown:" + savePath;
    return savePath;
  }
  // All dialogs are accepted by default, since dialogAccepted starts true.
  bool RunSmallDialog(int item) override {
    dialogs.push_back(item);
    return dialogAccepted;
  }
  void ShowLogWindow() override { ++logWindows; }
  void OpenLogFromDisk() override { ++openedFromDisk; }
  void ShowTankWindow() override { ++tankWindows; }
  // Same scheme as the save dialog: the shown path is prefixed with "shown " and an empty answer
  // is a cancelled choice.
  std::string AskTankSessionFileName(const std::string& folder, std::string& shownPath) override {
    tankSessionFolders.push_back(folder);
    shownPath = "shown " + tankSessionAnswer;
    return tankSessionAnswer;
  }
  void ShowStoredTankSession(StoredTankSession session) override { storedTankSessions.push_back(std::move(session)); }
  void ShowSettingsHistory(bool withProfile) override { historyWindows.push_back(withProfile); }
  void CloseWindow() override { ++closed; }
  // Answers are taken from the front of lineAnswers in turn, and once they run out the reply is
  // nullopt, which the controller sees as Cancel; the template's address is stored so tests can
  // check which dialog was used by identity.
  std::optional<std::string> AskLine(const DialogTemplate& tpl, const std::string& question,
                                     const std::string& initial) override {
    lineQuestions.push_back({&tpl, question, initial});
    if (lineAnswers.empty()) return std::nullopt;
    std::optional<std::string> a = lineAnswers.front();
    lineAnswers.erase(lineAnswers.begin());
    return a;
  }
  struct LineQuestion {
    const DialogTemplate* tpl;
    std::string question, initial;
  };
  std::vector<LineQuestion> lineQuestions;
  std::vector<std::optional<std::string>> lineAnswers;  // in turn; none left is Cancel

  std::map<int, std::string> texts, tooltips;
  std::map<int, bool> visible, enabled;
  std::map<int, int> progress;
  std::map<int, MenuItemState> items;
  std::map<MainPage, bool> pages;
  // Starts on the fuel page, so a test that expects another page can only pass if the controller
  // selected it.
  MainPage selected = kPageFuel;
  std::vector<uint32_t> pageBits;
  ConnectionChoice connection{};
  bool levelHighlighted = false;
  // Questions are accepted unless a test sets this to false first.
  bool answer = true;
  bool dialogAccepted = true;
  std::vector<std::string> asked, informed;
  std::string actionButton;
  std::function<void()> action;
  std::string savePath, proposed;
  std::vector<int> dialogs;
  int logWindows = 0, openedFromDisk = 0, closed = 0, tankWindows = 0;
  std::vector<bool> historyWindows;
  std::string tankSessionAnswer;  // the chosen file, "" for cancel
  std::vector<std::string> tankSessionFolders;
  std::vector<StoredTankSession> storedTankSessions;  // each opened, whether it starts with a profile
};

// The fixture gives the controller references to the fake sensor, the settings and the recording
// view; the controller is declared last because members are built in declaration order, so
// everything it refers to already exists when it is constructed.
class ControllerTest : public ::testing::Test {
protected:
  // These settings are read by Start, so a test that needs different ones changes them before
  // calling StartWindow.
  void SetUp() override {
    settings.trackerId = 12345;
    settings.trackerPassword = "pass1";
    settings.sensorId = "E123456";
    settings.sensorType = 1;
    settings.mode = kModeServer;
  }
  void StartWindow() { controller.Start(); }
  // A reading of the previous sensor, as the state machine leaves it after a reset.
  void LeaveStaleReading() { sensor.SetValue(LevelValue(), "1792"); }
  // Finds the value index behind the level display for sensor type 1 by scanning that type's
  // displays, and falls back to 0 if there is no level display.
  static uint32_t LevelValue() {
    for (const ValueDisplay& d : ValueDisplaysFor(1))
      if (d.id == kIdLevel) return d.value;
    return 0;
  }

  FakeSensor sensor;
  Settings settings;
  RecordingView view;
  std::string trackerPort;
  // The lambda reads trackerPort each time it is called, so a test can set the port after the
  // controller is built and before it connects; an empty string means no tracker is plugged in.
  MainWindowController controller{sensor, settings, view, [this] { return trackerPort; }};
};

TEST_F(ControllerTest, StartFillsTheEntriesFromTheSettingsAndAsksForThem) {
  StartWindow();
  EXPECT_EQ(view.Text(kIdTrackerId), "12345");
  EXPECT_EQ(view.Text(kIdSensorId), "E123456");
  EXPECT_EQ(view.Text(kIdStatus), kPromptEntries);
  EXPECT_FALSE(controller.UsbMode());
  EXPECT_EQ(view.connection.label, "WEB");
  EXPECT_TRUE(view.visible[kIdConnect]);
  EXPECT_FALSE(view.items[kActSendCommand].present);
}

// An empty or non-numeric tracker id gives the tracker hint, and an empty or malformed sensor id
// gives the sensor hint; in every case the sensor must not be called.
TEST_F(ControllerTest, RefusedEntriesGiveAHintAndStartNothing) {
  struct Case {
    const char* trackerId;
    const char* sensorId;
    const char* hint;
  } cases[] = {{"", "E123456", "Ожидается ввод ID трекера..."},
               {"12a", "E123456", "Ожидается ввод ID трекера..."},
               {"12345", "X1", "Ожидается ввод ID датчика..."},
               {"12345", "", "Ожидается ввод ID датчика..."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.trackerId) + " / " + c.sensorId);
    // StartWindow runs again on the same controller for each case, so the entries the case types
    // replace those Start filled in.
    StartWindow();
    view.SetText(kIdTrackerId, c.trackerId);
    view.SetText(kIdSensorId, c.sensorId);
    controller.OnConnect();
    EXPECT_TRUE(sensor.calls.empty());
    EXPECT_EQ(view.Text(kIdStatus), c.hint);
  }
}

// The typed entries are written into the settings before Start: the password "42" is stored as the
// number 42, and the level value left by the previous sensor is blanked so it is not shown for the
// new one.
TEST_F(ControllerTest, ConnectOverTheServerTakesTheEntriesAndClearsTheLastSensorsReadings) {
  StartWindow();
  LeaveStaleReading();
  view.SetText(kIdTrackerId, "777");
  view.SetText(kIdSensorId, "EU654321");
  view.SetText(kIdSensorPassword, "42");
  controller.OnConnect();
  ASSERT_EQ(sensor.calls, std::vector<std::string>{"Start"});
  EXPECT_EQ(settings.trackerId, 777);
  EXPECT_EQ(settings.sensorId, "EU654321");
  EXPECT_EQ(settings.sensorPassword, 42);
  EXPECT_EQ(sensor.target, settings.connectionTarget);
  EXPECT_EQ(sensor.params.Value(LevelValue())->text, "");
  // A tilt sensor shows the tilt page.
  EXPECT_EQ(view.selected, kPageTilt);
}

// In serial mode the target is whatever the port lambda returns, and a blank tracker id is still
// accepted.
TEST_F(ControllerTest, UsbModeConnectsToTheTrackersPort) {
  trackerPort = "/dev/ttyACM3";
  settings.mode = kModeSerial;
  StartWindow();
  ASSERT_TRUE(controller.UsbMode());
  view.SetText(kIdTrackerId, "");  // not needed on the serial path
  controller.OnConnect();
  EXPECT_EQ(sensor.target, "/dev/ttyACM3");
  EXPECT_EQ(settings.mode, kModeSerial);
}

// An unplugged tracker in USB mode is said, and WEB is offered, never taken without a word.
TEST_F(ControllerTest, AnAbsentTrackerIsSaidAndWebIsOffered) {
  // trackerPort is left empty here, so the USB choice has no tracker behind it.
  settings.mode = kModeSerial;
  StartWindow();
  ASSERT_TRUE(controller.UsbMode());
  EXPECT_TRUE(view.connection.portChecked);
  EXPECT_TRUE(view.connection.portEnabled);

  // Refused: one question whose text starts with the absent-tracker notice and mentions WEB;
  // nothing is started, the mode stays USB and the status line repeats the notice.
  view.answer = false;
  controller.OnConnect();
  ASSERT_EQ(view.asked.size(), 1u);
  EXPECT_EQ(view.asked[0].rfind("Трекер не подключён", 0), 0u) << view.asked[0];
  EXPECT_NE(view.asked[0].find("WEB"), std::string::npos);
  EXPECT_TRUE(sensor.calls.empty());
  EXPECT_TRUE(controller.UsbMode());
  EXPECT_EQ(view.Text(kIdStatus).rfind("Трекер не подключён", 0), 0u);

  // Accepted: the controller switches to the server mode, saves that mode and starts at once,
  // without a second press.
  view.answer = true;
  controller.OnConnect();
  EXPECT_FALSE(controller.UsbMode());
  EXPECT_EQ(sensor.calls, std::vector<std::string>{"Start"});
  EXPECT_EQ(settings.mode, kModeServer);
}

// The server's address is seen in the WEB item and changed through the item below it.
TEST_F(ControllerTest, TheServerAddressIsShownAndEditedFromTheConnectionMenu) {
  settings.serverHost = "cfg.example.net";
  StartWindow();
  // A host stored without a port is shown with 5455 appended.
  EXPECT_EQ(view.connection.webText, "WEB (cfg.example.net:5455)");
  view.lineAnswers = {std::string("bad host"), std::string("10.1.2.3:6000")};
  controller.OnConnectionMenu(kConnServerAddress);
  ASSERT_EQ(view.lineQuestions.size(), 2u);
  EXPECT_EQ(view.lineQuestions[0].tpl, &kServerAddressTemplate);
  EXPECT_EQ(view.lineQuestions[0].initial, "cfg.example.net:5455");
  EXPECT_EQ(view.lineQuestions[1].initial, "bad host");  // what was typed stays to be corrected
  ASSERT_EQ(view.informed.size(), 1u);
  EXPECT_EQ(view.connection.webText, "WEB (10.1.2.3:6000)");
  controller.OnConnect();
  EXPECT_EQ(sensor.target, "10.1.2.3:6000");
}

// A refused password stops the attempts (the state machine) and the window asks for it again.
TEST_F(ControllerTest, ARefusedTrackerPasswordIsAskedForAndTriedAgain) {
  StartWindow();
  sensor.loginRefusal = "Неверный ID или пароль трекера: сервер h:5455 не принял трекер 12345";
  view.lineAnswers = {std::string("right1")};
  controller.OnNotice(kNoticeStatus);
  ASSERT_EQ(view.lineQuestions.size(), 1u);
  EXPECT_EQ(view.lineQuestions[0].tpl, &kTrackerPasswordTemplate);
  EXPECT_EQ(view.lineQuestions[0].question.rfind(sensor.loginRefusal, 0), 0u);
  EXPECT_EQ(sensor.calls, std::vector<std::string>{"Start"});
  EXPECT_EQ(settings.trackerPassword, "right1");

  // Cancel leaves the window idle with the entries as they are.
  sensor.calls.clear();
  // No answers are queued, so this question is cancelled and no new attempt is made.
  sensor.loginRefusal = "Неверный ID или пароль трекера";
  controller.OnNotice(kNoticeStatus);
  EXPECT_TRUE(sensor.calls.empty());
}

// While the server is retried the line names its address and leads with the cause.
TEST_F(ControllerTest, TheServerFailureNamesTheServer) {
  StartWindow();
  settings.connectionTarget = "cfg.example.net:5455";
  sensor.state = kStateWaitLink;
  sensor.serverError = "подключение: Connection refused";
  controller.OnSecondTimer();
  EXPECT_EQ(view.Text(kIdPortReason), "Сервер cfg.example.net:5455 не принимает подключение: Connection refused");
}

// While the sensor is ready, both Disconnect and Close ask first; refusing them leaves the link
// up, the window open and the sensor not shut down.
TEST_F(ControllerTest, DisconnectAndCloseAskWhileALinkIsActive) {
  StartWindow();
  sensor.state = kStateReady;
  view.answer = false;
  controller.OnDisconnect();
  controller.OnCloseRequest();
  EXPECT_EQ(view.asked.size(), 2u);
  EXPECT_TRUE(sensor.calls.empty());
  EXPECT_EQ(view.closed, 0);
  EXPECT_EQ(sensor.shutdowns, 0);

  // Accepting closes the window and shuts the sensor down exactly once.
  view.answer = true;
  controller.OnCloseRequest();
  EXPECT_EQ(view.closed, 1);
  EXPECT_EQ(sensor.shutdowns, 1);
  // Nothing reaches a closed window.
  sensor.status = "late";
  controller.OnNotice(kNoticeStatus);
  EXPECT_NE(view.Text(kIdStatus), "late");
}

TEST_F(ControllerTest, CloseInIdleAsksNothing) {
  StartWindow();
  controller.OnCloseRequest();
  EXPECT_TRUE(view.asked.empty());
  EXPECT_EQ(view.closed, 1);
}

// The status and command texts arrive CP1251-encoded and must be shown converted to UTF-8; "OK" is
// plain ASCII and looks the same either way.
TEST_F(ControllerTest, NoticesShowTheStateMachinesTextsInUtf8) {
  StartWindow();
  sensor.status = Utf8ToCp1251("Датчик готов");
  sensor.command = Utf8ToCp1251("ЧТЕНИЕ");
  sensor.answer = "OK";
  controller.OnNotice(kNoticeStatus | kNoticeCommand | kNoticeAnswer);
  EXPECT_EQ(view.Text(kIdStatus), "Датчик готов");
  EXPECT_EQ(view.Text(kIdLastCommand), "ЧТЕНИЕ");
  EXPECT_EQ(view.Text(kIdLastAnswer), "OK");
  // A notice also sends the view a page-bits update.
  ASSERT_FALSE(view.pageBits.empty());
}

// A password changed on the sensor is written both to the entry field and to the settings.
TEST_F(ControllerTest, ANewPasswordReachesTheFieldAndTheSettings) {
  StartWindow();
  sensor.params.newPassword = 4321;
  controller.OnNotice(kNoticePassword);
  EXPECT_EQ(view.Text(kIdSensorPassword), "4321");
  EXPECT_EQ(settings.sensorPassword, 4321);
}

// A valid log with entries leads to a single message whose button opens the log window.
TEST_F(ControllerTest, ALogWithEntriesOffersItsWindowFromTheMessage) {
  StartWindow();
  sensor.params.logValidity = kLogValid;
  sensor.params.log.blocks = 2;
  sensor.params.log.entries.resize(3);
  controller.OnNotice(kNoticeLog);
  ASSERT_EQ(view.informed.size(), 1u);
  EXPECT_EQ(view.actionButton, kViewLogButton);
  ASSERT_TRUE(view.action);
  view.action();
  EXPECT_EQ(view.logWindows, 1);
  // Chosen after the window closed, the action does nothing.
  controller.Shutdown();
  view.action();
  EXPECT_EQ(view.logWindows, 1);
}

TEST_F(ControllerTest, ASaveThatFailsIsReportedWithThePathTheUserChose) {
  StartWindow();
  sensor.state = kStateReady;
  sensor.params.logValidity = kLogValid;
  sensor.params.log.entries.resize(1);
  view.savePath = "/nonexistent/dir/log.txt";
  // SaveLogEntries returns -1 here, so a second controller driven by this fake sees the save fail
  // while sharing the same view.
  class RefusingSensor : public FakeSensor {
  public:
    int SaveLogEntries(const std::string&) override { return -1; }
  } refusing;
  refusing.state = kStateReady;
  refusing.params.logValidity = kLogValid;
  refusing.params.log.entries.resize(1);
  MainWindowController c(refusing, settings, view, [] { return std::string(); });
  c.Start();
  c.OnActionsMenu(kActSaveLog);
  ASSERT_EQ(view.informed.size(), 1u);
  // The failure message quotes the shown path rather than the path that was written.
  EXPECT_EQ(view.informed[0], SaveFailedMessage("shown:/nonexistent/dir/log.txt"));

  // Cancelled: nothing is written and nothing said.
  view.informed.clear();
  view.savePath.clear();
  controller.OnActionsMenu(kActSaveLog);
  EXPECT_TRUE(sensor.calls.empty());
  EXPECT_TRUE(view.informed.empty());
}

// Two status notices with the failure still set produce only one message, so the failure is
// reported once rather than on every notice.
TEST_F(ControllerTest, ASettingsFileThatCouldNotBeWrittenIsReported) {
  StartWindow();
  sensor.settingsSaveFailed = true;
  controller.OnNotice(kNoticeStatus);
  EXPECT_EQ(view.informed.size(), 1u);
  controller.OnNotice(kNoticeStatus);
  EXPECT_EQ(view.informed.size(), 1u);
}

// Same rule for the history: the failure text is appended to a fixed prefix and is reported on the
// first values notice only.
TEST_F(ControllerTest, AHistoryThatCouldNotBeWrittenIsReportedOnce) {
  StartWindow();
  sensor.historyFailure = "/ro/History/E123456/20261213-170000-00.json: cannot be written";
  controller.OnNotice(kNoticeValues);
  ASSERT_EQ(view.informed.size(), 1u);
  EXPECT_EQ(view.informed[0], "Не удалось сохранить историю настроек датчика: "
                              "/ro/History/E123456/20261213-170000-00.json: cannot be written");
  controller.OnNotice(kNoticeValues);
  EXPECT_EQ(view.informed.size(), 1u);
}

// Ctrl+Shift+F6 turns command entry on: its controls, the all-values page and the send-command
// item appear; the same keys turn it off again.
TEST_F(ControllerTest, CtrlShiftF6TogglesCommandEntryMode) {
  StartWindow();
  sensor.state = kStateReady;
  EXPECT_TRUE(controller.OnKey(kKeyF6Pressed, true, true));
  EXPECT_TRUE(controller.CommandEntryMode());
  for (int id : kCommandControls) EXPECT_TRUE(view.visible[id]) << id;
  EXPECT_TRUE(view.pages[kPageAll]);
  EXPECT_TRUE(view.items[kActSendCommand].present);
  // F6 alone is taken but changes nothing.
  EXPECT_TRUE(controller.OnKey(kKeyF6Pressed, false, false));
  EXPECT_TRUE(controller.CommandEntryMode());
  controller.OnKey(kKeyF6Pressed, true, true);
  EXPECT_FALSE(view.items[kActSendCommand].present);
}

// A connect error while waiting for the link shows a reason that names the target, and the status
// tooltip copies it; command entry hides the reason, and going idle clears its text.
TEST_F(ControllerTest, ThePortReasonShowsWhileWaitingAndGivesWayToCommandEntry) {
  StartWindow();
  settings.connectionTarget = "/dev/ttyACM0";
  sensor.state = kStateWaitLink;
  sensor.connectError = kErrInvalidParameter;
  controller.OnSecondTimer();
  EXPECT_TRUE(view.visible[kIdPortReason]);
  EXPECT_NE(view.Text(kIdPortReason).find("/dev/ttyACM0"), std::string::npos);
  EXPECT_EQ(view.tooltips[kIdStatus], view.Text(kIdPortReason));
  controller.OnKey(kKeyF6Pressed, true, true);
  EXPECT_FALSE(view.visible[kIdPortReason]);

  sensor.state = kStateIdle;
  controller.OnSecondTimer();
  EXPECT_TRUE(view.Text(kIdPortReason).empty());
}

// Idle refuses the password dialog; once ready, with this tracker kind and software version, both
// the password and the log-request dialogs run, in the order they were chosen.
TEST_F(ControllerTest, SmallDialogsRunOnlyWhereTheRulesAllow) {
  StartWindow();
  controller.OnActionsMenu(kActChangePassword);  // idle: not allowed
  EXPECT_TRUE(view.dialogs.empty());
  sensor.state = kStateReady;
  sensor.trackerKind = 3;
  sensor.softwareVersion = 96;  // a tracker that relays the log
  controller.OnActionsMenu(kActChangePassword);
  controller.OnActionsMenu(kActRequestLog);
  EXPECT_EQ(view.dialogs, (std::vector<int>{kActChangePassword, kActRequestLog}));
}

// The settings are read at the moment the action is chosen: changing them to a tilt sensor after
// the menu was updated still keeps the tank window from opening.
TEST_F(ControllerTest, TheTankWindowOpensForAReadyFuelSensorOnly) {
  StartWindow();
  controller.OnActionsMenu(kActTankCalibration);  // idle
  EXPECT_EQ(view.tankWindows, 0);
  sensor.state = kStateReady;
  controller.UpdateActionsMenu();
  EXPECT_TRUE(view.items[kActTankCalibration].enabled);
  EXPECT_EQ(view.items[kActTankCalibration].text, "Тарировка бака...");
  controller.OnActionsMenu(kActTankCalibration);
  EXPECT_EQ(view.tankWindows, 1);
  settings.sensorId = "EU123456";
  settings.sensorType = kSensorTilt;
  controller.OnActionsMenu(kActTankCalibration);
  EXPECT_EQ(view.tankWindows, 1);
}

// Without a sensor: the item is there in every state, and Ctrl+T reaches it while the menu is not.
TEST_F(ControllerTest, AStoredTankSessionOpensWithoutASensorAndABadFileIsExplained) {
  // The data folder is redirected to a fresh temporary folder so that the session folder starts
  // out empty; the override is reset and the folder deleted at the end of the test.
  const std::string dir = MakeTemporaryFolder("zentrel-stored-");
  SetDataDirOverride(dir);
  StartWindow();
  const size_t callsBefore = sensor.calls.size();
  EXPECT_TRUE(view.items[kActOpenTankSession].enabled);
  EXPECT_EQ(view.items[kActOpenTankSession].text, "Открыть тарировку...");
  // tankSessionAnswer is still empty, so this choice is cancelled; with no session stored, the
  // dialog is given an empty folder.
  controller.OnActionsMenu(kActOpenTankSession);  // cancelled
  ASSERT_EQ(view.tankSessionFolders.size(), 1u);
  EXPECT_EQ(view.tankSessionFolders[0], "");  // no session stored yet: the documents folder

  tank::SessionParams p;
  p.sensorId = "E777777";
  // A session is saved under its default path, and after that the dialog opens in the session
  // folder; opening it loads the file without calling the sensor or showing a message.
  const std::string path = tank::DefaultSessionPath("E777777", 1700000000);
  ASSERT_TRUE(tank::EnsureSessionFolder(path));
  ASSERT_TRUE(tank::SaveSession(path, tank::TankSession(p, {{400, 0, 0, false}, {700, 20, 60000, false}})));
  view.tankSessionAnswer = path;
  controller.OnActionsMenu(kActOpenTankSession);
  EXPECT_EQ(view.tankSessionFolders.back(), tank::SessionFolder());
  ASSERT_EQ(view.storedTankSessions.size(), 1u);
  EXPECT_EQ(view.storedTankSessions[0].path, path);
  EXPECT_EQ(view.storedTankSessions[0].session.params.sensorId, "E777777");
  EXPECT_EQ(view.storedTankSessions[0].session.points.size(), 2u);
  EXPECT_TRUE(view.informed.empty());
  EXPECT_EQ(sensor.calls.size(), callsBefore);

  // The file is overwritten with a document that stops partway, so opening it fails: no session is
  // shown, and the message quotes the shown path and reports the file as cut short.
  ASSERT_TRUE(WriteFileAtomically(path, "{\"format\": \"zentrel-tank-session\", \"version\": 1, \"points\"", 0600));
  controller.OnActionsMenu(kActOpenTankSession);
  EXPECT_EQ(view.storedTankSessions.size(), 1u);
  ASSERT_EQ(view.informed.size(), 1u);
  // The file ends before its document does: said to be cut short.
  EXPECT_EQ(view.informed[0], "Тарировку не удалось открыть: shown " + path + " — файл обрезан: запись прервана, файл повреждён");
  SetDataDirOverride("");
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// The history items become enabled only when the second timer runs with the sensor ready; opening
// them records false for the plain history and true for the profile comparison.
TEST_F(ControllerTest, TheHistoryItemsOpenTheWindowOnlyWithAReadySensor) {
  StartWindow();
  controller.OnActionsMenu(kActSettingsHistory);  // idle: not allowed
  EXPECT_TRUE(view.historyWindows.empty());
  EXPECT_FALSE(view.items[kActSettingsHistory].enabled);
  sensor.state = kStateReady;
  controller.OnSecondTimer();
  EXPECT_TRUE(view.items[kActSettingsHistory].enabled);
  EXPECT_TRUE(view.items[kActCompareProfile].enabled);
  controller.OnActionsMenu(kActSettingsHistory);
  controller.OnActionsMenu(kActCompareProfile);
  EXPECT_EQ(view.historyWindows, (std::vector<bool>{false, true}));
}

// The values of the PW, PN and FP fields are shown as four stars whatever their length; other
// fields such as LL, and commands without fields, are shown unchanged.
TEST_F(ControllerTest, TheLastCommandShowsSensorPasswordsMasked) {
  StartWindow();
  const struct {
    const char* sent;
    const char* shown;
  } cases[] = {
      {"SP,PW:1:9999,PN:1:9999\r", "SP,PW:1:****,PN:1:****\r"},
      {"GL,PW:1:1234,LL:1:24\r", "GL,PW:1:****,LL:1:24\r"},
      {"SP,FP:1:555,PN:1:77\r", "SP,FP:1:****,PN:1:****\r"},
      {"GD\r", "GD\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    sensor.command = c.sent;
    controller.OnNotice(kNoticeCommand);
    EXPECT_EQ(view.Text(kIdLastCommand), c.shown);
  }
}

// Readings stay on screen but greyed out from the moment the link is lost, through reconnection
// and the settings read, until a values notice arrives in the ready state.
TEST_F(ControllerTest, ReadingsAreGreyedFromALostLinkUntilFreshValuesArrive) {
  StartWindow();
  sensor.state = kStateReady;
  LeaveStaleReading();
  controller.OnNotice(kNoticeStatus | kNoticeValues);
  const auto displaysEnabled = [&](bool enabled) {
    for (const ValueDisplay& d : ValueDisplaysFor(1)) EXPECT_EQ(view.enabled[d.id], enabled) << d.id;
  };
  displaysEnabled(true);
  // The link is lost: the old reading stays, greyed, through the reconnection and the settings
  // read, until the sensor's values come.
  for (int32_t state : {kStateWaitLink, kStateScanSensor, kStateReadSettings}) {
    SCOPED_TRACE(state);
    sensor.state = state;
    controller.OnNotice(kNoticeStatus);
    controller.OnSecondTimer();
    displaysEnabled(false);
    EXPECT_EQ(view.Text(kIdLevel), "1792");
  }
  // Being ready again is not enough: the displays stay greyed until fresh values arrive.
  sensor.state = kStateReady;
  controller.OnSecondTimer();
  displaysEnabled(false);
  controller.OnNotice(kNoticeStatus | kNoticeAnswer | kNoticeValues);
  displaysEnabled(true);
  // A write read back goes through the settings read without a loss.
  sensor.state = kStateReadSettings;
  controller.OnNotice(kNoticeStatus);
  displaysEnabled(true);
  sensor.state = kStateIdle;  // disconnected by the user
  controller.OnNotice(kNoticeStatus);
  displaysEnabled(false);
}

// The item text and the port-reason line follow the sensor's poll period on each second tick: 0
// means polling is off, and 5 gives the "every 5 s" text.
TEST_F(ControllerTest, ThePollingItemTogglesAndTheWindowShowsWhetherPollingIsOn) {
  StartWindow();
  sensor.state = kStateReady;
  controller.OnSecondTimer();
  EXPECT_EQ(view.items[kActStartPolling].text, "Включить обновление показаний");
  EXPECT_EQ(view.Text(kIdPortReason), "Обновление показаний выключено");
  EXPECT_TRUE(view.visible[kIdPortReason]);
  controller.OnActionsMenu(kActStartPolling);
  EXPECT_EQ(sensor.LastCall(), "StartPolling");
  sensor.pollPeriod = 5;
  controller.OnSecondTimer();
  EXPECT_EQ(view.items[kActStartPolling].text, "Выключить обновление показаний");
  EXPECT_TRUE(view.items[kActStartPolling].enabled);
  EXPECT_EQ(view.Text(kIdPortReason), "Обновление показаний включено (каждые 5 с)");
  // Chosen while a poll's read is under way, it still stops polling.
  sensor.state = kStateSendSensorCommand;
  controller.OnActionsMenu(kActStartPolling);
  EXPECT_EQ(sensor.LastCall(), "StopPolling");
  // A write ends polling: the window says so within the second.
  sensor.state = kStateReady;
  sensor.pollPeriod = 0;
  controller.OnSecondTimer();
  EXPECT_EQ(view.items[kActStartPolling].text, "Включить обновление показаний");
  EXPECT_EQ(view.Text(kIdPortReason), "Обновление показаний выключено");
  // When the sensor goes idle the polling line is hidden.
  sensor.state = kStateIdle;
  controller.OnSecondTimer();
  EXPECT_FALSE(view.visible[kIdPortReason]);
}

}  // namespace
}  // namespace zentrel

namespace zentrel {
namespace {

// The bar and its text under the status line follow the state machine's wait, each second too.
TEST_F(ControllerTest, LongWaitsShowTheirProgressAndTimeLeft) {
  StartWindow();
  EXPECT_FALSE(view.visible[kIdProgress]);
  sensor.state = kStateScanSensor;
  sensor.wait = {WaitKind::Search, 18'000, 60'000, 1'000, 19'000};
  controller.OnNotice(kNoticeStatus);
  EXPECT_TRUE(view.visible[kIdProgress]);
  EXPECT_TRUE(view.visible[kIdProgressText]);
  EXPECT_EQ(view.progress[kIdProgress], 300);
  EXPECT_EQ(view.Text(kIdProgressText), "Поиск датчика, осталось 42 с");

  sensor.wait.nowMs = 31'000;  // no notice: the second timer moves it on
  controller.OnSecondTimer();
  EXPECT_EQ(view.progress[kIdProgress], 500);
  EXPECT_EQ(view.Text(kIdProgressText), "Поиск датчика, осталось 30 с");

  sensor.state = kStateReadSensorLog;
  // Log download: 125 permille is one eighth, so about 90 of the 720 blocks are shown as received.
  sensor.wait = {WaitKind::SensorLog, 747, RecordsForBlocks(720), 0, 60'000};
  controller.OnNotice(kNoticeStatus);
  EXPECT_EQ(view.progress[kIdProgress], 125);
  EXPECT_EQ(view.Text(kIdProgressText), "Блоков получено: ~90 из 720, осталось ~7 мин");

  // The command-entry row gives way to the download's progress and comes back after it.
  controller.OnKey(kKeyF6Pressed, true, true);
  EXPECT_TRUE(view.visible[kIdProgress]);
  EXPECT_TRUE(view.visible[kIdProgressText]);
  for (int id : kCommandControls) EXPECT_FALSE(view.visible[id]) << id;

  sensor.state = kStateReady;
  sensor.wait = {};
  controller.OnNotice(kNoticeStatus);
  EXPECT_FALSE(view.visible[kIdProgress]);
  EXPECT_FALSE(view.visible[kIdProgressText]);
  for (int id : kCommandControls) EXPECT_TRUE(view.visible[id]) << id;
}

}  // namespace
}  // namespace zentrel
