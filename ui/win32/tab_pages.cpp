/*
 * Keeps three things in step: the tab control's items, the page windows, and TabPageList's record
 * of which pages are visible and current. The list decides which tab was inserted, removed or
 * selected, and these methods mirror that in the control and in each page's visibility. The pages
 * are children of the dialog, sized to the tab control's display area. CreatePages must run before
 * the other methods, since they use the handles it stores.
 */
#include "ui/win32/tab_pages.h"

#include <commctrl.h>

#include "foundation/wide_text.h"

namespace zentrel::win32 {

namespace {

void InsertTab(HWND tab, int position, int titleId) {
  std::wstring title = WideFromUtf8(UiString(titleId));
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = title.data();
  SendMessageW(tab, TCM_INSERTITEMW, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(&item));
}

}  // namespace

void TabPages::CreatePages(HWND dialog, HWND tab, HWND insertAfter) {
  dialog_ = dialog;
  tab_ = tab;
  int position = 0;
  for (const Entry& e : pages_) InsertTab(tab_, position++, e.titleId);
  TabCtrl_SetCurSel(tab_, list_.CurrentTab());
  const RECT area = DisplayArea();
  // Each page goes right after the control before the tab control, so Tab reaches the page's
  // controls in the window's order, and above the tab control, which it covers.
  HWND after = insertAfter ? insertAfter : HWND_TOP;
  for (const Entry& e : pages_) {
    HWND page = e.page->Create(dialog_);
    SetWindowPos(page, after, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_NOOWNERZORDER | SWP_NOACTIVATE);
    after = page;
  }
  ShowCurrentPage();
}

RECT TabPages::DisplayArea() const {
  RECT r{};
  GetWindowRect(tab_, &r);
  // GetWindowRect gives screen coordinates. Mapping both corners into the dialog gives what the
  // page windows need as the dialog's children, and AdjustRect with FALSE then shrinks the
  // rectangle to the area inside the tab row and border.
  MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&r), 2);
  TabCtrl_AdjustRect(tab_, FALSE, &r);
  return r;
}

void TabPages::MovePages() {
  if (!tab_) return;
  const RECT area = DisplayArea();
  for (const Entry& e : pages_)
    SetWindowPos(e.page->Hwnd(), nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void TabPages::ShowPage(int index, bool visible) {
  const TabPageList::Change change = list_.Show(index, visible);
  if (change.insertedTab >= 0) InsertTab(tab_, change.insertedTab, pages_[index].titleId);
  if (change.removedTab >= 0) TabCtrl_DeleteItem(tab_, change.removedTab);
  // Nothing changed in the tab row, so the selection, the page visibility and the placement stay
  // as they are.
  if (change.insertedTab < 0 && change.removedTab < 0) return;
  TabCtrl_SetCurSel(tab_, list_.CurrentTab());
  ShowCurrentPage();
  // The row of tabs may have changed height.
  MovePages();
  InvalidateRect(tab_, nullptr, TRUE);
}

void TabPages::SelectPage(int index) {
  if (!list_.SelectPage(index)) return;
  TabCtrl_SetCurSel(tab_, list_.CurrentTab());
  ShowCurrentPage();
}

void TabPages::OnSelectionChanged() {
  // The list maps the control's tab position back to a page index, since hidden pages have no tab
  // and the two numberings differ.
  list_.SelectTab(TabCtrl_GetCurSel(tab_));
  ShowCurrentPage();
}

void TabPages::ShowCurrentPage() {
  const int current = list_.CurrentPage();
  // With no current page (a negative index) no page window is shown or hidden.
  if (current < 0) return;
  for (int i = 0; i < static_cast<int>(pages_.size()); ++i)
    if (i != current) ShowWindow(pages_[i].page->Hwnd(), SW_HIDE);
  ShowWindow(pages_[current].page->Hwnd(), SW_SHOW);
}

Page* TabPages::CurrentPage() const {
  const int current = list_.CurrentPage();
  return current < 0 ? nullptr : pages_[current].page;
}

void TabPages::Broadcast(uint32_t bits) {
  for (const Entry& e : pages_) e.page->UpdatePage(bits);
}

}  // namespace zentrel::win32
