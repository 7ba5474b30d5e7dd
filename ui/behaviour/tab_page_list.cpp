/*
 * Keeps which pages of a tab control are visible and which tab is current, counted as positions
 * among the visible pages only. Tab numbers are found by counting visible pages, so Show moves
 * currentTab_ after each change and returns the inserted or removed tab for the renderer to
 * mirror.
 */
#include "ui/behaviour/tab_page_list.h"

#include <algorithm>

namespace zentrel {

// With no pages there is no current tab, so it starts at -1.
TabPageList::TabPageList(size_t pages) : visible_(pages, true), currentTab_(pages ? 0 : -1) {}

int TabPageList::TabCount() const { return static_cast<int>(std::count(visible_.begin(), visible_.end(), true)); }

bool TabPageList::Visible(int page) const {
  return page >= 0 && page < static_cast<int>(visible_.size()) && visible_[page];
}

int TabPageList::VisibleIndex(int page) const {
  if (!Visible(page)) return -1;
  // Example: visibility {true, false, true} and page 2 give tab 1.
  return static_cast<int>(std::count(visible_.begin(), visible_.begin() + page, true));
}

int TabPageList::PageIndex(int tab) const {
  if (tab < 0) return -1;
  int n = 0;
  for (int i = 0; i < static_cast<int>(visible_.size()); ++i) {
    if (!visible_[i]) continue;
    // Example: with visibility {true, false, true}, tab 1 is page 2.
    if (n++ == tab) return i;
  }
  return -1;
}

TabPageList::Change TabPageList::Show(int page, bool visible) {
  Change change;
  if (page < 0 || page >= static_cast<int>(visible_.size()) || visible_[page] == visible) return change;
  if (visible) {
    visible_[page] = true;
    change.insertedTab = VisibleIndex(page);
    // A tab inserted at or before the current position pushes it right, so the same page stays
    // current. Example: current tab 1 and new tab 1 make the current tab 2.
    if (currentTab_ < 0)
      currentTab_ = 0;
    else if (change.insertedTab <= currentTab_)
      ++currentTab_;
    return change;
  }
  // The tab is read before the flag is cleared, because VisibleIndex gives -1 for a hidden page.
  change.removedTab = VisibleIndex(page);
  visible_[page] = false;
  const int count = TabCount();
  // Hiding the current tab at a position above 0 moves to the one before it. Otherwise the
  // position is kept but clamped to the new count, or set to -1 when no tab is left.
  if (change.removedTab == currentTab_ && currentTab_ > 0)
    --currentTab_;
  else
    currentTab_ = count > 0 ? std::min(currentTab_, count - 1) : -1;
  return change;
}

bool TabPageList::SelectPage(int page) {
  const int tab = VisibleIndex(page);
  if (tab < 0) return false;
  currentTab_ = tab;
  return true;
}

void TabPageList::SelectTab(int tab) {
  if (tab >= 0 && tab < TabCount()) currentTab_ = tab;
}

}  // namespace zentrel
