// The one settings comparison: on the simulated sensor's own reads, and on small hand-made
// snapshots where a single rule shows.
#include <gtest/gtest.h>

#include "foundation/text_codec.h"
#include "sensor_history/compare.h"
#include "sensor_history/profile.h"
#include "tests/sensor_history/history_fixture.h"

namespace zentrel {
namespace {

using testing::HistorySession;

// Collects the names in the order CompareSettings returned them, so one vector comparison checks
// both which settings differ and in what order.
std::vector<std::string> Names(const std::vector<history::Difference>& differences) {
  std::vector<std::string> names;
  for (const history::Difference& d : differences) names.push_back(d.name);
  return names;
}

// Builds a snapshot of fuel sensor E123456 (type 1) holding only the given integers, each kept
// with its decimal text and its number. The table flag marks the snapshot as having read the
// calibration table, which decides whether FT and FL rows are compared.
history::Snapshot Fuel(std::initializer_list<std::pair<const char*, int64_t>> values, bool table = false) {
  history::Snapshot s;
  s.sensorId = "E123456";
  s.sensorType = 1;
  s.hasTable = table;
  for (const auto& [name, number] : values) s.values.push_back({name, kTypeInt, std::to_string(number), number, ""});
  return s;
}

// Between the two reads only virtual time passes, so every change in the snapshot is a reading.
// Running both ids covers both sensor types.
TEST(CompareSettings, ReadingsThatMoveByThemselvesDoNotCount) {
  for (const char* id : {"E123456", "EU123456"}) {
    SCOPED_TRACE(id);
    HistorySession s(id);
    ASSERT_TRUE(s.Connect());
    const history::Snapshot first = s.Now();
    s.h.loop.RunFor(600'000);  // ten minutes connected: the clock, temperature and level move on
    ASSERT_TRUE(s.ReadAgain());
    // Stamped 600 seconds after the default time of Now, so the snapshots' own times differ as
    // well and must not count either.
    const history::Snapshot second = s.Now(1'700'000'600);
    EXPECT_NE(first.Find("TS")->text, second.Find("TS")->text);  // the fixture really changed
    // On failure, the message lists the names wrongly reported, showing which reading leaked
    // through.
    EXPECT_TRUE(history::CompareSettings(first, second).empty()) << history::JoinNames(Names(CompareSettings(first, second)));
  }
}

// The change reaches the program only through ReadAgain. The result must name TO before TF and
// carry each side's text, the writable flag and a description.
TEST(CompareSettings, SettingChangedOnTheSensorIsFoundWithBothValues) {
  HistorySession s("EU123456");
  ASSERT_TRUE(s.Connect());
  const history::Snapshot before = s.Now();
  s.ChangeBehindTheProgram("ST,TO:1:30,TF:1:45");
  ASSERT_TRUE(s.ReadAgain());
  const std::vector<history::Difference> d = history::CompareSettings(before, s.Now());
  ASSERT_EQ(Names(d), (std::vector<std::string>{"TO", "TF"}));
  // Left is the first snapshot's text and right the second's: TO was 5 at connection and 30 after
  // the change.
  EXPECT_EQ(d[0].left, "5");
  EXPECT_EQ(d[0].right, "30");
  EXPECT_TRUE(d[0].writable);
  EXPECT_FALSE(d[0].description.empty());
}

TEST(CompareSettings, FuelWorkModeIsComparedByItsFourSettings) {
  // Smoothing 3 and 5 with the table algorithm on: only wm_sm differs, never the word itself.
  const std::vector<history::Difference> d = history::CompareSettings(Fuel({{"WM", 0x103}}), Fuel({{"WM", 0x105}}));
  // 0x103 and 0x105 differ only in their low bits, 3 against 5. The word is therefore split and
  // only its smoothing part appears, with that part's own number as its text.
  ASSERT_EQ(Names(d), std::vector<std::string>{"wm_sm"});
  EXPECT_EQ(d[0].left, "3");
  EXPECT_EQ(d[0].right, "5");
  // Thermal compensation off: the text the window shows.
  const std::vector<history::Difference> tc = CompareSettings(Fuel({{"WM", 0x00}}), Fuel({{"WM", 0x80}}));
  ASSERT_EQ(Names(tc), std::vector<std::string>{"wm_tc"});
  // The texts are held in CP1251, so they are converted to UTF-8 before comparing with the
  // literal.
  EXPECT_EQ(Cp1251ToUtf8(*tc[0].right), "выключена");
}

// The values go in as TM, EM, LK, WM, yet the expected list starts with wm_alg and LK. The output
// order is therefore the comparison's own, not the snapshot's. 0x100 against 0 differs only in
// wm_alg.
TEST(CompareSettings, WritableFirstThenCatalogueOrder) {
  history::Snapshot a = Fuel({{"TM", 60}, {"EM", 0}, {"LK", 100}, {"WM", 0x100}});
  history::Snapshot b = Fuel({{"TM", 30}, {"EM", 1}, {"LK", 200}, {"WM", 0x000}});
  EXPECT_EQ(Names(history::CompareSettings(a, b)), (std::vector<std::string>{"wm_alg", "LK", "TM", "EM"}));
}

// Against a snapshot without a table, nothing is reported even though FT1 and FL1 are missing
// there. Between two tables, only the changed row shows.
TEST(CompareSettings, TableOnlyWhenBothSidesReadIt) {
  history::Snapshot withTable = Fuel({{"FT1", 10}, {"FL1", 100}}, true);
  history::Snapshot without = Fuel({});
  EXPECT_TRUE(history::CompareSettings(withTable, without).empty());
  history::Snapshot otherTable = Fuel({{"FT1", 10}, {"FL1", 120}}, true);
  EXPECT_EQ(Names(history::CompareSettings(withTable, otherTable)), std::vector<std::string>{"FL1"});
}

// The profile keeps WM, split into its four parts, and LK only. Passing its names as the filter
// means TM (30 against 60) is ignored, while 0x105 against 0x103 still shows as wm_sm.
TEST(CompareSettings, ProfileComparesOnlyItsNamesAndMissesCount) {
  history::Snapshot sensor = Fuel({{"WM", 0x103}, {"LK", 100}, {"TM", 60}});
  history::Profile profile;
  std::string error;
  ASSERT_TRUE(history::MakeProfile(Fuel({{"WM", 0x105}, {"LK", 100}, {"TM", 30}}), {"WM", "LK"}, profile, error)) << error;
  EXPECT_EQ(profile.Names(), (std::vector<std::string>{"wm_alg", "wm_rng", "wm_sm", "wm_tc", "LK"}));
  const std::vector<std::string> only = profile.Names();
  EXPECT_EQ(Names(history::CompareSettings(profile.AsSnapshot(), sensor, &only)), std::vector<std::string>{"wm_sm"});
  // A setting the profile holds but the sensor's snapshot lacks still counts, with no right value.
  history::Snapshot noLevels = Fuel({{"WM", 0x105}});
  const std::vector<history::Difference> missing = history::CompareSettings(profile.AsSnapshot(), noLevels, &only);
  ASSERT_EQ(Names(missing), std::vector<std::string>{"LK"});
  EXPECT_FALSE(missing[0].right.has_value());
}

}  // namespace
}  // namespace zentrel
