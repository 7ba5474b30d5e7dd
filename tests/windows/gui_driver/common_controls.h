#pragma once
// The list views and the tab control of another process, read and operated through their
// messages (texts through a buffer in that process).
#include <windows.h>

#include <string>
#include <vector>

namespace gui_driver {

int ListRowCount(HWND list);
int ListColumnCount(HWND list);
std::string ListCell(HANDLE process, HWND list, int row, int column);

std::vector<std::string> TabTitles(HANDLE process, HWND tab);
int SelectedTab(HWND tab);
// Where the tab's label is, in the tab control's client coordinates.
RECT TabRect(HANDLE process, HWND tab, int index);
// Selects the tab the way a click does: the control tells its parent (TCN_SELCHANGING,
// TCN_SELCHANGE), which shows the page.
void SelectTab(HWND tab, int index);

}  // namespace gui_driver
