// Restore and profiles on the simulated sensor, both types: the writes the pages would send, each
// after the page's question, read back and compared again.
#include <gtest/gtest.h>

#include <optional>

#include "foundation/text_codec.h"

#include "sensor_control/write_questions.h"
#include "sensor_history/profile.h"
#include "sensor_history/setting_limits.h"
#include "tests/sensor_history/history_fixture.h"

namespace zentrel {
namespace {

using testing::HistorySession;
using testing::TestRestoreLink;

// A snapshot target has an empty name list, and the restore then considers every setting in it. A
// profile target passes its names, so only those are compared and written.
history::RestoreTarget FromSnapshot(const history::Snapshot& s) { return {s, {}}; }
history::RestoreTarget FromProfile(const history::Profile& p) { return {p.AsSnapshot(), p.Names()}; }

TEST(Restore, FuelSensorBackToTheSnapshotAfterTheCalibrationQuestion) {
  HistorySession s("E123456");
  ASSERT_TRUE(s.Connect());
  const history::Snapshot saved = s.Now();
  const std::string wm = s.SimValue("WM");
  // The saved snapshot holds what the simulated sensor had at connection, which is why the
  // expected read-back values are 220 and 3850.
  s.ChangeBehindTheProgram("SW,WM:1:5");  // smoothing 5, no table, 1024, compensation on
  s.ChangeBehindTheProgram("SD,LK:1:300,HK:1:3000");
  ASSERT_TRUE(s.ReadAgain());

  TestRestoreLink link(s);
  const history::RestoreResult r = history::RunRestore(FromSnapshot(saved), link, false);
  EXPECT_EQ(r.outcome, history::RestoreResult::Done) << r.error << r.setting;
  // Mode goes first and calibration second, each as one command: LK and HK both travel in
  // CmdSetCalibration. The calibration question is asked once, before that write.
  EXPECT_EQ(link.sent, (std::vector<int>{CmdSetMode, CmdSetCalibration}));
  EXPECT_EQ(link.asked, std::vector<std::string>{kAskManualCalibration});
  EXPECT_EQ(r.written, 2u);
  // Remaining is empty because, after the writes, the sensor is read back and compared with the
  // target again. Before keeps the differences found ahead of writing.
  EXPECT_TRUE(r.remaining.empty());
  EXPECT_FALSE(r.before.empty());
  EXPECT_EQ(s.SimValue("WM"), wm);
  EXPECT_EQ(s.SimValue("LK"), "220");
  EXPECT_EQ(s.SimValue("HK"), "3850");
}

// TO and TF travel together in CmdSetTimes, and nothing is asked before it. The values 5 and 10
// are the ones read at connection.
TEST(Restore, TiltTimesWrittenWithoutAQuestionAsThePageDoes) {
  HistorySession s("EU123456");
  ASSERT_TRUE(s.Connect());
  const history::Snapshot saved = s.Now();
  s.ChangeBehindTheProgram("ST,TO:1:30,TF:1:45");
  ASSERT_TRUE(s.ReadAgain());
  TestRestoreLink link(s);
  const history::RestoreResult r = history::RunRestore(FromSnapshot(saved), link, false);
  EXPECT_EQ(r.outcome, history::RestoreResult::Done);
  EXPECT_EQ(link.sent, std::vector<int>{CmdSetTimes});
  EXPECT_TRUE(link.asked.empty());
  EXPECT_EQ(s.SimValue("TO"), "5");
  EXPECT_EQ(s.SimValue("TF"), "10");
}

// The target is the current read itself, so nothing differs and no command goes out.
TEST(Restore, NothingDiffersNothingSent) {
  HistorySession s("EU123456");
  ASSERT_TRUE(s.Connect());
  TestRestoreLink link(s);
  EXPECT_EQ(history::RunRestore(FromSnapshot(s.Now()), link, false).outcome, history::RestoreResult::NothingToDo);
  EXPECT_TRUE(link.sent.empty());
}

// A dry run plans one write (CmdSetTimes for both times) and lists both differences as remaining,
// yet sends nothing, so TO is still 30.
TEST(Restore, DryRunOnlySays) {
  HistorySession s("EU123456");
  ASSERT_TRUE(s.Connect());
  const history::Snapshot saved = s.Now();
  s.ChangeBehindTheProgram("ST,TO:1:30,TF:1:45");
  ASSERT_TRUE(s.ReadAgain());
  TestRestoreLink link(s);
  const history::RestoreResult r = history::RunRestore(FromSnapshot(saved), link, true);
  EXPECT_EQ(r.outcome, history::RestoreResult::DryRun);
  EXPECT_EQ(r.writes.size(), 1u);
  EXPECT_EQ(r.remaining.size(), 2u);
  EXPECT_TRUE(link.sent.empty());
  EXPECT_EQ(s.SimValue("TO"), "30");
}

// A fuel snapshot aimed at a tilt sensor is refused before any write, and the error names the
// connected sensor's id.
TEST(Restore, AnotherSensorTypeIsRefused) {
  HistorySession fuel("E123456");
  ASSERT_TRUE(fuel.Connect());
  const history::Snapshot fuelSettings = fuel.Now();
  HistorySession tilt("EU123456");
  ASSERT_TRUE(tilt.Connect());
  TestRestoreLink link(tilt);
  const history::RestoreResult r = history::RunRestore(FromSnapshot(fuelSettings), link, false);
  EXPECT_EQ(r.outcome, history::RestoreResult::WrongType);
  EXPECT_NE(r.error.find("EU123456"), std::string::npos) << r.error;
  EXPECT_TRUE(link.sent.empty());
}

TEST(Restore, RefusedWriteStopsAndNamesTheSetting) {
  HistorySession s("E123456");
  ASSERT_TRUE(s.Connect());
  const history::Snapshot saved = s.Now();
  s.ChangeBehindTheProgram("SW,WM:1:5");
  s.ChangeBehindTheProgram("SD,LK:1:300,HK:1:3000");
  ASSERT_TRUE(s.ReadAgain());
  s.h.tracker->Sensor().SetRefuseWrites(true);
  TestRestoreLink link(s);
  const history::RestoreResult r = history::RunRestore(FromSnapshot(saved), link, false);
  EXPECT_EQ(r.outcome, history::RestoreResult::Refused);
  ASSERT_EQ(r.writes.size(), 2u);
  EXPECT_EQ(r.setting, history::JoinNames(r.writes[0].names));
  EXPECT_NE(r.setting.find("wm_sm"), std::string::npos) << r.setting;
  EXPECT_EQ(link.sent, std::vector<int>{CmdSetMode});  // stopped at the first refusal
  EXPECT_EQ(s.SimValue("LK"), "300");
}

// The calibration question comes before any write, even though the mode write goes first.
// Declining it therefore leaves WM at 5 as well. r.setting joins the names of the write the
// question belonged to, with a comma and a space.
TEST(Restore, DeclinedQuestionWritesNothingAtAll) {
  HistorySession s("E123456");
  ASSERT_TRUE(s.Connect());
  const history::Snapshot saved = s.Now();
  s.ChangeBehindTheProgram("SW,WM:1:5");  // written first, without a question of its own
  s.ChangeBehindTheProgram("SD,LK:1:300,HK:1:3000");
  ASSERT_TRUE(s.ReadAgain());
  TestRestoreLink link(s);
  link.answer = false;
  const history::RestoreResult r = history::RunRestore(FromSnapshot(saved), link, false);
  EXPECT_EQ(r.outcome, history::RestoreResult::Declined);
  EXPECT_EQ(r.setting, "LK, HK");
  EXPECT_TRUE(link.sent.empty());
  EXPECT_EQ(s.SimValue("WM"), "5");
  EXPECT_EQ(s.SimValue("LK"), "300");
}

// Each case makes a profile on a model sensor after a change and passes it through JSON and back.
// It is then restored onto a fresh sensor whose LK drifted outside the profile. Exactly one
// command must go out, the profile's setting must match the model, and LK must keep 300.
TEST(Restore, ProfileWritesOnlyItsSettingsOnBothTypes) {
  struct Case {
    const char* id;
    const char* change;  // on the sensor the profile was made from
    std::vector<std::string> keep;
    const char* name;    // a setting the profile sets
    const char* other;   // a setting it leaves alone
  };
  // WM 259 is 0x103, the same word the comparison tests use with smoothing 3.
  for (const Case& c : {Case{"E123456", "SW,WM:1:259", {"WM"}, "WM", "LK"},
                        Case{"EU123456", "ST,TO:1:30,TF:1:45", {"TO", "TF"}, "TO", "LK"}}) {
    SCOPED_TRACE(c.id);
    HistorySession model(c.id);
    ASSERT_TRUE(model.Connect());
    model.ChangeBehindTheProgram(c.change);
    ASSERT_TRUE(model.ReadAgain());
    history::Profile profile;
    std::string error;
    ASSERT_TRUE(history::MakeProfile(model.Now(), c.keep, profile, error)) << error;
    std::string json = history::ProfileToJson(profile);
    history::Profile read;
    ASSERT_TRUE(history::ProfileFromJson(json, read, error)) << error;

    HistorySession s(c.id);
    ASSERT_TRUE(s.Connect());
    s.ChangeBehindTheProgram("SD,LK:1:300,HK:1:3000");  // a drift the profile does not cover
    ASSERT_TRUE(s.ReadAgain());
    TestRestoreLink link(s);
    const history::RestoreResult r = RunRestore(FromProfile(read), link, false);
    EXPECT_EQ(r.outcome, history::RestoreResult::Done) << r.error;
    EXPECT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(s.SimValue(c.name), model.SimValue(c.name));
    EXPECT_EQ(s.SimValue(c.other), "300");
  }
}

// Files that say one thing and would write another, or what no window sends: each is refused
// whole before any write, naming the setting, and the sensor keeps what it had.
struct UnsafeSetting {
  // Names the test instance in gtest's output.
  const char* label;
  const char* sensor;
  const char* name;
  // Written in UTF-8 here and converted to CP1251 before it goes into the target.
  const char* text;
  // No value stands for text that gives no number.
  std::optional<int64_t> value;
  const char* says;  // part of the message
};

// gtest uses this overload to print a parameter, so a failure shows the label rather than the
// struct's bytes.
void PrintTo(const UnsafeSetting& c, std::ostream* os) { *os << c.label; }

class RestoreRefuses : public ::testing::TestWithParam<UnsafeSetting> {};

TEST_P(RestoreRefuses, BeforeAnyWriteNamingTheSetting) {
  const UnsafeSetting& c = GetParam();
  HistorySession s(c.sensor);
  ASSERT_TRUE(s.Connect());
  const std::string wm = s.SimValue("WM"), lk = s.SimValue("LK");
  // As a profile brings it: the one setting, without the word it may belong to.
  history::Snapshot target;
  // The type comes from the id so that it matches the connected sensor, letting the value checks
  // decide the outcome.
  target.sensorType = SensorTypeFromId(c.sensor);
  target.values.push_back({c.name, kTypeInt, Utf8ToCp1251(c.text), c.value, ""});
  // The dry run must refuse just like the real run, before any question or command. Afterwards WM
  // and LK must be unchanged.
  for (bool dryRun : {true, false}) {
    TestRestoreLink link(s);
    // The name list holds only this setting, as a profile would pass it.
    const history::RestoreResult r = history::RunRestore({target, {c.name}}, link, dryRun);
    EXPECT_EQ(r.outcome, history::RestoreResult::Unwritable);
    EXPECT_EQ(r.setting, c.name);
    EXPECT_NE(r.error.find(c.name), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
    EXPECT_TRUE(link.sent.empty());
    EXPECT_TRUE(link.asked.empty());
  }
  EXPECT_EQ(s.SimValue("WM"), wm);
  EXPECT_EQ(s.SimValue("LK"), lk);
}

// The cases cover a number outside its range, text and value that disagree, text that is no
// number, and a number beyond what the command carries. The lambda names each instance by its
// label.
INSTANTIATE_TEST_SUITE_P(
    Files, RestoreRefuses,
    ::testing::Values(
        // 255 would spill into the thermal compensation bits of the work-mode word.
        UnsafeSetting{"SmoothingOutOfRange", "E123456", "wm_sm", "255", 255, "outside 0..15"},
        UnsafeSetting{"TextAndValueDisagree", "E123456", "wm_sm", "3", 12, "\"3\" as its text but 12"},
        UnsafeSetting{"TextEditedByHand", "E123456", "LK", "500", 220, "\"500\" as its text but 220"},
        UnsafeSetting{"WordAndValueDisagree", "E123456", "wm_tc", "включена", 1, "as its text but 1"},
        UnsafeSetting{"TextThatIsNoNumber", "E123456", "HK", "много", std::nullopt, "has no number"},
        UnsafeSetting{"FlagOutOfRange", "E123456", "wm_alg", "2", 2, "outside 0..1"},
        UnsafeSetting{"NegativeTime", "EU123456", "TO", "-5", -5, "outside 0.."},
        UnsafeSetting{"BeyondTheCommand", "EU123456", "TF", "4294967295", 4294967295, "outside 0.."}),
    [](const ::testing::TestParamInfo<UnsafeSetting>& info) { return std::string(info.param.label); });

// The value is a number, but the entry's type is text, and that alone makes it unwritable.
TEST(Restore, TheFileMustHoldANumberSetting) {
  HistorySession s("EU123456");
  ASSERT_TRUE(s.Connect());
  history::Snapshot target;
  target.sensorType = kSensorTilt;
  target.values.push_back({"TO", kTypeText, "30", 30, ""});
  TestRestoreLink link(s);
  const history::RestoreResult r = history::RunRestore({target, {"TO"}}, link, false);
  EXPECT_EQ(r.outcome, history::RestoreResult::Unwritable);
  EXPECT_NE(r.error.find("TO is not a number setting"), std::string::npos) << r.error;
  EXPECT_TRUE(link.sent.empty());
}

// The same files as profiles are refused by the reader, so the diff, the check and the fleet see
// them refused too, not "no differences".
TEST(ProfileReader, RefusesWhatRestoreWouldRefuseNamingTheSetting) {
  // The settings array is left open: each case appends one setting and closes it with "]}".
  const char* head = R"({"format":"zentrel-settings-profile","version":1,"sensor_type":1,"settings":[)";
  struct Case {
    const char* setting;
    const char* says;
  };
  // The reader gives the same reasons restore gives, plus a duplicated key inside one setting.
  for (const Case& c : {Case{R"({"name":"wm_sm","type":1,"text":"255","value":255})", "wm_sm is 255, outside 0..15"},
                        Case{R"({"name":"wm_sm","type":1,"text":"3","value":12})", "wm_sm says \"3\""},
                        Case{R"({"name":"LK","type":1,"text":"500","value":220})", "LK says \"500\""},
                        Case{R"({"name":"wm_sm","type":1,"text":"3","value":3,"value":12})", "\"value\" is given twice"}}) {
    SCOPED_TRACE(c.setting);
    history::Profile p;
    std::string error;
    EXPECT_FALSE(history::ProfileFromJson(std::string(head) + c.setting + "]}", p, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  history::Profile p;
  std::string error;
  // This text is the one the comparison shows for the 0x80 side, and with value 1 it agrees, so
  // the profile is accepted.
  EXPECT_TRUE(history::ProfileFromJson(std::string(head) + R"({"name":"wm_tc","type":1,"text":"выключена","value":1}]})", p, error)) << error;
  // With no value given, the number comes from the text alone.
  EXPECT_TRUE(history::ProfileFromJson(std::string(head) + R"({"name":"LK","type":1,"text":"220"}]})", p, error)) << error;
}

TEST(SettingLimits, TextsAreTheWindowsAndReadBack) {
  // Texts come back in CP1251. Range and smoothing texts are plain digits.
  EXPECT_EQ(Cp1251ToUtf8(history::SettingText("wm_alg", 1, 1)), "с тарировкой");
  EXPECT_EQ(history::SettingText("wm_rng", 1, 1), "4096");
  EXPECT_EQ(history::SettingText("wm_sm", 1, 7), "7");
  EXPECT_EQ(history::SettingNumberOfText("wm_tc", 1, history::SettingText("wm_tc", 1, 1)), 1);
  // Leading zeros are accepted, but a leading space or a decimal point gives no number.
  EXPECT_EQ(history::SettingNumberOfText("LK", 1, "0220"), 220);
  EXPECT_EQ(history::SettingNumberOfText("LK", 1, " 220"), std::nullopt);
  EXPECT_EQ(history::SettingNumberOfText("LK", 1, "2.5"), std::nullopt);
  // The limit is looked up per sensor type: TO is unknown on type 1, and PW on type 4.
  EXPECT_EQ(history::FindSettingLimit("TO", 1), nullptr);  // a fuel sensor has no times
  EXPECT_EQ(history::FindSettingLimit("PW", 4), nullptr);
}

// A link that ends during the second write: the first setting is written, the second may or may
// not be, the rest not reached, and the result says so setting by setting.
class DroppingLink : public history::IRestoreLink {
public:
  // dropAt counts Send calls from 1: calls before it go through normally. That call and any after
  // it send the command without waiting for the answer, break the connection and return false.
  DroppingLink(HistorySession& session, size_t dropAt) : session_(session), dropAt_(dropAt) {}
  SensorParameters& Values() override { return session_.h.sensor->Data(); }
  history::Snapshot Now() override { return session_.Now(); }
  bool Send(int command) override {
    sent.push_back(command);
    if (sent.size() < dropAt_) return session_.Send(command);
    session_.h.sensor->SendParameterCommand(command, false);
    session_.h.connection->Break();
    // Runs virtual time until the sensor leaves Ready, bounded at 60 000 ms.
    session_.h.loop.RunUntil([&] { return session_.h.sensor->State() != CSensor::Ready; }, 60'000);
    return false;
  }
  // Every question is answered yes, so only the drop can stop the restore.
  bool Ask(const char*) override { return true; }
  std::vector<int> sent;

private:
  HistorySession& session_;
  size_t dropAt_;
};

TEST(Restore, ALinkDropSaysWhatWasWritten) {
  HistorySession s("EU123456");
  ASSERT_TRUE(s.Connect());
  const history::Snapshot saved = s.Now();
  // WM is set to whatever it does not hold now (1 if it reads 2, else 2), so a mode difference
  // always exists.
  s.ChangeBehindTheProgram(s.SimValue("WM") == "2" ? "SW,WM:1:1" : "SW,WM:1:2");
  s.ChangeBehindTheProgram("SD,LK:1:300,HK:1:3000");
  s.ChangeBehindTheProgram("ST,TO:1:30,TF:1:45");
  ASSERT_TRUE(s.ReadAgain());
  DroppingLink link(s, 2);
  const history::RestoreResult r = history::RunRestore({saved, {}}, link, false);
  // The three writes are mode, calibration and times. The mode write went through, the calibration
  // write was sent as the link broke, and the times write was never reached.
  EXPECT_EQ(r.outcome, history::RestoreResult::LinkFailed);
  ASSERT_EQ(r.writes.size(), 3u);
  EXPECT_EQ(r.states, (std::vector<history::WriteState>{history::WriteState::Written, history::WriteState::Unknown, history::WriteState::NotReached}));
  EXPECT_TRUE(history::PartlyWritten(r));
  EXPECT_EQ(r.written, 1u);
  EXPECT_EQ(s.SimValue("WM"), saved.Find("WM")->text);
  // TO is still 30 because the times write was never sent.
  EXPECT_EQ(s.SimValue("TO"), "30");
  // Lists the third write's settings with their target values as name and value text.
  EXPECT_EQ(history::WriteValues(r, 2, {saved, {}}), (std::vector<std::string>{"TO 5", "TF 10"}));
}

// PartlyWritten is true only when some writes are Written and some are not: none written or all
// written both give false.
TEST(Restore, NothingOrAllWrittenIsNotPartly) {
  history::RestoreResult r;
  r.states = {history::WriteState::Refused, history::WriteState::NotReached};
  EXPECT_FALSE(history::PartlyWritten(r));
  r.states = {history::WriteState::Written, history::WriteState::Written};
  EXPECT_FALSE(history::PartlyWritten(r));
  r.states = {history::WriteState::Written, history::WriteState::Refused};
  EXPECT_TRUE(history::PartlyWritten(r));
}

// Another sensor's snapshot is named as such, so a front end can ask for it.
TEST(Restore, AnotherSensorsSnapshotIsNamed) {
  HistorySession s("EU123456");
  ASSERT_TRUE(s.Connect());
  history::Snapshot other = s.Now();
  other.sensorId = "EU654321";
  s.ChangeBehindTheProgram("ST,TO:1:30,TF:1:45");
  ASSERT_TRUE(s.ReadAgain());
  TestRestoreLink link(s);
  const history::RestoreResult r = history::RunRestore({other, {}}, link, true);
  EXPECT_EQ(r.otherSensor, "EU654321");
  EXPECT_TRUE(history::RunRestore({s.Now(), {}}, link, true).otherSensor.empty());
}

struct BadProfile {
  const char* name;
  const char* text;
};
class ProfileReader : public ::testing::TestWithParam<BadProfile> {};

// Every bad file must be refused with a non-empty reason.
TEST_P(ProfileReader, RefusesWithAReason) {
  history::Profile p;
  std::string error;
  EXPECT_FALSE(history::ProfileFromJson(GetParam().text, p, error));
  EXPECT_FALSE(error.empty());
}

// The cases are a snapshot instead of a profile, a missing or out-of-range sensor_type, an empty
// list, a password, a reading, the whole WM word, and one name given twice.
INSTANTIATE_TEST_SUITE_P(
    Files, ProfileReader,
    ::testing::Values(
        BadProfile{"ASnapshot", R"({"format":"zentrel-settings-snapshot","version":1,"sensor":{"id":"E1"},"values":[]})"},
        BadProfile{"NoType", R"({"format":"zentrel-settings-profile","version":1,"settings":[{"name":"LK","text":"1"}]})"},
        BadProfile{"TypeOutOfRange", R"({"format":"zentrel-settings-profile","version":1,"sensor_type":9,"settings":[{"name":"LK","text":"1"}]})"},
        BadProfile{"NoSettings", R"({"format":"zentrel-settings-profile","version":1,"sensor_type":1,"settings":[]})"},
        BadProfile{"Password", R"({"format":"zentrel-settings-profile","version":1,"sensor_type":1,"settings":[{"name":"PW","text":"1"}]})"},
        BadProfile{"Reading", R"({"format":"zentrel-settings-profile","version":1,"sensor_type":1,"settings":[{"name":"UL","text":"1"}]})"},
        BadProfile{"FuelWord", R"({"format":"zentrel-settings-profile","version":1,"sensor_type":1,"settings":[{"name":"WM","text":"1"}]})"},
        BadProfile{"Twice", R"({"format":"zentrel-settings-profile","version":1,"sensor_type":4,"settings":[{"name":"TO","text":"1"},{"name":"TO","text":"2"}]})"}),
    [](const ::testing::TestParamInfo<BadProfile>& info) { return std::string(info.param.name); });

// UN is refused as a reading, and TF is refused because the snapshot lacks it. An empty name list
// is refused too, while TO, a setting present in the snapshot, is accepted.
TEST(MakeProfile, RefusesReadingsAndUnknownNames) {
  history::Snapshot s;
  s.sensorId = "EU123456";
  s.sensorType = 4;
  s.values = {{"TO", kTypeInt, "5", 5, ""}, {"UN", kTypeInt, "3", 3, ""}};
  history::Profile p;
  std::string error;
  EXPECT_FALSE(history::MakeProfile(s, {"UN"}, p, error));
  EXPECT_NE(error.find("reading"), std::string::npos);
  EXPECT_FALSE(history::MakeProfile(s, {"TF"}, p, error));
  EXPECT_FALSE(history::MakeProfile(s, {}, p, error));
  EXPECT_TRUE(history::MakeProfile(s, {"TO"}, p, error)) << error;
}

}  // namespace
}  // namespace zentrel
