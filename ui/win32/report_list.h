#pragma once
// A list view in report mode with full-row selection showing a list page's rows: columns share
// the width by weight (room for a vertical scroll bar is always kept, so widths do not jump when
// one appears), rows are overwritten in place and the list is emptied only when it must be
// rebuilt, so it keeps its scroll position across the refreshes that follow every answer.
#include <windows.h>

#include <string>

#include "ui/behaviour/list_rules.h"

namespace zentrel::win32 {

class ReportList {
public:
  void Attach(HWND list, const ListColumns& columns);
  void Show(const ListContent& content);
  void FitColumns();

  HWND Hwnd() const { return list_; }
  int Rows() const;
  std::string Cell(int row, int column) const;  // UTF-8

private:
  void SetCell(int row, int column, const std::string& text);
  // What the first column needs to show its title and every cell whole.
  int FirstColumnTextWidth() const;
  int TextWidth(const std::wstring& text) const;

  HWND list_ = nullptr;
  const ListColumns* columns_ = nullptr;
};

}  // namespace zentrel::win32
