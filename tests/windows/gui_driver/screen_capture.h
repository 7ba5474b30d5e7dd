#pragma once
// Screenshots of the program's windows as the screen shows them (the program is another
// process, so its window is read back from the screen rather than asked to paint for us).
#include <windows.h>

#include <string>

namespace gui_driver {

// Saves what the screen shows of the window's client area as a PNG file (UTF-8 path); the
// window is brought to the front first. False with the reason in `error`.
bool SaveClientAreaPng(HWND window, const std::string& path, std::string& error);

}  // namespace gui_driver
