#pragma once
// The pages of a tab control and which of them have a tab: one tab per visible page, in page
// order. A renderer mirrors each change into its tab control (insert or delete the tab named in
// the change, then select CurrentTab) and shows the page of the current tab.
#include <cstddef>
#include <vector>

namespace zentrel {

class TabPageList {
public:
  // All pages visible, the first one current.
  explicit TabPageList(size_t pages);

  size_t PageCount() const { return visible_.size(); }
  int TabCount() const;
  bool Visible(int page) const;
  // The tab of a page: -1 when the page is hidden or out of range, else the visible pages before it.
  int VisibleIndex(int page) const;
  // The page of a tab, or -1.
  int PageIndex(int tab) const;
  int CurrentTab() const { return currentTab_; }
  int CurrentPage() const { return PageIndex(currentTab_); }

  struct Change {
    int insertedTab = -1;
    int removedTab = -1;
  };
  // Showing inserts the page's tab and keeps the current page current. Hiding the current page
  // selects the tab before it, or keeps position 0 when it was the first; hiding another page
  // keeps the current tab position. Nothing changes when the page already has that visibility.
  Change Show(int page, bool visible);
  // Makes a visible page current; false for a hidden one.
  bool SelectPage(int page);
  // The user picked a tab.
  void SelectTab(int tab);

private:
  std::vector<bool> visible_;
  int currentTab_ = 0;
};

}  // namespace zentrel
