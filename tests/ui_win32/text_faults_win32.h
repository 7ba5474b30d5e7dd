#pragma once
// Whether a Win32 window shows its texts whole, as Windows draws them: every line of text inside
// its control after the control's own border and padding, no scaled font below the readable
// height, list rows and column headers as wide as their texts, wrapped rows as tall as theirs,
// and status lines drawn without an ellipsis.
#include <windows.h>

#include <string>

namespace zentrel::win32::test {

// What is wrong with one control's text, or nothing.
std::string FaultOf(HWND w);
// The faults of every visible control under `window`, one a line.
std::string WindowFaults(HWND window);
// Whether this display measures text at all: the null display driver may give every string the
// same extent, which would make every check pass or fail for nothing.
bool MeasuresText(HWND w);

// The program runs with common controls 6 (its manifest), whose buttons leave their text less
// room than the system's own: the windows under test are made while the same manifest is active.
class ProgramControls {
public:
  ProgramControls();
  ~ProgramControls();
  bool Active() const { return cookie_ != 0; }

private:
  HANDLE context_ = INVALID_HANDLE_VALUE;
  ULONG_PTR cookie_ = 0;
};

}  // namespace zentrel::win32::test
