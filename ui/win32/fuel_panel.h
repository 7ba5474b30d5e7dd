#pragma once
// The log window's fuel report on Windows, below the chart: the table source, the report's
// parameters, the list of refuels and drains and the totals, as child controls of the window.
// The window forwards their WM_COMMAND and WM_NOTIFY and places the panel.
#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/behaviour/fuel_report_view.h"

namespace zentrel::win32 {

class CFuelPanel {
public:
  struct Hooks {
    std::function<void()> changed;              // the report was made again: redraw the chart
    std::function<void(size_t)> eventChosen;    // a row of the events list was chosen
    std::function<std::wstring()> askTableFile; // a table file's path, empty when cancelled
    std::function<void(const std::string&)> warn;
  };
  CFuelPanel(CFuelReportView& view, Hooks hooks);

  // The controls, with ids from `firstId` on.
  void Create(HWND parent, int firstId, HFONT font, int lineHeight);
  // Places the controls in `area` (the parent's client coordinates).
  void Layout(const RECT& area);
  // The height the panel wants besides its list: the rows of choices, parameters and totals.
  int FixedHeight() const;
  int FirstRowHeight() const;
  // Widest the parameters row gets: the window is never narrower.
  int SmallestWidth() const;

  // True when the message was one of the panel's.
  bool OnCommand(int id, int code);
  bool OnNotify(const NMHDR& header, LPARAM lParam);

  // Takes a table file as the source; false (the user told why) when unusable.
  bool UseTableFile(const std::wstring& path);
  // Takes a parameter's value as if typed into its box and left.
  void EnterValue(int parameter, const std::wstring& text);
  HWND Events() const { return events_; }
  HWND SourceBox() const { return source_; }
  std::wstring Note() const;
  std::wstring Totals() const;
  std::wstring ValueText(int parameter) const;

private:
  void OnSourceChosen();
  void OnValueLeft(int parameter);
  void Refresh();
  void FillCell(NMLVDISPINFOW& info);
  HWND Add(const wchar_t* cls, const std::wstring& text, DWORD style, int id, DWORD exStyle = 0);

  CFuelReportView& view_;
  Hooks hooks_;
  HWND parent_ = nullptr;
  HFONT font_ = nullptr;
  int firstId_ = 0;
  int lineHeight_ = 16;
  HWND sourceLabel_ = nullptr;
  HWND source_ = nullptr;
  HWND note_ = nullptr;
  std::vector<HWND> labels_;
  std::vector<HWND> boxes_;
  std::vector<HWND> units_;
  HWND events_ = nullptr;
  HWND totals_ = nullptr;
  std::wstring cellText_;  // the list view keeps only a pointer to the text it is given
  bool refreshing_ = false;
};

}  // namespace zentrel::win32
