#include "ui/behaviour/tab_page_list.h"

#include <gtest/gtest.h>

#include "ui/behaviour/dialog_templates.h"
#include "ui/behaviour/main_window_rules.h"

namespace zentrel {
namespace {

TEST(TabPageList, TabsCountOnlyVisiblePages) {
  TabPageList tabs(4);
  tabs.Show(1, false);
  EXPECT_EQ(tabs.TabCount(), 3);
  EXPECT_EQ(tabs.VisibleIndex(0), 0);
  EXPECT_EQ(tabs.VisibleIndex(1), -1);
  EXPECT_EQ(tabs.VisibleIndex(2), 1);
  EXPECT_EQ(tabs.VisibleIndex(4), -1);
  EXPECT_EQ(tabs.VisibleIndex(-1), -1);
  EXPECT_EQ(tabs.PageIndex(1), 2);
  EXPECT_EQ(tabs.PageIndex(3), -1);
  EXPECT_EQ(tabs.PageIndex(-1), -1);
}

TEST(TabPageList, HidingTheCurrentPage) {
  struct Case {
    const char* what;
    int select, hide;
    int removedTab, currentPage;
  } cases[] = {
      {"first tab: tab 0 stays selected, now the next page", 0, 0, 0, 1},
      {"later tab: the tab before it", 2, 2, 2, 1},
      {"a page before the current one: the position stays", 2, 0, 0, 3},
      {"a page after the current one", 1, 3, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TabPageList tabs(4);
    ASSERT_TRUE(tabs.SelectPage(c.select));
    const TabPageList::Change change = tabs.Show(c.hide, false);
    EXPECT_EQ(change.removedTab, c.removedTab);
    EXPECT_EQ(change.insertedTab, -1);
    EXPECT_EQ(tabs.CurrentPage(), c.currentPage);
  }
}

TEST(TabPageList, ShowingAPageBeforeTheCurrentKeepsTheCurrentPage) {
  TabPageList tabs(4);
  tabs.Show(0, false);
  tabs.Show(1, false);
  ASSERT_TRUE(tabs.SelectPage(3));
  EXPECT_EQ(tabs.CurrentTab(), 1);
  const TabPageList::Change change = tabs.Show(1, true);
  EXPECT_EQ(change.insertedTab, 0);
  EXPECT_EQ(tabs.CurrentPage(), 3);
  EXPECT_EQ(tabs.CurrentTab(), 2);
  // Nothing happens for a page that already is as asked.
  const TabPageList::Change none = tabs.Show(1, true);
  EXPECT_EQ(none.insertedTab, -1);
  EXPECT_EQ(none.removedTab, -1);
}

TEST(TabPageList, HiddenPagesCannotBeSelected) {
  TabPageList tabs(4);
  tabs.Show(2, false);
  EXPECT_FALSE(tabs.SelectPage(2));
  EXPECT_EQ(tabs.CurrentPage(), 0);
  tabs.SelectTab(7);
  EXPECT_EQ(tabs.CurrentTab(), 0);
}

TEST(TabPageList, TheTiltSensorsPagesAsTheMainWindowShowsThem) {
  // Shown first, then selected, then hidden, as the main window applies a page choice.
  TabPageList tabs(4);
  tabs.Show(kPageAll, false);
  const PageChoice choice = PagesForSensorType(4);
  for (MainPage p : choice.shown) tabs.Show(p, true);
  tabs.SelectPage(choice.selected);
  for (MainPage p : choice.hidden) tabs.Show(p, false);
  EXPECT_EQ(tabs.TabCount(), 1);
  EXPECT_EQ(tabs.CurrentPage(), kPageTilt);
}

TEST(TabPageList, EmptyThenShown) {
  TabPageList tabs(2);
  tabs.Show(0, false);
  tabs.Show(1, false);
  EXPECT_EQ(tabs.CurrentTab(), -1);
  EXPECT_EQ(tabs.CurrentPage(), -1);
  tabs.Show(1, true);
  EXPECT_EQ(tabs.CurrentPage(), 1);
}

}  // namespace
}  // namespace zentrel
