/*
 * Checks the fuel and tilt settings pages: how their entries are loaded from and stored into
 * SensorParameters, and how a page button runs against a fake sensor. A button run is driven
 * through RunFuelPageButton or RunTiltPageButton with two callbacks, one that answers the question
 * and one that supplies the typed entries. The tests can thus record their order and change the
 * sensor's state or values while the question is open. test::FakeSensor records each send in calls
 * as "Param:" plus the command number, which the assertions inspect. Further tests cover which
 * typed edits survive a reload and how an entry's text is parsed.
 */
#include "ui/behaviour/page_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "sensor_data/catalogue.h"
#include "sensor_data/sensor_parameters.h"
#include "tests/support/fake_sensor_backend.h"
#include "ui/behaviour/dialog_templates.h"
#include "ui/behaviour/window_state.h"

namespace zentrel {
namespace {

TEST(FuelPageEntries, LoadShowsTheDecodedWorkMode) {
  SensorParameters p;
  p.BuildValueList();
  // DecodeWorkMode fills the fields that LoadFuelPage returns as algorithm, range, smoothing and
  // thermal.
  p.DecodeWorkMode(0x8105);
  p.Value(kParamLK)->SetInt(120);
  p.Value(kParamHK)->SetInt(3900);
  const FuelPageEntries e = LoadFuelPage(p);
  EXPECT_EQ(e.algorithm, 1);  // with table
  EXPECT_EQ(e.range, 1);      // 4096
  EXPECT_EQ(e.smoothing, 5);
  EXPECT_EQ(e.thermal, 0);    // on
  EXPECT_EQ(e.empty, 120);
  EXPECT_EQ(e.full, 3900);
}

TEST(FuelPageEntries, StoreClampsSmoothingAndEncodesTheWorkMode) {
  const struct {
    int smoothing;
    int stored;
    uint32_t wm;
  } cases[] = {{3, 3, 0x183}, {20, 15, 0x18F}, {-4, 0, 0x180}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.smoothing);
    SensorParameters p;
    // The entries are positional: smoothing is third, and empty and full are the last two (100 and
    // 4000, checked below).
    StoreFuelPage({1, 0, c.smoothing, 1, 100, 4000}, p);
    EXPECT_EQ(static_cast<uint32_t>(p.IntValue(kParamWM)), c.wm);
    EXPECT_TRUE(p.Value(kParamWM)->valid);
    EXPECT_EQ(p.IntValue(kParamWmSm), c.stored);
    // Stored too, though a work-mode write sends only WM.
    EXPECT_EQ(p.IntValue(kParamLK), 100);
    EXPECT_EQ(p.IntValue(kParamHK), 4000);
    // The text form of HK is updated along with its number.
    EXPECT_EQ(p.Value(kParamHK)->text, "4000");
  }
}

TEST(TiltPageEntries, StoreSetsAllFiveAndLoadReadsThemBack) {
  SensorParameters p;
  // Tilt entries go in the order mode, lower, upper, on time, off time, which matches the fields
  // LoadTiltPage returns.
  StoreTiltPage({7, 100, 900, 30, 60}, p);
  for (uint32_t index : {kParamWM, kParamLK, kParamHK, kParamTO, kParamTF}) EXPECT_TRUE(p.Value(index)->valid) << index;
  EXPECT_EQ(p.Value(kParamWM)->text, "7");  // as entered, no bit fields
  const TiltPageEntries e = LoadTiltPage(p);
  EXPECT_EQ(e.mode, 7);
  EXPECT_EQ(e.lower, 100);
  EXPECT_EQ(e.upper, 900);
  EXPECT_EQ(e.onTime, 30);
  EXPECT_EQ(e.offTime, 60);
}

// Every button of both pages pressed through its page's run, answered OK: what it asked, whether
// it stored the entries and what it sent.
TEST(PageButtons, EachButtonAsksStoresAndSendsItsCommand) {
  const struct {
    bool tilt;
    int id;
    const char* question;  // the question's first line; "" when it asks nothing
    bool stores;
    int command;
  } cases[] = {
      {false, 1098, "", false, CmdGetAll},
      {false, 1099, "", true, CmdSetMode},
      {false, 1100, "Записать значения для пустого и полного бака в датчик?", true, CmdSetCalibration},
      {false, 1102, "Записать текущее показание как уровень пустого бака?", false, CmdSetEmpty},
      {false, 1103, "Записать текущее показание как уровень полного бака?", false, CmdSetFull},
      {true, 1098, "", false, CmdGetAll},
      {true, 1247, "", true, CmdSetMode},
      {true, 1248, "", true, CmdSetCalibration},
      {true, 1249, "", true, CmdSetTimes},
      {true, 1246, "Настроить горизонт в датчик?", true, CmdSetHorizon},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tilt ? "tilt " : "fuel ") + std::to_string(c.id));
    test::FakeSensor sensor;
    sensor.state = kStateReady;
    PageEdits edits;
    std::string asked;
    // ask records the whole question and always answers yes.
    const auto ask = [&](const std::string& q) {
      asked = q;
      return true;
    };
    const bool sent =
        c.tilt ? RunTiltPageButton(sensor, c.id, ask, [] { return std::optional<TiltPageEntries>({7, 100, 900, 30, 60}); },
                                   edits)
               : RunFuelPageButton(sensor, c.id, ask,
                                   [] { return std::optional<FuelPageEntries>({1, 0, 3, 1, 100, 4000}); }, edits);
    EXPECT_TRUE(sent);
    // Only the first line is compared, because the calibration question adds the values it writes
    // after a newline.
    EXPECT_EQ(asked.substr(0, asked.find('\n')), c.question);
    // A store shows up as HK holding the typed full value (900 for tilt, 4000 for fuel); buttons
    // that do not store leave a fresh FakeSensor's HK without that value.
    EXPECT_EQ(sensor.params.Value(kParamHK)->valid && sensor.params.IntValue(kParamHK) == (c.tilt ? 900 : 4000), c.stores);
    // Each button sends exactly one command.
    EXPECT_EQ(sensor.calls, std::vector<std::string>{"Param:" + std::to_string(c.command)});
  }
}

// Pressed while the sensor is busy, answered after the link went, or an id the page does not
// have: nothing asked or nothing sent.
TEST(PageButtons, OnlyWhileReadyAndStillReadyAfterTheQuestion) {
  const struct {
    const char* name;
    int id;
    int32_t stateAtPress;
    int32_t stateAfterQuestion;
    bool asks;
  } cases[] = {
      {"busy", 1102, kStateSendSensorCommand, kStateSendSensorCommand, false},
      {"link went during the question", 1102, kStateReady, kStateIdle, true},
      {"a tilt page button on the fuel page", 1247, kStateReady, kStateReady, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::FakeSensor sensor;
    sensor.state = c.stateAtPress;
    PageEdits edits;
    bool asked = false;
    const bool sent = RunFuelPageButton(
        sensor, c.id,
        [&](const std::string&) {
          asked = true;
          // Changing the state inside the answer simulates the link dropping while the question is
          // open.
          sensor.state = c.stateAfterQuestion;
          return true;
        },
        [] { return std::optional<FuelPageEntries>({1, 0, 3, 1, 100, 4000}); }, edits);
    EXPECT_FALSE(sent);
    EXPECT_EQ(asked, c.asks);
    EXPECT_TRUE(sensor.calls.empty()) << sensor.LastCall();
  }
}

TEST(PageQuestion, TheCalibrationQuestionNamesTheValuesItWrites) {
  // Positional entries put empty at 4000 and full at 61000, which the calibration question lists
  // after a blank line.
  const FuelPageEntries fuel{0, 0, 0, 0, 4000, 61000};
  EXPECT_EQ(PageQuestion(kFuelPageButtons[2], fuel),
            "Записать значения для пустого и полного бака в датчик?\n\nПустой бак: 4000\nПолный бак: 61000");
  // The tank buttons take the sensor's reading, not an entry: nothing to name.
  EXPECT_EQ(PageQuestion(kFuelPageButtons[3], fuel), "Записать текущее показание как уровень пустого бака?");
  // The mode button, index 1, asks no question.
  EXPECT_EQ(PageQuestion(kFuelPageButtons[1], fuel), "");
  EXPECT_EQ(PageQuestion(kTiltPageButtons[4], TiltPageEntries{}), "Настроить горизонт в датчик?");
}

TEST(PageEdits, KeptUntilWrittenOrReloadedByTheUser) {
  const struct {
    int button;
    bool cleared;
  } cases[] = {{1098, true}, {1099, true}, {1100, true}, {1102, false}, {1103, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    PageEdits edits;
    EXPECT_TRUE(edits.Reloads(kIdEmptyTank));
    // Marking twice is harmless, and the marks are per control, so the full-tank field still
    // reloads.
    edits.MarkEdited(kIdEmptyTank);
    edits.MarkEdited(kIdEmptyTank);
    EXPECT_FALSE(edits.Reloads(kIdEmptyTank));
    EXPECT_TRUE(edits.Reloads(kIdFullTank));
    // find_if is dereferenced directly, which requires each case's id to exist in
    // kFuelPageButtons.
    edits.AfterButton(*std::find_if(kFuelPageButtons.begin(), kFuelPageButtons.end(),
                                    [&](const PageButton& b) { return b.id == c.button; }));
    EXPECT_EQ(edits.Reloads(kIdEmptyTank), c.cleared);
  }
}

// A button's run: the entries are taken before the question and exactly those are written,
// whatever arrives in the values while the question is open.
struct PageRunFixture {
  // Starts Ready with the sensor's empty level at 3850 and the empty-tank field marked as edited,
  // so a test can see whether a run overwrote the value and whether it cleared the mark.
  PageRunFixture() {
    sensor.state = kStateReady;
    sensor.SetValue(kParamLK, "3850");
    edits.MarkEdited(kIdEmptyTank);
  }
  bool Run(int id, bool answer) {
    return RunFuelPageButton(
        sensor, id,
        [&](const std::string& q) {
          events.push_back("ask");
          question = q;
          sensor.SetValue(kParamLK, "3850");  // a polling notice during the question
          return answer;
        },
        [&]() -> std::optional<FuelPageEntries> {
          events.push_back("take");
          // With typed reset, the entries callback returns nullopt, the refused-entry path.
          if (!typed) return std::nullopt;
          return typed;
        },
        edits);
  }
  test::FakeSensor sensor;
  PageEdits edits;
  std::optional<FuelPageEntries> typed = FuelPageEntries{0, 0, 3, 0, 4000, 61000};
  std::vector<std::string> events;
  std::string question;
};

TEST(RunFuelPageButton, WritesTheEntriesTheQuestionNamed) {
  PageRunFixture f;
  EXPECT_TRUE(f.Run(1100, true));
  // The entries are taken before the question, so the question text and the written values both
  // come from typed. The LK update during the question does not replace 4000.
  EXPECT_EQ(f.events, (std::vector<std::string>{"take", "ask"}));
  EXPECT_EQ(f.question, PageQuestion(kFuelPageButtons[2], *f.typed));
  EXPECT_EQ(f.sensor.LastCall(), "Param:4");
  EXPECT_EQ(f.sensor.params.IntValue(kParamLK), 4000);
  EXPECT_EQ(f.sensor.params.IntValue(kParamHK), 61000);
  // A completed write clears the edit mark, so the empty-tank field reloads.
  EXPECT_TRUE(f.edits.Reloads(kIdEmptyTank));
}

TEST(RunFuelPageButton, RefusedEntryOrCancelWritesNothingAndKeepsTheEdits) {
  PageRunFixture cancelled;
  EXPECT_FALSE(cancelled.Run(1100, false));
  PageRunFixture refused;
  refused.typed.reset();
  EXPECT_FALSE(refused.Run(1100, true));
  // A refused entry ends the run before any question is asked.
  EXPECT_EQ(refused.events, std::vector<std::string>{"take"});  // nothing asked
  for (PageRunFixture* f : {&cancelled, &refused}) {
    EXPECT_TRUE(f->sensor.calls.empty());
    // Both runs leave LK at 3850 and keep the edit mark.
    EXPECT_EQ(f->sensor.params.IntValue(kParamLK), 3850);
    EXPECT_FALSE(f->edits.Reloads(kIdEmptyTank));
  }
}

// The sensor's answer to a written page: accepted, the values are the entries; refused, the
// values are the sensor's again and the page reloads them; another command's result, or a notice
// without a result, leaves the write's entries in place.
TEST(RunFuelPageButton, ARefusedWriteLeavesTheSensorsValues) {
  const struct {
    const char* name;
    int32_t resultKind;
    int32_t resultCode;
    uint32_t bits;
    int expectedEmpty;
    bool reloads;
  } cases[] = {
      {"accepted", CmdSetCalibration, 0, kNoticeResult | kNoticeValues, 4000, true},
      {"refused", CmdSetCalibration, 1, kNoticeResult | kNoticeValues, 3850, true},
      {"refused, status only", CmdSetCalibration, 1, kNoticeResult | kNoticeStatus, 3850, true},
      {"another command refused", CmdCheckPassword, 1, kNoticeResult | kNoticeValues, 4000, true},
      {"no result yet", CmdSetCalibration, 1, kNoticeStatus, 4000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageRunFixture f;
    // Each case first completes a write of 4000 and 61000, then sets the fake's last result before
    // the notice is handled.
    ASSERT_TRUE(f.Run(1100, true));
    f.sensor.resultKind = c.resultKind;
    f.sensor.resultCode = c.resultCode;
    // A refusal of this command restores 3850 and reloads, even when the notice carries only
    // status bits. A result for another command keeps 4000 but still reloads, and a notice without
    // kNoticeResult keeps 4000 without reloading.
    EXPECT_EQ(PageRefreshForNotice(f.sensor, c.bits, f.edits).reloadValues, c.reloads);
    EXPECT_EQ(f.sensor.params.IntValue(kParamLK), c.expectedEmpty);
  }
}

TEST(RunFuelPageButton, AWriteThatCouldNotBeSentLeavesTheValues) {
  PageRunFixture f;
  // A sendResult of 0 makes the fake's send fail; the run then returns false, and neither LK nor
  // HK keeps the entries.
  f.sensor.sendResult = 0;
  EXPECT_FALSE(f.Run(1100, true));
  EXPECT_EQ(f.sensor.params.IntValue(kParamLK), 3850);
  EXPECT_EQ(f.sensor.params.IntValue(kParamHK), 0);
}

// "Прочитать таблицу" sends only while the sensor is ready; a click that arrives after the link
// went sends nothing.
TEST(ReadTable, AsksForTheTableOnlyWhileReady) {
  const struct {
    int32_t state;
    const char* call;
  } cases[] = {{kStateReady, "Param:2"}, {kStateSendSensorCommand, ""}, {kStateIdle, ""}, {kStateWaitLink, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    test::FakeSensor sensor;
    sensor.state = c.state;
    // A non-empty expected call means a send, and therefore a true return.
    EXPECT_EQ(RunReadTable(sensor), *c.call != 0);
    EXPECT_EQ(sensor.LastCall(), c.call);
  }
}

// What a page entry may hold: the edits take digits, but pasted text reaches them too.
TEST(PageEntryNumber, DigitsOnlyUpToTheSigned32BitMaximum) {
  // Leading zeros are accepted; signs, spaces, exponents, non-ASCII digits, empty text and
  // anything above 2147483647 give no number.
  const struct {
    const char* text;
    std::optional<int> number;
  } cases[] = {
      {"0", 0},          {"4000", 4000},         {"007", 7},           {"2147483647", 2147483647},
      {"2147483648", {}}, {"99999999999", {}},   {"", {}},             {"-5", {}},
      {"+5", {}},        {" 5", {}},             {"5 ", {}},           {"1e3", {}},
      {"٣", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(PageEntryNumber(c.text), c.number) << '"' << c.text << '"';
}

}  // namespace
}  // namespace zentrel
