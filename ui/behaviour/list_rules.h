#pragma once
// The list pages' rules: their columns and widths, and the rows they show of the sensor data.
// A list is rebuilt only when fewer rows are valid than it shows; otherwise rows are overwritten
// in place, so it keeps its scroll position across the refreshes that follow every answer.
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace zentrel {

struct SensorParameters;

struct ListColumns {
  std::array<const char*, 3> titles;  // UTF-8
  std::array<int, 3> weights;
};
extern const ListColumns kParameterListColumns;
extern const ListColumns kTableColumns;

// Widths of the columns for a usable width: each column its share by weight, the remainder to
// the first; all 0 when there is no room.
std::vector<int> ColumnWidths(int usableWidth, std::span<const int> weights);
// The same, but the first column gets at least `firstMinimum` (the widest text it must show),
// up to half the usable width; the other columns share the rest by their weights.
std::vector<int> ColumnWidthsWithFirstAtLeast(int usableWidth, std::span<const int> weights, int firstMinimum);
// The history window's lists: every column at least as wide as its widest text (title or cell,
// with the cell's margins, in `textWidths`), so no time, name or description is cut; the room
// left over goes to the columns by weight. When the texts need more than the list has, the
// columns keep their texts' widths and the list scrolls sideways, unless a column `givesWay`
// (-1: none): that one then takes what the others leave, a quarter of the width at least.
std::vector<int> HistoryListColumnWidths(int usableWidth, std::span<const int> weights, std::span<const int> textWidths,
                                         int givesWay = -1);
// The columns of a report list, in every renderer. `innerWidth` is the list's width inside its
// frame with the vertical scroll bar's place counted in, whether the bar shows or not: room for
// the bar is always kept, so the widths do not jump when it appears. The first column gets at
// least `firstTextWidth` (its widest text with the cell's margins), as ColumnWidthsWithFirstAtLeast.
std::vector<int> ReportListColumnWidths(int innerWidth, int scrollBarWidth, std::span<const int> weights,
                                        int firstTextWidth);

struct ListRow {
  std::array<std::string, 3> cells;  // UTF-8
};
struct ListContent {
  std::vector<ListRow> rows;
  size_t validCount = 0;  // the list is rebuilt when this is below the rows it shows
};
// Every valid value: its name (none for the values derived from WM's bit fields), its
// description and its text.
ListContent ParameterListRows(const SensorParameters& p);
// The 50 calibration points: number, level (FTk) and litres (FLk); "нд" for a point not read.
ListContent CalibrationTableRows(const SensorParameters& p);
constexpr int kTablePoints = 50;

inline bool ListNeedsRebuild(size_t validCount, size_t shownRows) { return validCount < shownRows; }

}  // namespace zentrel
