#pragma once
// The Windows screenshot set: the same windows, states and file names as the Linux set, taken
// from the real windows of zentrel-tool.exe --demo.
#include <string>

namespace gui_driver {

struct ScreenshotPlan {
  std::string exe;      // zentrel-tool.exe
  std::string dataDir;  // a folder for the program's settings and logs
  std::string outDir;   // where the PNG files go
  std::string logFile;  // a saved 30-day log for the log window
};

// Throws StepFailure when a window to capture does not appear.
void TakeScreenshots(const ScreenshotPlan& plan);

}  // namespace gui_driver
