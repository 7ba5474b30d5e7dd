#pragma once
// zentrel-cli fuel-report: a saved measurements file reported offline (refuels, drains,
// consumption). The work is the tank module's; this parses the options and prints.
#include <functional>
#include <optional>
#include <string>

#include "tank/fuel_report_csv.h"

namespace zentrel::cli {

struct Options;
class CliSession;

// The table word that names the sensor's own table instead of a file.
inline constexpr const char* kSensorTable = "sensor";

struct FuelOptions {
  std::string input;                 // MEASUREMENTS.txt
  std::optional<std::string> table;  // --table FILE.csv, or "sensor" for a download (its own table, "GF")
  std::optional<std::string> report; // --report FILE.csv
  std::optional<std::string> html;   // --html FILE.html: the report as a page to look at and print
  std::optional<double> minVolume;   // --min-volume L
  std::optional<int> window;         // --window N
};

// Takes a fuel-report option (value() yields its value); false when `arg` is not one. A bad value
// sets `error`.
bool ParseFuelOption(const std::string& arg, const std::function<bool(std::string&)>& value, FuelOptions& fuel,
                     std::string& error);
std::string FuelUsageText();

int RunFuelReport(const Options& options);

// After a log download with --report: the report of the downloaded log through --table (a CSV
// file, or the sensor's own table read now), written as CSV. Its totals on success; nullopt with
// the reason on stderr when the table or the file fails.
// `logFile`: the measurements file the download was saved to, named on the page ("" when none).
std::optional<tank::FuelTotals> WriteDownloadedLogReport(const Options& options, CliSession& session,
                                                         const std::string& logFile);

}  // namespace zentrel::cli
