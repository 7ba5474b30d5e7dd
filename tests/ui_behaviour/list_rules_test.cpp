#include "ui/behaviour/list_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/text_codec.h"
#include "sensor_data/catalogue.h"
#include "sensor_data/sensor_parameters.h"

namespace zentrel {
namespace {

TEST(ListColumns, WidthsByWeightWithTheRestToTheFirst) {
  EXPECT_EQ(ColumnWidths(185, kParameterListColumns.weights), (std::vector<int>{45, 100, 40}));
  EXPECT_EQ(ColumnWidths(121, kTableColumns.weights), (std::vector<int>{11, 55, 55}));
  EXPECT_EQ(ColumnWidths(-5, kTableColumns.weights), (std::vector<int>{0, 0, 0}));
  EXPECT_STREQ(kParameterListColumns.titles[1], "Назначение");
  EXPECT_STREQ(kTableColumns.titles[2], "Литры");
}

TEST(ListColumns, FirstColumnWidenedToItsTextWhileRoomAllows) {
  struct Case {
    int usable, firstMinimum;
    std::vector<int> widths;
  };
  const Case cases[] = {
      {121, 5, {11, 55, 55}},   // its share is enough: widths by weight
      {121, 11, {11, 55, 55}},  // exactly enough
      {121, 25, {25, 51, 45}},  // the others share what is left by weight
      {121, 26, {26, 50, 45}},  // their remainder goes to the first of them
      {40, 30, {20, 10, 10}},   // never more than half
      {0, 25, {0, 0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ColumnWidthsWithFirstAtLeast(c.usable, kTableColumns.weights, c.firstMinimum), c.widths)
        << c.usable << " px, first at least " << c.firstMinimum;
}

// The history window cut its snapshot times ("026-12-14 04:01:5") and the parameters'
// descriptions: every column now gets its widest text; the room left over goes by weight, and
// texts wider than the list together keep their widths (the list scrolls sideways).
TEST(ListColumns, HistoryListsKeepEveryColumnsTextWhole) {
  struct Case {
    const char* name;
    int usable;
    std::vector<int> weights, texts, widths;
  };
  const Case cases[] = {
      {"shares are enough", 210, {11, 10}, {100, 50}, {110, 100}},
      {"a time wider than its share", 210, {11, 10}, {130, 50}, {130, 80}},
      {"texts wider than the list", 210, {11, 10}, {180, 60}, {180, 60}},
      {"a description wider than its share", 500, {5, 12, 9, 9}, {60, 250, 40, 40}, {70, 250, 90, 90}},
      {"a share made narrower by a wide column", 300, {1, 1, 1}, {150, 90, 10}, {150, 90, 60}},
      {"not laid out yet", 0, {11, 10}, {130, 50}, {130, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HistoryListColumnWidths(c.usable, c.weights, c.texts), c.widths);
  }
}

// The comparison's descriptions were wider than the list with the values beside them: the
// description column gives way (its text wraps) so the names and values stay whole and in sight.
TEST(ListColumns, TheDescriptionColumnGivesWaySoTheValuesStayInSight) {
  const std::vector<int> weights = {5, 12, 9, 9};
  struct Case {
    const char* name;
    int usable;
    std::vector<int> texts, widths;
  };
  const Case cases[] = {
      {"everything fits: shares as before", 500, {60, 250, 40, 40}, {70, 250, 90, 90}},
      {"descriptions too wide", 455, {60, 420, 170, 90}, {60, 135, 170, 90}},
      {"never below a quarter of the list", 350, {60, 420, 170, 90}, {60, 87, 170, 90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HistoryListColumnWidths(c.usable, weights, c.texts, 1), c.widths);
  }
}

// One rule for both renderers: the scroll bar's place is always kept out of the columns (they do
// not jump when the bar appears), and the first column still gets its widest text.
TEST(ListColumns, ReportListKeepsTheScrollBarsPlaceAndWidensTheFirst) {
  struct Case {
    const char* name;
    int inner, bar, firstText;
    std::vector<int> widths;
  };
  const Case cases[] = {
      {"wide", 138, 17, 5, {11, 55, 55}},
      {"first needs more", 138, 17, 25, {25, 51, 45}},
      {"no bar width", 121, 0, 5, {11, 55, 55}},
      {"narrower than the bar", 10, 17, 5, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int> widths = ReportListColumnWidths(c.inner, c.bar, kTableColumns.weights, c.firstText);
    EXPECT_EQ(widths, c.widths);
  }
}

TEST(ParameterList, EmptyBeforeAnyAnswer) {
  SensorParameters p;
  p.BuildValueList();
  const ListContent c = ParameterListRows(p);
  EXPECT_TRUE(c.rows.empty());
  EXPECT_EQ(c.validCount, 0u);
}

TEST(ParameterList, ValidValuesInIndexOrderAndDerivedOnesWithoutName) {
  SensorParameters p;
  p.BuildValueList();
  p.Value(kParamHK)->SetInt(3900);
  p.DecodeWorkMode(0x8105);  // WM and its four derived values
  const ListContent c = ParameterListRows(p);
  ASSERT_EQ(c.rows.size(), 6u);
  EXPECT_EQ(c.validCount, 6u);
  EXPECT_EQ(c.rows[0].cells[0], "HK");
  EXPECT_EQ(c.rows[0].cells[2], "3900");
  EXPECT_EQ(c.rows[1].cells[0], "WM");
  EXPECT_EQ(c.rows[2].cells[0], "");  // wm_alg
  EXPECT_EQ(c.rows[2].cells[1], Cp1251ToUtf8(p.Value(kParamWmAlg)->description));
  EXPECT_EQ(c.rows[2].cells[2], "с тарировкой");
  EXPECT_FALSE(c.rows[2].cells[1].empty());
}

TEST(CalibrationTable, FiftyPointsWithMissingOnesMarked) {
  SensorParameters p;
  p.BuildValueList();
  const ListContent empty = CalibrationTableRows(p);
  ASSERT_EQ(empty.rows.size(), 50u);
  EXPECT_EQ(empty.validCount, 0u);
  EXPECT_EQ(empty.rows[49].cells, (std::array<std::string, 3>{"50", "нд", "нд"}));

  p.Value(kParamFirstTable)->SetInt(10);       // FT1
  p.Value(kParamFirstTable + 1)->SetInt(25);   // FL1
  p.Value(kParamFirstTable + 3)->SetInt(50);   // FL2 alone
  const ListContent c = CalibrationTableRows(p);
  EXPECT_EQ(c.validCount, 1u);  // counted by the level column
  EXPECT_EQ(c.rows[0].cells, (std::array<std::string, 3>{"1", "10", "25"}));
  EXPECT_EQ(c.rows[1].cells, (std::array<std::string, 3>{"2", "нд", "50"}));
}

TEST(Lists, RebuiltOnlyWhenFewerRowsAreValid) {
  EXPECT_TRUE(ListNeedsRebuild(3, 5));
  EXPECT_FALSE(ListNeedsRebuild(5, 5));
  EXPECT_FALSE(ListNeedsRebuild(6, 5));
}

}  // namespace
}  // namespace zentrel
