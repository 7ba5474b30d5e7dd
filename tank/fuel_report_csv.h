#pragma once
// The fuel report as a CSV file: one row per refuel or drain, then the totals, with a decimal
// point whatever the locale; what the CLI and the fleet runs write and a spreadsheet opens.
#include <string>

#include "tank/fuel_report.h"

namespace zentrel::tank {

// Totals of a report: what a summary of many reports adds up.
struct FuelTotals {
  size_t refuels = 0, drains = 0;
  double refuelled = 0, drained = 0;  // litres (or units) in and out, both positive
  double consumed = 0;
};
FuelTotals TotalsOf(const FuelReport& report);

// Litres (or units) used per day over the log's span; a log shorter than a day counts as one.
double ConsumedPerDay(const FuelReport& report);

// kind,start,end,before,after,change,uncertain,unit — events (kind refuel or drain), then the rows
// "refuels", "drains" and "consumed" spanning the whole log, their change the sum; then a row per
// break in the log ("gap" or "dropout", start and end) and a row "used" per parameter the report
// derived, its text in the `before` column.
std::string FuelReportCsv(const FuelReport& report);

}  // namespace zentrel::tank
