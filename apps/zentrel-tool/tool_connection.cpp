/*
 * Picks the window's connection from the command line: demo, then an explicit port, then a server,
 * each setting the port finder and settings mode.
 */
#include "apps/zentrel-tool/tool_connection.h"

#include "connections/port_discovery.h"
#include "sensor_control/sensor.h"
#include "sensor_control/settings.h"

namespace zentrel {

ToolConnection ChooseToolConnection(const ToolOptions& opt, CSensor& sensor, Settings& settings) {
  ToolConnection c;
  // Unless replaced below, the finder looks for an attached tracker each time it is called.
  c.finder = [] { return FirstTrackerPort(); };
  // --auto-demo falls back only when no port, no server and no attached tracker are found at
  // start.
  const bool demo =
      opt.demo || (opt.autoDemo && opt.port.empty() && opt.serverHost.empty() && FirstTrackerPort().empty());
  if (demo) {
    c.demo = std::make_unique<CDemoTracker>();
    sensor.SetConnectionFactory(c.demo->Factory());
    c.finder = [] { return CDemoTracker::PortName(); };
    settings.mode = kModeSerial;  // start on the demo's "USB" port
  } else if (!opt.port.empty()) {
    c.finder = [port = opt.port] { return port; };
    settings.mode = kModeSerial;
  } else if (!opt.serverHost.empty()) {
    settings.serverHost = opt.serverHost;
    settings.serverPort = opt.serverPort;
    settings.mode = kModeServer;
  }
  return c;
}

}  // namespace zentrel
