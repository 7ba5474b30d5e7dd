// The pages of fleet and fleet-merge (their parser: fleet_options.cpp).
#include "apps/zentrel-cli/cli_pages.h"

namespace zentrel::cli {
namespace {

// The defaults this page states (16 sessions, 3 attempts, 30, 60 and 180 seconds) are only text;
// nothing here sets them, so a changed default must be changed on the page as well.
CommandPage FleetPage() {
  CommandPage page;
  page.name = "fleet";
  page.group = CommandGroup::Fleet;
  page.summary = "one operation for every row of a jobs file";
  page.synopsis =
      "JOBS.csv --out DIR [--parallel N] [--attempts K] [--shard K/N] [--force] [--retry-delay S] "
      "[--online-wait S] OPERATION [its options]";
  // The operations and jobs-file columns named here are only text, so this description must follow
  // any change to what the fleet accepts.
  page.description =
      "OPERATION is read, table, log --hours N | --days N, set-mode ..., set-times ..., check-password, "
      "backup, "
      "check-profile PROFILE.json or apply-profile PROFILE.json --yes, with the options of its own page. "
      "JOBS.csv has "
      "a header with tracker_id, tracker_password, sensor_id and optionally sensor_password; other columns "
      "are "
      "carried into the summary (\"table\": a vehicle's own table for log --report; \"vehicle\": rows of one "
      "vehicle). Keep it readable by you only (chmod 600): it holds passwords. Rows of one tracker run one "
      "after "
      "the other.\n"
      "Each job writes into DIR/<tracker>-<sensor>/ (result.json, output.json, messages.txt, the log's "
      "files); "
      "DIR/summary.csv and summary.json have a row per job, DIR/report.html a row per vehicle with log "
      "--report. "
      "Running again with the same DIR skips the jobs done with the same operation (--force runs them "
      "again).\n";
  page.arguments = ArgumentKind::Files;
  // By these texts, with the default 30 and --attempts 4 the waits before tries 2, 3 and 4 are 30,
  // 60 and 120 seconds, and --shard 2/3 takes rows 2, 5, 8 and so on.
  page.options = {{"--out", "DIR", "the run's folder (required)", ValueKind::Folder, {}},
                  {"--parallel", "N", "sessions at once (default 16)", ValueKind::Text, {}},
                  {"--attempts", "K", "tries for a job whose link failed (default 3)", ValueKind::Text, {}},
                  {"--retry-delay",
                   "S",
                   "back-off before the second try, doubled for each further one (default 30)",
                   ValueKind::Text,
                   {}},
                  {"--online-wait",
                   "S",
                   "a tracker not online within S seconds is a failed link (default 60)",
                   ValueKind::Text,
                   {}},
                  {"--timeout", "S", "time limit of each job (default 180)", ValueKind::Text, {}},
                  {"--shard",
                   "K/N",
                   "only rows K, K+N, K+2N, ... (K from 1), to spread a fleet over machines",
                   ValueKind::Text,
                   {}},
                  {"--force", "", "run the jobs already done again", ValueKind::None, {}}};
  // --timeout appears both here and among the page's own options above.
  page.shared = {"--server", "--timeout", "--log-level", "--log-limit", "--json", "--quiet"};
  page.examples = {
      "zentrel-cli --server cfg.example.net:5455 fleet jobs.csv --out run1 --parallel 8 backup",
      "zentrel-cli fleet jobs.csv --out run2 log --days 7 --report fuel.csv --table sensor",
      "zentrel-cli fleet jobs.csv --out run3 --shard 1/2 apply-profile fleet-profile.json --yes"};
  // fleet-merge's page ends with the same three statuses.
  page.exitStatus = "0   every job done\n1   some were not\n64  usage error\n";
  return page;
}

// fleet-merge takes the shard folders as arguments. By its option text, without --out the joined
// summary goes to stdout.
CommandPage FleetMergePage() {
  CommandPage page;
  page.name = "fleet-merge";
  page.group = CommandGroup::Fleet;
  page.summary = "join the summaries of a fleet's shards";
  page.synopsis = "[--out DIR] DIR...";
  page.description =
      "Joins the shards' folders' summaries into one, and writes DIR/report.html when their jobs made "
      "fuel reports.\n";
  // Its arguments are folders, where fleet's are files.
  page.arguments = ArgumentKind::Folders;
  page.options = {{"--out", "DIR", "write the joined summary here (else on stdout)", ValueKind::Folder, {}}};
  page.shared = {"--json"};
  page.examples = {"zentrel-cli fleet-merge --out all run1 run2"};
  page.exitStatus = "0   every job done\n1   some were not\n64  usage error\n";
  return page;
}

}  // namespace

// Both pages are built anew on each call, fleet first.
std::vector<CommandPage> FleetPages() { return {FleetPage(), FleetMergePage()}; }

}  // namespace zentrel::cli
