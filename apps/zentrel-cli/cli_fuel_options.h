#pragma once
// The options of the fuel report, as fuel-report, log --report and the fleet take them: parsed,
// checked against the log window's limits and turned into the report's parameters.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tank/fuel_report_parameters.h"
#include "tank/sensor_table.h"

namespace zentrel::cli {

inline constexpr const char* kSensorTable = tank::kSensorTableWord;

struct FuelOptions {
  std::string input;                 // the log: a measurements file, a raw log or a log CSV
  std::optional<std::string> table;  // --table FILE.csv|SESSION.json, or "sensor" for a download (its own table, "GF")
  std::optional<std::string> report; // --report FILE.csv
  std::optional<std::string> html;   // --html FILE.html: the report as a page to look at and print
  // The report's parameters, in the units the log window shows them.
  std::optional<double> minVolume;      // --min-volume L
  std::optional<double> minRefuel;      // --min-refuel L: refuels only, over --min-volume
  std::optional<double> minDrain;       // --min-drain L: drains only
  std::vector<uint32_t> ignore;         // --ignore VALUE...: sensor values that are no reading
  std::optional<int> window;            // --window N (entries)
  std::optional<double> riseMinutes;    // --rise MIN
  std::optional<double> joinMinutes;    // --join MIN
  std::optional<double> settleMinutes;  // --settle MIN
  std::optional<int32_t> utcOffsetSeconds;  // --tz +03:00: the zone of a platform CSV's times

  // A parameter or table given, which only a report uses.
  bool AnyReportOption() const {
    return table || minVolume || minRefuel || minDrain || !ignore.empty() || window || riseMinutes || joinMinutes ||
           settleMinutes;
  }
};

// The limits of a report parameter given in minutes, as the log window's fields have them.
struct FuelMinutesOption {
  const char* name;
  double min, max;
  std::optional<double> FuelOptions::*field;
};
const std::vector<FuelMinutesOption>& FuelMinutesOptions();
// A smallest volume (litres, or sensor units without a table), above 0.
struct FuelVolumeOption {
  const char* name;
  std::optional<double> FuelOptions::*field;
};
const std::vector<FuelVolumeOption>& FuelVolumeOptions();

// The report's parameters from the options: the given ones, the rest at their defaults.
tank::FuelReportParameters ReportParameters(const FuelOptions& fuel);

// Takes a fuel-report option (value() yields its value); false when `arg` is not one. A bad value
// sets `error`.
bool ParseFuelOption(const std::string& arg, const std::function<bool(std::string&)>& value, FuelOptions& fuel,
                     std::string& error);

}  // namespace zentrel::cli
