// The pages of the settings history's commands (their options: cli_options.cpp, run by
// cli_history.cpp).
#include "apps/zentrel-cli/cli_pages.h"

namespace zentrel::cli {
namespace {

// Fills the parts every history page has in common: the History group, and the session's shared
// options and exit statuses as defaults. Commands that make no connection, such as history and
// make-profile, overwrite shared and exitStatus afterwards.
CommandPage Page(std::string name, std::string summary, std::string synopsis, std::string description) {
  CommandPage page;
  page.name = std::move(name);
  page.group = CommandGroup::History;
  page.summary = std::move(summary);
  page.synopsis = std::move(synopsis);
  page.description = std::move(description);
  page.shared = SessionSharedOptions();
  page.exitStatus = SessionExitStatus();
  return page;
}

// The description is empty, so the man page section shows only the summary paragraph.
CommandPage BackupPage() {
  CommandPage page = Page("backup", "save the settings (and a fuel table) as a snapshot", "[--out FILE]", "");
  page.options = {{"--out",
                   "FILE",
                   "the snapshot (default: ID-YYYYMMDD-HHMMSS.json in the current folder)",
                   ValueKind::File,
                   {}}};
  page.examples = {"zentrel-cli --demo backup --out before.json",
                   "zentrel-cli --port /dev/ttyACM0 --sensor E123456 backup"};
  return page;
}

CommandPage HistoryPage() {
  CommandPage page =
      Page("history", "a sensor's stored snapshots; no connection", "",
           "Every settings read stores a snapshot when a setting changed. No connection is made; "
           "the sensor is --sensor ID, default the settings file's.\n");
  // history makes no connection, so it lists only these shared options in place of the session's
  // list.
  page.shared = {"--sensor", "--data-dir", "--json"};
  page.examples = {"zentrel-cli --sensor E123456 history", "zentrel-cli --sensor E100234 --json history"};
  // Each line is "CODE  text"; the man page splits it at the first space into an exit-status item.
  page.exitStatus = "0   done\n64  usage error\n";
  return page;
}

CommandPage DiffPage() {
  CommandPage page =
      Page("diff", "settings differing between snapshots or the sensor", "A.json [B.json]",
           "With two files no connection is made; with one the connected sensor is the other side. "
           "A may be a profile: only its settings are compared. Writable settings come first.\n");
  // check-profile is also mapped to Command::Diff in the option parser's command table; listing it
  // here makes help and the man page say "Also called".
  page.aliases = {"check-profile"};
  page.arguments = ArgumentKind::Files;
  page.examples = {"zentrel-cli diff before.json after.json", "zentrel-cli --demo diff before.json",
                   "zentrel-cli --port /dev/ttyACM0 --sensor E123456 check-profile fleet-profile.json"};
  // Only the meaning of exit status 1 for this command is passed; the other statuses are the
  // session's.
  page.exitStatus = SessionExitStatus("the settings differ");
  return page;
}

CommandPage RestorePage() {
  CommandPage page =
      Page("restore", "write a snapshot's or profile's differing settings", "FILE.json [--dry-run] [--yes]",
           "Writes the work mode, calibration levels and a tilt sensor's times. The file is checked first: a "
           "setting out "
           "of its range, or whose \"text\" and \"value\" disagree, refuses the whole file. Without --yes "
           "each value is "
           "shown and a terminal asked; without a terminal it is refused (64). Another sensor's snapshot is "
           "written only "
           "with --yes. A restore cut short names each setting written, refused, unknown or not reached, on "
           "stderr and "
           "in --json (\"settings\").\n");
  // apply-profile is the parser's second word for Command::Restore.
  page.aliases = {"apply-profile"};
  page.arguments = ArgumentKind::Files;
  page.options = {{"--dry-run", "", "show what would be written, write nothing", ValueKind::None, {}},
                  {"--yes", "", "write without asking", ValueKind::None, {}}};
  page.examples = {"zentrel-cli --demo restore before.json --dry-run",
                   "zentrel-cli --port /dev/ttyACM0 --sensor E123456 restore before.json --yes"};
  // The second argument adds a line for status 5, in the same "CODE  text" form as the others.
  page.exitStatus =
      SessionExitStatus("the settings still differ, or a write was refused or not confirmed",
                        "5   partly written: some settings written, others refused or not reached\n");
  return page;
}

CommandPage MakeProfilePage() {
  CommandPage page = Page("make-profile", "a profile of chosen settings of a snapshot",
                          "SNAPSHOT.json --keep NAME,... --out PROFILE.json",
                          "No connection is made. WM names a fuel sensor's four work-mode settings.\n");
  page.arguments = ArgumentKind::Files;
  page.options = {{"--keep", "NAME,...", "the settings the profile keeps", ValueKind::Text, {}},
                  {"--out", "PROFILE.json", "the profile written", ValueKind::File, {}}};
  // make-profile reads and writes files only, so --json is its one shared option, and its exit
  // statuses replace the session's.
  page.shared = {"--json"};
  page.examples = {"zentrel-cli make-profile before.json --keep WM --out fleet-profile.json"};
  page.exitStatus = "0   done\n1   the snapshot could not be read or the profile written\n64  usage error\n";
  return page;
}

}  // namespace

// The five history command pages, in the order listed here.
std::vector<CommandPage> HistoryPages() {
  return {BackupPage(), HistoryPage(), DiffPage(), RestorePage(), MakeProfilePage()};
}

}  // namespace zentrel::cli
