#pragma once
// Where the window looks for its tracker, as the command line says: the built-in simulated
// tracker and sensor, a given serial port, a given configuration server, or the tracker that is
// attached. Both window programs (Qt and Win32) start the same way.
#include <memory>

#include "apps/zentrel-tool/demo_tracker.h"
#include "apps/zentrel-tool/tool_options.h"
#include "ui/behaviour/main_window_controller.h"

namespace zentrel {

class CSensor;
struct Settings;

struct ToolConnection {
  std::unique_ptr<CDemoTracker> demo;  // set while the simulation stands in for the tracker
  MainWindowController::PortFinder finder;
};

// Sets the sensor's connection factory (simulation) and the settings' mode and server.
ToolConnection ChooseToolConnection(const ToolOptions& opt, CSensor& sensor, Settings& settings);

}  // namespace zentrel
