// The tank window's rules: entry checks, keys, controls per phase and the table files.
#include "ui/behaviour/tank_window_rules.h"

#include <gtest/gtest.h>

#include <ostream>

#include "foundation/file.h"
#include "sensor_data/catalogue.h"
#include "ui/behaviour/table_export.h"
#include "ui/behaviour/tank_window_template.h"

namespace zentrel {
namespace {

struct EntryCase {
  const char* name;
  TankEntries entries;
  const char* error;  // "" when the entries are good
};

// A failing case names itself, not its bytes.
void PrintTo(const EntryCase& c, std::ostream* out) { *out << c.name; }

TankEntries With(void (*change)(TankEntries&)) {
  TankEntries e = DefaultTankEntries();
  change(e);
  return e;
}

class TankEntriesTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(TankEntriesTest, GoodEntriesGiveParametersBadOnesNameTheirField) {
  std::string error;
  const auto params = ParseTankEntries(GetParam().entries, error);
  // The first character is tested, so an empty label picks the success branch and any non-empty
  // one expects a refusal.
  if (*GetParam().error == 0) {
    EXPECT_TRUE(params) << error;
  } else {
    EXPECT_FALSE(params);
    // rfind from position 0 matches only at the very start, so the error must begin with the
    // field's label, for example "Порция" for a zero portion, and may add any explanation after
    // it.
    EXPECT_EQ(error.rfind(GetParam().error, 0), 0u) << error;
  }
}

// The cases probe edges. A comma is taken as the decimal separator and an empty start counts as
// zero. Poll must be a whole number from 1 to 10, as zero, eleven, ten and 1.5 show. PollTen
// raises seconds to 20 because a settle time shorter than the poll is refused on its own. The name
// generator returns each case's name, which gtest needs to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, TankEntriesTest,
    ::testing::Values(
        EntryCase{"Defaults", DefaultTankEntries(), ""},
        EntryCase{"DecimalComma", With([](TankEntries& e) { e.portion = "12,5"; }), ""},
        EntryCase{"EmptyStartIsZero", With([](TankEntries& e) { e.start = ""; }), ""},
        EntryCase{"ZeroPortion", With([](TankEntries& e) { e.portion = "0"; }), "Порция"},
        EntryCase{"WordPortion", With([](TankEntries& e) { e.portion = "двадцать"; }), "Порция"},
        EntryCase{"NegativeStart", With([](TankEntries& e) { e.start = "-1"; }), "Литры в баке"},
        EntryCase{"VolumeBelowStart", With([](TankEntries& e) { e.start = "50"; e.volume = "40"; }), "Объём бака"},
        EntryCase{"PollZero", With([](TankEntries& e) { e.poll = "0"; }), "Опрос"},
        EntryCase{"PollEleven", With([](TankEntries& e) { e.poll = "11"; }), "Опрос"},
        EntryCase{"PollTen", With([](TankEntries& e) { e.poll = "10"; e.seconds = "20"; }), ""},
        EntryCase{"PollFraction", With([](TankEntries& e) { e.poll = "1.5"; }), "Опрос"},
        EntryCase{"RiseZero", With([](TankEntries& e) { e.rise = "0"; }), "Подъём"},
        EntryCase{"SettleShorterThanPoll", With([](TankEntries& e) { e.poll = "5"; e.seconds = "4"; }), "Успокоение"},
        EntryCase{"BandNegative", With([](TankEntries& e) { e.band = "-2"; }), "Разброс"}),
    [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

// EntriesOf turns stored parameters back into entry text, and parsing must give every value back
// exactly, so fractional values such as 12.5 and 9.5 must survive the formatting.
TEST(TankWindowRules, EntriesOfAStoredSessionGiveItsParametersBack) {
  tank::SessionParams p;
  p.portion = 12.5;
  p.start = 40;
  p.tankVolume = 300;
  p.pollSeconds = 3;
  // The brace order is rise, seconds, band, as the checks below read them back.
  p.rule = {20, 9.5, 4};
  std::string error;
  const auto back = ParseTankEntries(EntriesOf(p), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->portion, 12.5);
  EXPECT_EQ(back->start, 40);
  EXPECT_EQ(back->tankVolume, 300);
  EXPECT_EQ(back->pollSeconds, 3);
  EXPECT_EQ(back->rule.rise, 20);
  EXPECT_EQ(back->rule.seconds, 9.5);
  EXPECT_EQ(back->rule.band, 4);
}

// Space asks for a capture only in Running and only when focus is outside an edit. Enter is
// consumed in every phase and edit state listed but never captures. Other codes, including a
// released space, pass through unconsumed.
TEST(TankWindowRules, KeysSpaceCapturesOnlyWhileRunningOutsideAnEditEnterIsAlwaysSwallowed) {
  struct Case {
    uint32_t code;
    bool inEdit;
    TankPhase phase;
    bool consumed, capture;
  };
  const Case cases[] = {
      {kKeySpacePressed, false, TankPhase::Running, true, true},
      {kKeySpacePressed, true, TankPhase::Running, false, false},
      {kKeySpacePressed, false, TankPhase::Setup, false, false},
      {kKeySpacePressed, false, TankPhase::Ended, false, false},
      {kKeySpacePressed, false, TankPhase::Stored, false, false},
      {kKeyEnterPressed, false, TankPhase::Stored, true, false},
      {kKeyEnterPressed, false, TankPhase::Running, true, false},
      {kKeyEnterPressed, true, TankPhase::Setup, true, false},
      {0x10041, false, TankPhase::Running, false, false},  // 'A'
      {0x20, false, TankPhase::Running, false, false},     // Space released
  };
  for (const Case& c : cases) {
    const TankKeyOutcome o = TankWindowKey(c.code, c.inEdit, c.phase);
    EXPECT_EQ(o.consumed, c.consumed) << std::hex << c.code << " edit " << c.inEdit;
    EXPECT_EQ(o.capture, c.capture) << std::hex << c.code << " edit " << c.inEdit;
  }
}

// Finds the rule for one control id in the list TankControlsFor builds. A missing id records a
// non-fatal failure and reads as disabled, so the remaining checks still run.
bool EnabledIn(const TankFacts& f, int id) {
  for (const TankControlRule& r : TankControlsFor(f))
    if (r.id == id) return r.enabled;
  ADD_FAILURE() << "no rule for " << id;
  return false;
}

// Setup leaves phase at its default. Each later fact set copies the one before it, so only the
// fields assigned afterwards differ.
TEST(TankWindowRules, ControlsFollowThePhase) {
  TankFacts setup;
  setup.linkReady = true;
  // In setup, Begin needs a ready link, and Resume needs resumable as well; clearing linkReady
  // below turns Begin off again.
  EXPECT_TRUE(EnabledIn(setup, kIdTankBegin));
  EXPECT_TRUE(EnabledIn(setup, kIdTankPortion));
  EXPECT_FALSE(EnabledIn(setup, kIdTankResume));
  EXPECT_FALSE(EnabledIn(setup, kIdTankCapture));
  setup.resumable = true;
  EXPECT_TRUE(EnabledIn(setup, kIdTankResume));
  setup.linkReady = false;
  EXPECT_FALSE(EnabledIn(setup, kIdTankBegin));

  TankFacts running;
  running.phase = TankPhase::Running;
  running.linkReady = true;
  EXPECT_FALSE(EnabledIn(running, kIdTankPortion));
  EXPECT_FALSE(EnabledIn(running, kIdTankBegin));
  EXPECT_TRUE(EnabledIn(running, kIdTankCapture));
  EXPECT_FALSE(EnabledIn(running, kIdTankDelete));
  EXPECT_FALSE(EnabledIn(running, kIdTankExport));
  // With two points, delete and export come on. The Stored case below shows that one point is not
  // enough for export.
  running.points = 2;
  EXPECT_TRUE(EnabledIn(running, kIdTankDelete));
  EXPECT_TRUE(EnabledIn(running, kIdTankExport));
  EXPECT_FALSE(EnabledIn(running, kIdTankCorrect));
  running.pointSelected = true;
  EXPECT_TRUE(EnabledIn(running, kIdTankCorrect));

  // Ended keeps running's two points and selection but drops the link. Capture goes off, while
  // export and correct stay on, so those two do not depend on the link.
  TankFacts ended = running;
  ended.phase = TankPhase::Ended;
  ended.linkReady = false;
  EXPECT_FALSE(EnabledIn(ended, kIdTankCapture));
  EXPECT_TRUE(EnabledIn(ended, kIdTankExport));
  EXPECT_TRUE(EnabledIn(ended, kIdTankCorrect));

  // A stored session: the sensor linked now may well be ready, yet it is not the session's.
  TankFacts stored = running;
  // Stored copies running, with the link ready, and also sets resumable and demo, so the checks
  // show that none of these facts re-enables an editing control in this phase.
  stored.phase = TankPhase::Stored;
  stored.resumable = true;
  stored.demo = true;
  for (int id : {kIdTankPortion, kIdTankBegin, kIdTankResume, kIdTankCapture, kIdTankDelete, kIdTankRedo, kIdTankDemoPour})
    EXPECT_FALSE(EnabledIn(stored, id)) << id;
  for (int id : {kIdTankExport, kIdTankCorrect, kIdTankPointLitres}) EXPECT_TRUE(EnabledIn(stored, id)) << id;
  stored.points = 1;
  EXPECT_FALSE(EnabledIn(stored, kIdTankExport));
}

// The text is a fixed Russian prefix, the path, a dash and an explanation chosen from the English
// reason. Several reasons share one explanation, such as "file too large" and "not a JSON object".
// Trailing detail such as a byte offset never reaches the text.
TEST(TankWindowRules, AnUnusableSessionFileIsNamedAndExplainedInRussian) {
  const struct {
    const char* reason;
    const char* why;
  } cases[] = {
      {"cannot read the file", "файл не читается"},
      {"not a JSON object", "файл повреждён или это не файл тарировки"},
      {"not a tank calibration session", "это не файл тарировки"},
      {"file too large", "файл повреждён или это не файл тарировки"},
      {"unknown session version", "файл записан другой версией программы"},
      {"a point without level or litres", "файл повреждён"},
      {"no point list", "файл повреждён"},
      {"the file is cut short (damaged): unexpected end (at byte 12)", "файл обрезан: запись прервана, файл повреждён"},
      {"the file is damaged, not JSON: not a JSON value (at byte 0)", "файл повреждён или это не файл тарировки"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StoredSessionFaultText("/d/a.json", c.reason), std::string("Тарировку не удалось открыть: /d/a.json — ") + c.why)
        << c.reason;
}

TEST(TankWindowRules, ChartRangesHoldTheDataAndResumedPointsStayOffTheTimeAxis) {
  std::vector<tank::Reading> readings = {{10000, 500}, {12000, 520}, {200000, 900}};
  std::vector<tank::CapturedPoint> points = {{400, 0, 5000, false}, {510, 20, 12000, false}, {900, 40, 200000, true}};
  // Times are counted from the start of 10000, so the first reading lands at 0 and the last at
  // (200000 − 10000) / 1000 = 190 seconds. The first point, at 5000, falls before the start.
  const TankChartData d = MakeTankChartData(readings, points, 10000);
  EXPECT_EQ(d.trace.front().first, 0);
  EXPECT_EQ(d.secondsMax, 190);
  ASSERT_EQ(d.captured.size(), 2u);  // the first was taken before this run
  // The curve keeps all three points whatever their times, and the level range must lie strictly
  // outside 400..900, leaving room around the data.
  EXPECT_EQ(d.curve.size(), 3u);
  EXPECT_LT(d.levelMin, 400);
  EXPECT_GT(d.levelMax, 900);
  EXPECT_GE(d.litresMax, 40);
  // A stored session has points and no readings: the time axis still holds them all.
  const TankChartData stored = MakeTankChartData({}, points, 5000);
  ASSERT_EQ(stored.captured.size(), 3u);
  for (const auto& [seconds, level] : stored.captured) EXPECT_LE(seconds, stored.secondsMax) << level;
  // Empty input still gives a level span of nonzero width and a positive time span, so the axes
  // are never degenerate.
  const TankChartData empty = MakeTankChartData({}, {}, 0);
  EXPECT_LT(empty.levelMin, empty.levelMax);
  EXPECT_GT(empty.secondsMax, 0);
}

// The second argument is a position among the six table types and picks the suffix and extension
// added to the base name.
TEST(TankWindowRules, TableFileNamesFollowTheType) {
  ASSERT_EQ(TableFileTypes().size(), 6u);
  EXPECT_EQ(TableFileName("tank-E1", 0), "tank-E1.csv");
  EXPECT_EQ(TableFileName("tank-E1", 1), "tank-E1.wlp");
  EXPECT_EQ(TableFileName("tank-E1", 2), "tank-E1-wialon-tbl.json");
  EXPECT_EQ(TableFileName("tank-E1", 3), "tank-E1-navixy.json");
  EXPECT_EQ(TableFileName("tank-E1", 4), "tank-E1-traccar.txt");
  EXPECT_EQ(TableFileName("tank-E1", 5), "tank-E1-xy.txt");
}

// flat repeats level 300 in its middle, and blind repeats levels 100 and 500 at its two ends. Each
// case passes the path as both arguments, so the status text must start with its prefix followed
// by that path. A file must exist exactly when the result says written, and a missing folder
// counts as a failure.
TEST(TableExport, WritesOrSaysWhyNotInRussian) {
  const std::string dir = MakeTemporaryFolder("zentrel-table-export-");
  ASSERT_FALSE(dir.empty());
  const tank::CalibrationTable good = {{100, 0}, {300, 20}, {500, 40}};
  const tank::CalibrationTable flat = {{100, 0}, {300, 20}, {300, 25}, {500, 40}};
  const tank::CalibrationTable blind = {{100, 0}, {100, 4}, {300, 20}, {500, 40}, {500, 45}};
  struct Case {
    const tank::CalibrationTable* table;
    size_t type;
    std::string path;
    bool written;
    const char* text;
  };
  const Case cases[] = {
      {&good, 0, dir + "/a.csv", true, "Таблица сохранена: "},
      {&good, 4, dir + "/a.txt", true, "Таблица сохранена: "},
      {&blind, 1, dir + "/e.wlp", true, "Таблица сохранена: "},
      {&flat, 1, dir + "/b.json", false, "Таблица не сохранена в "},
      {&good, 0, dir + "/no/such/folder/c.csv", false, "Таблица не сохранена в "},
  };
  for (const Case& c : cases) {
    const TableExportResult r = ExportTableFile(c.path, c.path, *c.table, c.type);
    EXPECT_EQ(r.written, c.written) << c.path;
    EXPECT_EQ(r.text.rfind(std::string(c.text) + c.path, 0), 0u) << r.text;
    EXPECT_EQ(ReadFileBytes(c.path).has_value(), c.written) << c.path;
  }
  // Type 1 refuses flat whatever the extension, and the text names the repeated level.
  EXPECT_NE(ExportTableFile(dir + "/b.json", "b", flat, 1).text.find("один уровень (300)"), std::string::npos);
  // A table with a single point is refused with type 2.
  EXPECT_NE(ExportTableFile(dir + "/d.json", "d", {{1, 1}}, 2).text.find("меньше двух точек"), std::string::npos);
  // Blind zones: the status line says which litres were kept.
  const std::string said = ExportTableFile(dir + "/e.wlp", "e", blind, 1).text;
  EXPECT_NE(said.find("Мёртвая зона внизу: на уровне 100"), std::string::npos) << said;
  EXPECT_NE(said.find("Мёртвая зона вверху: на уровне 500"), std::string::npos) << said;
}

// The sensor's table sits in pairs of slots from kParamFirstTable: the even slot holds litres and
// the odd slot holds level. Rows are written as level,litres, and only pairs that have a level are
// kept. Slots 0/1 give 220,0 and slots 98/99 give 3900,600.
TEST(TableExport, TheSensorsOwnTableGoesOutOnceItHasTwoValidPoints) {
  InitCatalogue();
  SensorParameters p;
  p.BuildValueList();
  // Each value is written through SetFromText as kTypeInt, so it goes in as decimal text.
  auto set = [&](uint32_t index, int32_t v) { p.Value(index)->SetFromText(std::to_string(v), kTypeInt); };
  EXPECT_FALSE(SensorTableExportable(p));
  set(kParamFirstTable, 0), set(kParamFirstTable + 1, 220);
  set(kParamFirstTable + 2, 50);  // litres without a level: left out
  // One complete pair plus litres without a level is still fewer than two valid points.
  EXPECT_FALSE(SensorTableExportable(p));
  set(kParamFirstTable + 98, 600), set(kParamFirstTable + 99, 3900);
  EXPECT_TRUE(SensorTableExportable(p));
  // The name is "table-" plus the given serial plus ".csv", unlike the session names above.
  EXPECT_EQ(SensorTableFileName("E123456"), "table-E123456.csv");
  const std::string dir = MakeTemporaryFolder("zentrel-sensor-table-");
  ASSERT_FALSE(dir.empty());
  const TableExportResult r = ExportSensorTable(dir + "/t.csv", "t.csv", p, 0);
  EXPECT_TRUE(r.written) << r.text;
  // Zero litres at level 220 is kept, so a zero value still counts as a valid point.
  EXPECT_EQ(ReadFileBytes(dir + "/t.csv").value_or(""), "level,litres\n220,0\n3900,600\n");
}

}  // namespace
}  // namespace zentrel
