#pragma once
// The main window's tab control and its pages. The pages are children of the dialog (not of the
// tab control) placed over the tab control's display area; one tab per visible page.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "ui/behaviour/tab_page_list.h"
#include "ui/win32/page.h"

namespace zentrel::win32 {

class TabPages {
public:
  struct Entry {
    Page* page;
    int titleId;
  };
  // Pages in tab order; all start visible.
  explicit TabPages(std::vector<Entry> pages) : pages_(std::move(pages)), list_(pages_.size()) {}

  // Creates the tabs and the pages of `dialog` over `tab`, after `insertAfter` in the tab order.
  void CreatePages(HWND dialog, HWND tab, HWND insertAfter);
  void ShowPage(int index, bool visible);
  void SelectPage(int index);
  // TCN_SELCHANGE: the user picked a tab.
  void OnSelectionChanged();
  // The tab control moved or its font changed.
  void MovePages();
  void Broadcast(uint32_t bits);

  Page* CurrentPage() const;

private:
  RECT DisplayArea() const;
  void ShowCurrentPage();

  std::vector<Entry> pages_;
  TabPageList list_;
  HWND dialog_ = nullptr;
  HWND tab_ = nullptr;
};

}  // namespace zentrel::win32
