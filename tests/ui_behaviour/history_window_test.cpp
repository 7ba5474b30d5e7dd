// The settings-history window's behaviour on the simulated sensor in virtual time: the snapshots
// the backend stored by itself, comparisons, a restore driven by the window's notices, a refused
// write, profiles and another sensor type.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "foundation/file.h"
#include "foundation/text_codec.h"
#include "sensor_control/sensor_notice.h"
#include "sensor_control/write_questions.h"
#include "sensor_history/history_store.h"
#include "sensor_history/profile.h"
#include "tests/foundation/temp_dir.h"
#include "tests/support/sensor_harness.h"
#include "ui/behaviour/history_window_controller.h"
#include "ui/behaviour/history_window_rules.h"

namespace zentrel {
namespace {

// Stands in for the window. Every call the controller makes is recorded in the public fields
// below, and dialogs are answered from fields a test fills in beforehand, so each test drives the
// controller and then reads what the window would show.
class RecordingHistoryView : public IHistoryWindowView {
public:
  void SetText(int id, const std::string& text) override { texts[id] = text; }
  void SetEnabled(int id, bool e) override { enabled[id] = e; }
  void ShowSnapshots(const std::vector<SnapshotRow>& r) override { rows = r; }
  void SelectSnapshot(int row) override { selected = row; }
  void ShowComparison(const CompareContent& c) override { comparison = c; }
  // Every question is kept so a test can count them. ANoToTheQuestionWritesNothing sets answers to
  // {false}, so its first question is declined and any later one would get a yes.
  bool Ask(const std::string& question) override {
    asked.push_back(question);
    return answers.empty() ? true : TakeAnswer();
  }
  void Inform(const std::string& text) override { informed.push_back(text); }
  // A success goes into both lists, so done.back() equals informed.back() only when the last
  // message came through here. Inform alone adds a message without the information icon.
  void InformDone(const std::string& text) override {
    informed.push_back(text);
    done.push_back(text);
  }
  // The choices are copied as the controller offered them, before the ticks are applied, so a test
  // sees the controller's defaults (wm_alg offered ticked). Only names present in chosen are
  // changed, and the dialog is always confirmed.
  bool ChooseSettings(std::vector<SettingChoice>& choices) override {
    offered = choices;
    for (SettingChoice& c : choices) {
      if (chosen.count(c.name)) c.chosen = chosen[c.name];
    }
    return true;
  }
  // The controller's proposed name is kept for checking (profile-E-E123456.json for this sensor),
  // and savePath is returned both as the chosen file and as the path to show.
  std::string AskSaveFileName(const std::string& proposedName, std::string& shownPath) override {
    proposed = proposedName;
    shownPath = savePath;
    return savePath;
  }
  std::string AskOpenFileName(std::string& shownPath) override {
    shownPath = openPath;
    return openPath;
  }
  void CloseWindow() override { ++closed; }

  // Only reached from Ask while answers is not empty; taking the front means the answers are used
  // in the order given.
  bool TakeAnswer() {
    const bool a = answers.front();
    answers.erase(answers.begin());
    return a;
  }

  std::map<int, std::string> texts;
  std::map<int, bool> enabled;
  std::vector<SnapshotRow> rows;
  // Starts at -2. That differs from every row index and from the -1 the controller selects when it
  // compares with a profile, so a selection the controller never set stands out.
  int selected = -2;
  CompareContent comparison;
  std::vector<bool> answers;  // given in turn; OK once they run out
  std::vector<std::string> asked, informed, done;  // done: the successes among informed
  std::vector<SettingChoice> offered;
  std::map<std::string, bool> chosen;  // by name: what the user ticks or unticks
  std::string savePath, openPath, proposed;
  int closed = 0;
};

// The window's controller on the real backend over the simulator; the state machine's notices
// reach it as the main window forwards them.
class HistoryWindowTest : public ::testing::Test, public IEventTarget {
protected:
  // The id set before Start picks the simulated sensor and its type (E123456 here, EU123456 for
  // the tilt test). Waiting for Ready lets the first settings read finish; the backend stores that
  // read as the oldest snapshot, listed as the first saved.
  void Open(const char* id) {
    h.options.sensor.id = id;
    h.Start();
    backend = MakeSensorBackend(h.sensor);
    noticeWindow = h.loop.CreateEventWindow(this);
    // Notices go to the fixture's event window, and OnMessage hands them to the controller.
    // Notices that arrive before StartWindow has made a controller are dropped.
    backend->SetOwner(noticeWindow, SensorNoticeMessage());
    ASSERT_TRUE(h.RunUntilState(CSensor::Ready));
  }
  void TearDown() override {
    if (noticeWindow) h.loop.DestroyEventWindow(noticeWindow);
  }
  // Only the sensor notice message is forwarded, with its notice code carried in wParam, as the
  // main window passes it.
  void OnMessage(uint32_t msg, uintptr_t wParam, intptr_t) override {
    if (controller && msg == SensorNoticeMessage()) controller->OnNotice(static_cast<uint32_t>(wParam));
  }
  void OnTimerExpired(uint32_t) override {}

  // The command goes straight to the simulated sensor, not through the backend. The backend's
  // newest snapshot therefore no longer matches the sensor until ReadAgain. The assertion checks
  // the answer's third character and prints the command and answer if it fails.
  void ChangeBehindTheProgram(const std::string& command) {
    const std::string answer = h.tracker->Sensor().Execute(command);
    ASSERT_TRUE(answer.size() > 3 && answer[2] == 'O') << command << ": " << answer;
  }
  // A new settings read, as a page's read button does: the backend stores its snapshot.
  void ReadAgain() {
    // The call must report 1. Waiting until the state machine is ready again gives the backend
    // time to store the new snapshot.
    ASSERT_EQ(backend->SendParameterCommand(CmdGetAll, false), 1);
    ASSERT_TRUE(h.RunUntilReadyAgain());
  }
  // The clock is fixed at 1'800'000'000 so the window's times do not depend on the machine. Start
  // fills the view at once, so tests read it right after.
  void StartWindow() {
    controller = std::make_unique<HistoryWindowController>(*backend, AppSettings(), view, history::HistoryFolder(),
                                                           [] { return int64_t{1'800'000'000}; });
    controller->Start();
  }
  // Runs the loop until the controller no longer reports a restore in progress. Returns false if
  // the loop's limit of 600'000 runs out first, which the tests assert against.
  bool RunRestoreToEnd() {
    return h.loop.RunUntil([&] { return !controller->Restoring(); }, 600'000);
  }
  // Each bool adds 0 or 1. Differing rows are listed first, so the count is also the index of the
  // first row that is alike.
  size_t Differing() const {
    size_t n = 0;
    for (const CompareRow& r : view.comparison.rows) n += r.differs;
    return n;
  }
  // Writable settings are shown with a "* " prefix, so tests look up "* LK". Returns null when no
  // row has the name, hence the ASSERT_NE before each use.
  const CompareRow* Row(const std::string& name) const {
    for (const CompareRow& r : view.comparison.rows) {
      if (r.name == name) return &r;
    }
    return nullptr;
  }

  testing::SensorHarness h;
  std::unique_ptr<ISensorBackend> backend;
  EventHandle noticeWindow = 0;
  RecordingHistoryView view;
  // Declared after backend and view so it is destroyed before them, since the controller was given
  // the backend and the view by reference.
  std::unique_ptr<HistoryWindowController> controller;
};

// One change made behind the program plus one read give two snapshots. The newest comes first and
// names wm_sm as changed; it is compared with the sensor just read, so nothing differs.
TEST_F(HistoryWindowTest, ListsTheStoredSnapshotsNewestFirstAndComparesTheNewestWithTheSensor) {
  Open("E123456");
  ChangeBehindTheProgram("SW,WM:1:5");
  ReadAgain();
  StartWindow();
  ASSERT_EQ(view.rows.size(), 2u);
  EXPECT_NE(view.rows[0].changed.find("wm_sm"), std::string::npos) << view.rows[0].changed;
  EXPECT_EQ(view.rows[1].changed, "первый сохранённый");
  EXPECT_EQ(view.selected, 0);
  EXPECT_EQ(view.comparison.rightTitle, "Датчик сейчас");
  EXPECT_EQ(Differing(), 0u);
  EXPECT_EQ(view.texts[kIdHistorySummary], "Различий нет");
  EXPECT_FALSE(view.comparison.rows.empty());  // the settings alike are listed too
  EXPECT_NE(view.texts[kIdHistoryHeading].find("E123456"), std::string::npos);
  EXPECT_TRUE(view.enabled[kIdHistoryRestore]);
  EXPECT_TRUE(view.enabled[kIdHistorySaveProfile]);
}

TEST_F(HistoryWindowTest, ComparesTwoChosenOlderOnTheLeftAndOneAgainstTheSensorWritableFirst) {
  Open("E123456");
  ChangeBehindTheProgram("SD,LK:1:300,HK:1:3000");
  ChangeBehindTheProgram("SW,WM:1:5");
  ReadAgain();
  StartWindow();
  ASSERT_EQ(view.rows.size(), 2u);

  // Choosing two rows compares the snapshots with each other. The older one (row 1) goes on the
  // left whatever order the indices come in.
  controller->OnSelectionChanged({0, 1});
  EXPECT_EQ(view.comparison.leftTitle, view.rows[1].time);
  EXPECT_EQ(view.comparison.rightTitle, view.rows[0].time);
  ASSERT_NE(Row("* LK"), nullptr);
  EXPECT_TRUE(Row("* LK")->differs);
  EXPECT_EQ(Row("* LK")->right, "300");
  EXPECT_FALSE(view.enabled[kIdHistoryRestore]);  // two snapshots: nothing to restore to
  EXPECT_FALSE(view.enabled[kIdHistorySaveProfile]);

  // A single older snapshot is compared against the sensor. LK, HK and the work mode have changed
  // since, so at least three rows differ.
  controller->OnSelectionChanged({1});
  EXPECT_EQ(view.comparison.rightTitle, "Датчик сейчас");
  ASSERT_GE(Differing(), 3u);
  // Differences come first, the writable ones before the others, as a restore writes them.
  for (size_t i = 0; i < view.comparison.rows.size(); ++i) {
    SCOPED_TRACE(view.comparison.rows[i].name);
    // Holds true for exactly the first Differing() rows, so no differing row follows one that is
    // alike.
    EXPECT_EQ(view.comparison.rows[i].differs, i < Differing());
  }
  EXPECT_EQ(view.comparison.rows[0].name.rfind("* ", 0), 0u);
  EXPECT_NE(view.texts[kIdHistorySummary].find("Различий: "), std::string::npos);
  EXPECT_TRUE(view.enabled[kIdHistoryRestore]);
}

// The simulator starts with LK 220 and HK 3850, as the question text and the values after the
// restore show. The work mode and calibration changed behind the program are written back.
TEST_F(HistoryWindowTest, RestoreAsksOnceWithDescriptionsAndValuesWritesReadsBackAndComparesAgain) {
  Open("E123456");
  const std::string wm = h.tracker->Sensor().Value("WM");
  ChangeBehindTheProgram("SW,WM:1:5");
  ChangeBehindTheProgram("SD,LK:1:300,HK:1:3000");
  ReadAgain();
  StartWindow();
  controller->OnSelectionChanged({1});
  controller->OnRestore();
  // One question, naming each parameter by its description, with its values.
  ASSERT_EQ(view.asked.size(), 1u);
  EXPECT_NE(view.asked[0].find("Нижнее калибровочное значение параметра: 300 → 220"), std::string::npos) << view.asked[0];
  EXPECT_EQ(view.asked[0].find("LK:"), std::string::npos) << view.asked[0];
  EXPECT_EQ(view.asked[0].find("wm_sm"), std::string::npos) << view.asked[0];
  // While the restore runs the window cannot be closed: the close button is disabled and a close
  // request is refused.
  EXPECT_TRUE(controller->Restoring());
  EXPECT_FALSE(view.enabled[kIdHistoryClose]);
  EXPECT_FALSE(controller->OnCloseRequest());
  ASSERT_TRUE(RunRestoreToEnd());
  EXPECT_EQ(controller->LastRestore().outcome, history::RestoreResult::Done);
  // Two writes, the work mode and the calibration values: the two setting groups this restore had
  // to change.
  EXPECT_EQ(controller->LastRestore().written, 2u);
  EXPECT_EQ(h.tracker->Sensor().Value("WM"), wm);
  EXPECT_EQ(h.tracker->Sensor().Value("LK"), "220");
  EXPECT_EQ(h.tracker->Sensor().Value("HK"), "3850");
  // Compared again with what the sensor read back.
  EXPECT_EQ(view.texts[kIdHistorySummary], "Различий нет");
  ASSERT_FALSE(view.informed.empty());
  EXPECT_EQ(view.informed.back(), "Настройки записаны и прочитаны из датчика снова: различий нет.");
  ASSERT_FALSE(view.done.empty());  // a success, with the information icon
  EXPECT_EQ(view.done.back(), view.informed.back());
  EXPECT_TRUE(view.enabled[kIdHistoryClose]);
  // Each write's read back is a new snapshot, listed at once; the one restored from (the
  // oldest) stays chosen at its new row.
  ASSERT_EQ(view.rows.size(), 4u);
  // The restore's two read-backs add two snapshots at the top. The snapshot restored from
  // therefore moves from row 1 to row 3 and stays selected.
  EXPECT_EQ(view.selected, 3);
  EXPECT_EQ(view.rows[3].changed, "первый сохранённый");
}

TEST_F(HistoryWindowTest, ANoToTheQuestionWritesNothing) {
  Open("E123456");
  ChangeBehindTheProgram("SW,WM:1:5");
  ChangeBehindTheProgram("SD,LK:1:300,HK:1:3000");
  ReadAgain();
  StartWindow();
  controller->OnSelectionChanged({1});
  {
    // A single false declines the window's one question. No command is sent, and the sensor keeps
    // the values changed behind the program.
    view.answers = {false};
    view.asked.clear();
    controller->OnRestore();
    EXPECT_EQ(view.asked.size(), 1u);
    EXPECT_FALSE(controller->Restoring());
    EXPECT_EQ(h.sensor->State(), CSensor::Ready);
    EXPECT_EQ(h.tracker->Sensor().Value("WM"), "5");
    EXPECT_EQ(h.tracker->Sensor().Value("LK"), "300");
  }
}

TEST_F(HistoryWindowTest, ARefusedWriteStopsTheRestoreAndNamesTheSetting) {
  Open("E123456");
  ChangeBehindTheProgram("SW,WM:1:5");
  ChangeBehindTheProgram("SD,LK:1:300,HK:1:3000");
  ReadAgain();
  StartWindow();
  controller->OnSelectionChanged({1});
  // From here the simulator refuses every write, so the restore stops at its first write, the work
  // mode. The message names that setting and reports no commands written, and LK keeps the value
  // it had.
  h.tracker->Sensor().SetRefuseWrites(true);
  controller->OnRestore();
  ASSERT_TRUE(RunRestoreToEnd());
  EXPECT_EQ(controller->LastRestore().outcome, history::RestoreResult::Refused);
  ASSERT_FALSE(view.informed.empty());
  EXPECT_EQ(view.informed.back().rfind("Датчик отказался записать: wm_", 0), 0u) << view.informed.back();
  EXPECT_NE(view.informed.back().find("записано команд: 0"), std::string::npos) << view.informed.back();
  EXPECT_TRUE(view.done.empty());  // a failure keeps the warning icon
  EXPECT_EQ(h.tracker->Sensor().Value("LK"), "300");  // nothing after the refusal
  EXPECT_TRUE(view.enabled[kIdHistoryRestore]);
}

// EU123456 makes the simulator a tilt sensor; its TO and TF are restored from 30 and 45 back to 5
// and 10.
TEST_F(HistoryWindowTest, TiltTimesRestoredWithoutThePagesQuestion) {
  Open("EU123456");
  ChangeBehindTheProgram("ST,TO:1:30,TF:1:45");
  ReadAgain();
  StartWindow();
  controller->OnSelectionChanged({1});
  ASSERT_NE(Row("* TO"), nullptr);
  controller->OnRestore();
  EXPECT_EQ(view.asked.size(), 1u);  // only the window's own question before writing
  ASSERT_TRUE(RunRestoreToEnd());
  EXPECT_EQ(controller->LastRestore().outcome, history::RestoreResult::Done);
  EXPECT_EQ(h.tracker->Sensor().Value("TO"), "5");
  EXPECT_EQ(h.tracker->Sensor().Value("TF"), "10");
}

TEST_F(HistoryWindowTest, SavesChosenSettingsAsAProfileAndComparesTheSensorWithIt) {
  Open("E123456");
  StartWindow();
  testing::TempDir dir;
  view.savePath = dir.Path() + "mode.json";
  view.chosen = {{"LK", false}, {"HK", false}};  // the work mode only
  // Saving offers the sensor's settings with LK and HK unticked, so the file holds only the four
  // work-mode values; reading it back as a profile checks this.
  controller->OnSaveProfile();
  EXPECT_EQ(view.proposed, "profile-E-E123456.json");
  ASSERT_FALSE(view.offered.empty());
  EXPECT_EQ(view.offered[0].shownName, "* wm_alg");
  EXPECT_TRUE(view.offered[0].chosen);
  std::string text, error;
  ASSERT_TRUE(history::ReadTextFile(view.savePath, text, error)) << error;
  history::Profile profile;
  ASSERT_TRUE(history::ProfileFromJson(text, profile, error)) << error;
  EXPECT_EQ(history::JoinNames(profile.Names()), "wm_alg, wm_rng, wm_sm, wm_tc");
  ASSERT_EQ(view.done.size(), 1u);  // "Профиль ... сохранён": the information icon
  EXPECT_NE(view.done[0].find("сохранён в файл"), std::string::npos) << view.done[0];

  ChangeBehindTheProgram("SW,WM:1:5");
  ChangeBehindTheProgram("SD,LK:1:300,HK:1:3000");
  ReadAgain();
  view.openPath = view.savePath;
  // The profile saved earlier is opened after the sensor's work mode and calibration have changed.
  // Only the profile's four settings are compared, and no snapshot row stays selected.
  controller->OnCompareWithProfile();
  EXPECT_EQ(view.selected, -1);
  EXPECT_EQ(view.comparison.leftTitle, "Профиль");
  EXPECT_EQ(view.comparison.rows.size(), 4u);  // the profile's settings only
  EXPECT_GE(Differing(), 1u);
  ASSERT_NE(Row("* wm_sm"), nullptr);
  EXPECT_TRUE(Row("* wm_sm")->differs);
  // The restore writes only what the profile holds: the work mode comes back and LK keeps 300.
  controller->OnRestore();
  ASSERT_TRUE(RunRestoreToEnd());
  EXPECT_EQ(controller->LastRestore().outcome, history::RestoreResult::Done);
  EXPECT_EQ(h.tracker->Sensor().Value("LK"), "300");  // not in the profile: left alone
  EXPECT_EQ(Differing(), 0u);
}

TEST_F(HistoryWindowTest, AProfileOfAnotherSensorTypeIsComparedButNotWritten) {
  Open("E123456");
  StartWindow();
  testing::TempDir dir;
  // A hand-built snapshot of a tilt sensor gives a one-setting profile of a different type from
  // the E sensor opened.
  history::Snapshot tilt;
  tilt.sensorType = kSensorTilt;
  tilt.values.push_back({"TO", kTypeInt, "5", 5, "time on"});
  history::Profile profile;
  std::string error;
  ASSERT_TRUE(history::MakeProfile(tilt, {"TO"}, profile, error)) << error;
  view.openPath = dir.Path() + "tilt.json";
  ASSERT_TRUE(WriteFileAtomically(view.openPath, history::ProfileToJson(profile), 0644));
  ASSERT_TRUE(controller->StartWithProfile());
  EXPECT_NE(view.texts[kIdHistorySummary].find("другого типа (EU, датчик — E)"), std::string::npos)
      << view.texts[kIdHistorySummary];
  const size_t states = h.states.size();
  // The type check comes before any question: nothing is asked, no command is sent, and the
  // message names both types.
  controller->OnRestore();
  EXPECT_TRUE(view.asked.empty());
  ASSERT_FALSE(view.informed.empty());
  EXPECT_EQ(view.informed.back(),
            "Восстановление отклонено: настройки для датчика типа EU, а датчик E123456 — типа E.");
  EXPECT_EQ(h.states.size(), states);  // no command sent
}

TEST_F(HistoryWindowTest, AFileThatIsNoProfileIsNamedAndLeavesTheWindowWithoutOne) {
  Open("E123456");
  testing::TempDir dir;
  view.openPath = dir.Path() + "other.json";
  // The file is valid JSON but not a profile; the window names the file and keeps the comparison
  // it had.
  ASSERT_TRUE(WriteFileAtomically(view.openPath, "{\"format\":\"something else\"}", 0644));
  StartWindow();
  view.informed.clear();
  controller->OnCompareWithProfile();
  ASSERT_EQ(view.informed.size(), 1u);
  EXPECT_EQ(view.informed[0].rfind("Файл " + view.openPath + " не прочитан как профиль настроек: ", 0), 0u);
  EXPECT_EQ(view.comparison.rightTitle, "Датчик сейчас");  // still the newest snapshot's comparison
  view.openPath.clear();  // cancelled
  EXPECT_FALSE(controller->StartWithProfile());
}

// A restore cut short tells the window's user, write by write, what the sensor now has.
TEST(HistoryWindowRules, ARestoreCutShortListsEachWrite) {
  // Built by hand. Writes and states are parallel, so each write's names get one line with its
  // state, and a write's names are joined as "LK, HK".
  history::RestoreResult r;
  r.outcome = history::RestoreResult::LinkFailed;
  r.setting = "LK, HK";
  r.writes = {{CmdSetMode, nullptr, {"wm_sm"}}, {CmdSetCalibration, kAskManualCalibration, {"LK", "HK"}},
              {CmdSetTimes, nullptr, {"TO"}}};
  r.states = {history::WriteState::Written, history::WriteState::Unknown, history::WriteState::NotReached};
  const std::string text = RestoreOutcomeText(r, "E123456", 1, 1);
  EXPECT_NE(text.find("\nwm_sm: записано"), std::string::npos) << text;
  EXPECT_NE(text.find("\nLK, HK: неизвестно"), std::string::npos) << text;
  EXPECT_NE(text.find("\nTO: не записано"), std::string::npos) << text;
  r.outcome = history::RestoreResult::Refused;
  r.states = {history::WriteState::Written, history::WriteState::Refused, history::WriteState::NotReached};
  EXPECT_NE(RestoreOutcomeText(r, "E123456", 1, 1).find("\nLK, HK: отклонено датчиком"), std::string::npos);
}

}  // namespace
}  // namespace zentrel
