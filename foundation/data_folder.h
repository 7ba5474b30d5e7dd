#pragma once
// The data folder: where the settings file and the communication logs live. An installed program
// sits in a read-only folder, so instead of "beside the program" we follow the desktop's base
// directory conventions. A --data-dir option or the ZENTREL_DATA_DIR environment variable puts
// both under one folder, as the portable layout had it (and as tests use).
#include <string>

namespace zentrel {

// $XDG_CONFIG_HOME/zentrel-tool/ (default ~/.config/zentrel-tool/), or the override.
// Always ends with "/". The folder is not created here.
std::string SettingsFolder();
// $XDG_STATE_HOME/zentrel-tool/ (default ~/.local/state/zentrel-tool/), or the override; the
// communication log's "Logs" folder goes below it. Always ends with "/".
std::string StateFolder();
// Both folders become `dir` (a trailing "/" is added when missing). An empty text removes the
// override, so ZENTREL_DATA_DIR or the desktop defaults apply again. Safe on any thread.
void SetDataDirOverride(std::string dir);

}  // namespace zentrel
