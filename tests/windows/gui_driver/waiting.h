#pragma once
// Waiting for the program under test: it runs in its own process, so every wait polls with a
// deadline instead of hanging when the window never shows what is expected.
#include <functional>

namespace gui_driver {

// True once `done` holds; false when `timeoutMs` passed first.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);
// Lets the program handle what was posted to it.
void Pause(int ms);

}  // namespace gui_driver
