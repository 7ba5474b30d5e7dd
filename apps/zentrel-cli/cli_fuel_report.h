#pragma once
// zentrel-cli fuel-report: a saved measurements file reported offline (refuels, drains,
// consumption). The work is the tank module's; this parses the options and prints.
#include <optional>
#include <string>

#include "apps/zentrel-cli/cli_fuel_options.h"
#include "tank/fuel_report_csv.h"

namespace zentrel::cli {

struct Options;
class CliSession;

int RunFuelReport(const Options& options);

// After a log download with --report: the report of the downloaded log through --table (a CSV
// file, or the sensor's own table read now), written as CSV. Its totals on success; nullopt with
// the reason on stderr when the table or the file fails.
// `logFile`: the measurements file the download was saved to, named on the page ("" when none).
std::optional<tank::FuelTotals> WriteDownloadedLogReport(const Options& options, CliSession& session,
                                                         const std::string& logFile);

}  // namespace zentrel::cli
