#pragma once
// A list box whose rows wrap onto as many lines as their text needs at the list's width, so a
// long sentence is read whole without scrolling sideways. The list is made with
// kWrappedListStyle; its owner hands on WM_MEASUREITEM and WM_DRAWITEM and calls
// RefitWrappedRows after the list changed width.
#include <windows.h>

#include <string>
#include <vector>

namespace zentrel::win32 {

constexpr DWORD kWrappedListStyle =
    LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | LBS_NOSEL | WS_VSCROLL;

// Replaces the rows (UTF-8) and shows the last one.
void FillWrappedList(HWND list, const std::vector<std::string>& rows);
// The height of a row of `text` at the list's present width: its wrapped lines and a margin.
int WrappedRowHeight(HWND list, const std::wstring& text);
void MeasureWrappedRow(HWND list, MEASUREITEMSTRUCT& item);
void DrawWrappedRow(const DRAWITEMSTRUCT& item);
void RefitWrappedRows(HWND list);

}  // namespace zentrel::win32
