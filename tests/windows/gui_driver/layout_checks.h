#pragma once
// What a person sees of the window's layout: every shown control lies inside the window that
// holds it, so nothing is cut off at the edges.
#include <windows.h>

#include <string>

namespace gui_driver {

// Empty when every shown control under `root` lies inside its parent's client area and has a
// size; otherwise the first control that does not, with both rectangles.
std::string ControlOutsideItsParent(HWND root);
SIZE WindowSize(HWND window);
// Asks for a new outer size, as dragging the border does; the window may keep to its limits.
void ResizeWindow(HWND window, int width, int height);

}  // namespace gui_driver
