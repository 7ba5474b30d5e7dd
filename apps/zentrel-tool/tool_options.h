#pragma once
// Command line of zentrel-tool.
#include <cstdint>
#include <string>
#include <vector>

namespace zentrel {

struct ToolOptions {
  bool demo = false;      // the built-in simulated tracker and sensor
  bool autoDemo = false;  // the simulation only when no tracker port is attached
  std::string port;       // "DEV[:BAUD]": use this serial port as the tracker's
  std::string serverHost; // --server HOST:PORT
  uint16_t serverPort = 0;
  std::string dataDir;
  std::string openLog;    // --open-log FILE: show a saved log, no tracker
  bool version = false;
  bool help = false;
  std::string error;      // not empty: the command line was refused
};

// args without the program name (Qt's own options already taken out).
ToolOptions ParseToolOptions(const std::vector<std::string>& args);
const char* ToolUsage();

}  // namespace zentrel
