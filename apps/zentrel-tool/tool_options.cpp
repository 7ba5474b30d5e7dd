/*
 * Turns command-line words into ToolOptions and always reads to the end while keeping only the
 * first error; ParsePort checks the port number for --server.
 */
#include "apps/zentrel-tool/tool_options.h"

#include <cstdlib>

namespace zentrel {

namespace {

bool ParsePort(const std::string& text, uint16_t& port) {
  // At most five digits keeps v small enough for the range check; "080" gives 80, while "0" and
  // "65536" are refused.
  if (text.empty() || text.size() > 5) return false;
  unsigned long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned long>(c - '0');
  }
  if (v == 0 || v > 65535) return false;
  port = static_cast<uint16_t>(v);
  return true;
}

}  // namespace

ToolOptions ParseToolOptions(const std::vector<std::string>& args) {
  ToolOptions o;
  auto fail = [&o](std::string message) {
    if (o.error.empty()) o.error = std::move(message);
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // This takes the next word whatever it is, so {"--port","--demo"} gives the port "--demo".
    auto value = [&](const char* name) -> std::string {
      if (i + 1 >= args.size()) {
        fail(std::string(name) + " needs a value");
        return {};
      }
      return args[++i];
    };
    if (a == "--demo") {
      o.demo = true;
    } else if (a == "--auto-demo") {
      o.autoDemo = true;
    } else if (a == "--port") {
      o.port = value("--port");
      // The error check keeps the earlier "needs a value" message from being replaced.
      if (o.port.empty() && o.error.empty()) fail("--port needs a device");
    } else if (a == "--server") {
      std::string v = value("--server");
      // The last colon splits host from port: "::1:80" gives host "::1" and port 80, while ":80"
      // is refused because its colon is at 0.
      size_t colon = v.rfind(':');
      if (o.error.empty() && (colon == std::string::npos || colon == 0 || !ParsePort(v.substr(colon + 1), o.serverPort)))
        fail("--server takes HOST:PORT");
      else if (o.error.empty())
        o.serverHost = v.substr(0, colon);
    } else if (a == "--data-dir") {
      o.dataDir = value("--data-dir");
      if (o.dataDir.empty() && o.error.empty()) fail("--data-dir needs a folder");
    } else if (a == "--open-log") {
      o.openLog = value("--open-log");
      if (o.openLog.empty() && o.error.empty()) fail("--open-log needs a file");
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else {
      fail("unknown option " + a);
    }
  }
  // --auto-demo is not counted, so it may go with --port or --server, which then turn it off.
  int paths = (o.demo ? 1 : 0) + (o.port.empty() ? 0 : 1) + (o.serverHost.empty() ? 0 : 1);
  if (paths > 1) fail("choose one of --demo, --port and --server");
  return o;
}

const char* ToolUsage() {
  return "usage: zentrel-tool [options]\n"
         "  --demo              the built-in simulated tracker and sensor (no hardware needed)\n"
         "  --auto-demo         the simulated tracker when no tracker is attached over USB\n"
         "  --port DEV[:BAUD]   use this serial port as the tracker's\n"
         "  --server HOST:PORT  the configuration server to connect through\n"
         "  --data-dir DIR      keep the settings and communication logs in DIR\n"
         "  --open-log FILE     show a saved sensor log (measurements or raw file), no tracker\n"
         "  --version           print the version and exit\n";
}

}  // namespace zentrel
