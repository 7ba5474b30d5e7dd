#pragma once
// The technician's session through the real windows of zentrel-tool.exe --demo.
#include <string>

namespace gui_driver {

// Runs the session against the program at `exe`, keeping its settings and logs in `dataDir`.
// Throws StepFailure at the first step whose check fails.
void RunSession(const std::string& exe, const std::string& dataDir);

}  // namespace gui_driver
