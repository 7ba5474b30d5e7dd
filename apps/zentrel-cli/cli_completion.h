#pragma once
// Bash completion of zentrel-cli, made from the commands' pages: commands, each command's
// options, the values some options take (export formats, serial ports, sensor IDs, files).
#include <string>
#include <vector>

namespace zentrel::cli {

// The script bash sources (installed as completions/zentrel-cli).
std::string BashCompletionScript();
// "zentrel-cli --complete-sensors [--data-dir DIR]": the sensor IDs of the settings history, one a
// line, for the script to offer after --sensor. Returns the exit status.
int PrintHistorySensors(const std::vector<std::string>& args);

}  // namespace zentrel::cli
