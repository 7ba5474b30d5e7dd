#pragma once
// The data folder: where the settings file and the communication logs live. An installed program
// sits in a read-only folder, so instead of "beside the program" we follow the desktop's
// conventions: the base directories on Linux, the user's application-data folders on Windows
// (where a settings file beside the program means a portable installation that keeps everything
// in its own folder). A --data-dir option or the ZENTREL_DATA_DIR environment variable puts both
// under one folder, as the portable layout had it (and as tests use).
#include <string>

namespace zentrel {

// $XDG_CONFIG_HOME/zentrel-tool/ (default ~/.config/zentrel-tool/), %APPDATA%\ZentrelTool on
// Windows, or the override. Always ends with a separator. The folder is not created here.
std::string SettingsFolder();
// $XDG_STATE_HOME/zentrel-tool/ (default ~/.local/state/zentrel-tool/), %LOCALAPPDATA%\ZentrelTool
// on Windows, or the override; the communication log's "Logs" folder goes below it. Always ends
// with a separator.
std::string StateFolder();
// Both folders become `dir` (a trailing "/" is added when missing). An empty text removes the
// override, so ZENTREL_DATA_DIR or the desktop defaults apply again. Safe on any thread.
void SetDataDirOverride(std::string dir);

// dir with the platform's separator added when it ends with none ("" stays "").
std::string WithSeparator(std::string dir);

namespace platform {
// Where the folders are when nothing overrides them.
std::string DefaultSettingsFolder();
std::string DefaultStateFolder();
char PathSeparator();
}  // namespace platform

}  // namespace zentrel
