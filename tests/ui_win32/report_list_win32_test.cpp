/*
 * Tests ReportList on a report-style list view created under the fixture's parent window. Each
 * fixture list is 300 px wide and attached with kTableColumns before the test runs. The tests
 * check three things: columns share the width left after the vertical scroll bar, a narrow list
 * widens its first column so row numbers fit, and a Show with the same number of rows overwrites
 * them in place and keeps the scroll position, while fewer rows rebuild the list. Numbered builds
 * the content each Show receives.
 */
#include "ui/win32/report_list.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include "tests/ui_win32/window_fixture.h"

namespace zentrel::win32::test {
namespace {

// Row i holds its 1-based number, "level" plus the suffix, and "нд". For example, Numbered(2, "b",
// 2) gives {"1","levelb","нд"} and {"2","levelb","нд"}. The suffix lets a second Show be told
// apart from the first, and validCount is set on its own so callers choose it.
ListContent Numbered(int rows, const std::string& suffix, size_t valid) {
  ListContent c;
  for (int i = 0; i < rows; ++i) c.rows.push_back({{std::to_string(i + 1), "level" + suffix, "нд"}});
  c.validCount = valid;
  return c;
}

class ReportListTest : public WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    // A skipped fixture has no parent window, so nothing is created or attached.
    if (IsSkipped()) return;
    // The window is created first because Attach needs a live list view handle to set its columns
    // on.
    HWND hwnd = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 300, 120, parent_,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    list_.Attach(hwnd, kTableColumns);
  }
  ReportList list_;
};

TEST_F(ReportListTest, ColumnsShareTheWidthLeavingRoomForTheScrollBar) {
  RECT client{};
  GetClientRect(list_.Hwnd(), &client);
  // The expected widths come from the client width minus SM_CXVSCROLL, split by the same weights.
  // This is why a scroll bar appearing later does not change the columns.
  const std::vector<int> widths = ColumnWidths(client.right - GetSystemMetrics(SM_CXVSCROLL), kTableColumns.weights);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ListView_GetColumnWidth(list_.Hwnd(), i), widths[i]);
}

// A narrow list, as the table is at the smallest window: its share by weight would cut the row
// numbers, so the first column takes what they need from the others.
TEST_F(ReportListTest, NarrowListKeepsTheRowNumbersWhole) {
  // At 150 px, half the fixture's width, the first column's weight share falls below the width of
  // "50".
  HWND hwnd = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 150, 120, parent_,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  ReportList narrow;
  narrow.Attach(hwnd, kTableColumns);
  // kTablePoints rows overflow the 120 px height, so a vertical scroll bar appears. Pump lets the
  // resulting messages run before anything is measured.
  narrow.Show(Numbered(kTablePoints, "a", kTablePoints));
  Pump();
  RECT client{};
  GetClientRect(hwnd, &client);
  ASSERT_TRUE(HasStyle(hwnd, WS_VSCROLL));
  const int number = static_cast<int>(SendMessageW(hwnd, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(L"50")));
  // This precondition proves the plain weight share would be too narrow, so the next check tests
  // the widening rather than a coincidence.
  ASSERT_LT(ColumnWidths(client.right, kTableColumns.weights)[0], number + 2 * GetSystemMetrics(SM_CXEDGE));
  EXPECT_GE(ListView_GetColumnWidth(hwnd, 0), number + 2 * GetSystemMetrics(SM_CXEDGE));
  // The scroll bar shows in the room kept for it: the columns fill the rest exactly.
  EXPECT_EQ(ListView_GetColumnWidth(hwnd, 0) + ListView_GetColumnWidth(hwnd, 1) + ListView_GetColumnWidth(hwnd, 2),
            client.right);
}

TEST_F(ReportListTest, RowsAreOverwrittenInPlaceAndTheScrollPositionKept) {
  list_.Show(Numbered(kTablePoints, "a", kTablePoints));
  ASSERT_EQ(list_.Rows(), kTablePoints);
  EXPECT_EQ(list_.Cell(49, 0), "50");
  EXPECT_EQ(list_.Cell(0, 2), "нд");
  // Scrolling to row 40 makes the top index nonzero. The second Show, with the same row count,
  // must leave it there.
  ListView_EnsureVisible(list_.Hwnd(), 40, FALSE);
  const int top = ListView_GetTopIndex(list_.Hwnd());
  ASSERT_GT(top, 0);
  list_.Show(Numbered(kTablePoints, "b", kTablePoints));
  EXPECT_EQ(list_.Cell(10, 1), "levelb");
  EXPECT_EQ(ListView_GetTopIndex(list_.Hwnd()), top);
}

TEST_F(ReportListTest, FewerValidRowsRebuildTheList) {
  list_.Show(Numbered(20, "a", 20));
  list_.Show(Numbered(5, "b", 5));
  EXPECT_EQ(list_.Rows(), 5);
  EXPECT_EQ(list_.Cell(4, 1), "levelb");
}

}  // namespace
}  // namespace zentrel::win32::test
