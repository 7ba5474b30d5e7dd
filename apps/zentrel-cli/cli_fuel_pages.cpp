// The pages of log and fuel-report (their report options: cli_fuel_options.cpp).
#include "apps/zentrel-cli/cli_pages.h"

namespace zentrel::cli {
namespace {

// The three report-output options, appended to both the log and fuel-report pages so they read the
// same on each.
std::vector<OptionDoc> ReportFiles() {
  return {{"--report", "FILE.csv", "also as CSV: events, sums, gaps, defaults used", ValueKind::File, {}},
          {"--html", "FILE.html", "also as a page to look at or print", ValueKind::File, {}},
          {"--vehicle", "TEXT", "the vehicle the page names", ValueKind::Text, {}}};
}

// The options are listed in this order: log's own, the report files, --table, then the report
// parameters.
CommandPage LogPage() {
  CommandPage page;
  page.name = "log";
  page.group = CommandGroup::LogAndReport;
  page.summary = "download the log, optionally with its fuel report";
  page.synopsis =
      "--hours N | --days N [--output FILE] [--raw FILE] [--csv FILE [--csv-format ru]] "
      "[--report FILE.csv [--table FILE|sensor] ...]";
  page.description =
      "Without a file the measurements file is written under its proposed name in the current folder. The "
      "CSV has "
      "the header time_utc,sensor_time,value and ISO 8601 UTC times; --csv-format ru makes what a "
      "spreadsheet with "
      "Russian settings opens directly (semicolons, dd.mm.yyyy hh:mm:ss under Время (UTC), Windows-1251).\n"
      "The report's options are fuel-report's (zentrel-cli help fuel-report); --table sensor takes the "
      "sensor's "
      "own table, read with \"GF\" after the download.\n"
      "With --json: tracker, validity (0 not read, 1 not valid, 2 refused, 3 partly valid, 4 valid), blocks, "
      "entries, files (by kind: measurements, raw, csv, report); with --report also fuel (refuels, drains, "
      "consumed).\n";
  // --csv-format is a choice limited to the two listed values.
  std::vector<OptionDoc> own = {{"--hours", "N", "the last N hours", ValueKind::Text, {}},
                                {"--days", "N", "the last N days", ValueKind::Text, {}},
                                {"--output", "FILE", "the measurements file", ValueKind::File, {}},
                                {"--raw", "FILE", "also the tracker's raw log", ValueKind::File, {}},
                                {"--csv", "FILE", "also a CSV of the entries", ValueKind::File, {}},
                                {"--csv-format",
                                 "standard|ru",
                                 "the CSV's form (default standard)",
                                 ValueKind::Choice,
                                 {"standard", "ru"}}};
  for (const OptionDoc& option : ReportFiles()) own.push_back(option);
  own.push_back(
      {"--table", "FILE|sensor", "the calibration table, or the sensor's own", ValueKind::File, {}});
  for (const OptionDoc& option : ReportOptionDocs()) own.push_back(option);
  page.options = own;
  // log works through a session, so it shows the session's shared options; fuel-report shows the
  // offline ones instead.
  page.shared = SessionSharedOptions();
  page.examples = {
      "zentrel-cli --demo log --hours 6",
      "zentrel-cli --server cfg.example.net:5455 --tracker-id 12345 --tracker-password-file tracker.pwd "
      "--sensor E123456 log --days 30 --output fuel.txt --raw fuel.raw",
      "zentrel-cli --demo log --days 2 --report fuel.csv --table sensor"};
  // Supplies the reason that log's failure status has in addition to the session's own.
  page.exitStatus = SessionExitStatus("the sensor refused, or the log is not fully valid");
  return page;
}

CommandPage FuelReportPage() {
  CommandPage page;
  page.name = "fuel-report";
  page.group = CommandGroup::LogAndReport;
  page.summary = "refuels, drains and consumption of a saved log";
  page.synopsis = "LOG [--table FILE.csv|SESSION.json] [--report FILE.csv] [--html FILE.html] [OPTIONS]";
  page.description =
      "No tracker needed. LOG is a measurements file, a raw log, a log CSV of this program, or a platform's "
      "CSV "
      "naming a time and a level (or litres) column. Without --table volumes stay in sensor units. The "
      "parameters "
      "follow the data unless given; the report says what it used and why.\n";
  page.arguments = ArgumentKind::Files;
  // --tz is only on this page. ParseFuelOption accepts it as an offset such as +03:00.
  page.options = {
      {"--table", "FILE", "a level,litres CSV or a calibration session", ValueKind::File, {}},
      {"--tz", "+HH:MM", "zone of a platform CSV's times naming none (UTC)", ValueKind::Text, {}}};
  for (const OptionDoc& option : ReportFiles()) page.options.push_back(option);
  for (const OptionDoc& option : ReportOptionDocs()) page.options.push_back(option);
  page.shared = OfflineSharedOptions();
  page.examples = {"zentrel-cli fuel-report fuel.txt --table tank.csv",
                   "zentrel-cli fuel-report export.csv --tz +03:00 --html report.html --vehicle А123ВС",
                   "zentrel-cli --json fuel-report fuel.txt --min-volume 15 --window 9"};
  // Describes the cases in which RunFuelReport returns kExitRefused: an unreadable log or table, a
  // report problem, or a file it could not write.
  page.exitStatus =
      "0   done\n1   the log or table could not be read, or a file not written\n64  usage error\n";
  return page;
}

}  // namespace

// These ranges repeat FuelMinutesOptions (rise 2..240, join 0..240, settle 0..120) and
// ParseWindow's 1..31, so a limit changed there must be changed here too. The defaults stated here
// are not set by this file.
std::vector<OptionDoc> ReportOptionDocs() {
  return {{"--min-volume", "L", "smallest event (default: 10 L, 2 % of tank, 3 steps)", ValueKind::Text, {}},
          {"--min-refuel", "L", "smallest refuel (instead of --min-volume)", ValueKind::Text, {}},
          {"--min-drain", "L", "smallest drain (instead of --min-volume)", ValueKind::Text, {}},
          {"--ignore", "VALUE", "a sensor value that is no reading; repeatable", ValueKind::Text, {}},
          {"--window", "N", "median filter, odd, 1..31 (default: 14 minutes)", ValueKind::Text, {}},
          {"--rise", "MIN", "longest rise of an event, 2..240 (default 6)", ValueKind::Text, {}},
          {"--join", "MIN", "events closer than this are one, 0..240 (20)", ValueKind::Text, {}},
          {"--settle", "MIN", "volume read this long after, 0..120 (10)", ValueKind::Text, {}}};
}

// log first, then fuel-report.
std::vector<CommandPage> LogPages() { return {LogPage(), FuelReportPage()}; }

}  // namespace zentrel::cli
