#pragma once
// zentrel-cli's settings-history commands: backup, history, diff, restore, make-profile. The work
// is the sensor_history module's; these parse what it needs and print what it found.
#include <string>
#include <vector>

#include "apps/zentrel-cli/cli_options.h"
#include "sensor_history/compare.h"

namespace zentrel::json {
class Writer;
}

namespace zentrel::cli {

class CliSession;

bool IsHistoryCommand(Command command);
// The commands that need no sensor: history, make-profile, and diff of two files.
bool RunsOffline(const Options& options);
int RunOfflineHistoryCommand(const Options& options);
int RunHistoryOnSession(const Options& options, CliSession& session);
// Before any link: the file of diff and restore is read and checked, and a restore that could
// not ask (no terminal, no --yes, no --dry-run) is refused. kExitDone or kExitUsage (said why).
int CheckBeforeLink(const Options& options);

// After check-profile or apply-profile on a session: the settings of the command's file that differ
// from the sensor now, as "wm_sm, LK" (empty: none), or, for a file of another sensor type, why
// it is not for this sensor (`wrongType`, names then empty). False when the file cannot be read.
bool SettingsDifferNow(const Options& options, CliSession& session, std::string& names, std::string& wrongType);

// The differences as text lines ("* wm_sm  3 -> 5  # Сглаживание"; * marks a writable one) and
// as a JSON array of {name, description, left, right, writable}; fleet results use them too.
std::string DifferencesText(const std::vector<history::Difference>& differences);
void DifferencesJson(json::Writer& json, const std::vector<history::Difference>& differences);

}  // namespace zentrel::cli
