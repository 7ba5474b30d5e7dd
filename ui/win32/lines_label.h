#pragma once
// A static control that draws its text on as many lines as its height holds, the last one ending
// with an ellipsis when more is left (FitToLines, as the Qt window draws it); its window text
// stays whole, for the tooltip and for anyone reading it. The template dialog makes its status
// lines and wrapping labels so.
#include <windows.h>

#include "ui/behaviour/text_lines.h"

namespace zentrel::win32 {

void MakeLinesLabel(HWND label);
bool IsLinesLabel(HWND label);
// The lines the label draws at its present size and font.
FittedLines LinesOfLabel(HWND label);

}  // namespace zentrel::win32
