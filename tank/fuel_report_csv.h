#pragma once
// The fuel report as a CSV file others read: one row per event, then the totals. Times are
// ISO 8601 UTC and numbers have a decimal point whatever the locale, as in the log's own CSV.
#include <string>

#include "tank/fuel_report.h"

namespace zentrel::tank {

// Litres (or units) used per day over the log's span; a log shorter than a day counts as one.
double ConsumedPerDay(const FuelReport& report);

// Header "kind,start_utc,end_utc,before_l,after_l,change_l,uncertain" ("_units" without a table);
// each event "refuel"/"drain" with "yes"/"no"; then the rows "refuels" and "drains" (their count
// in `before`, the sum of their changes in `change`), "consumed" and "consumed_per_day" (the
// amount in `change`), each over the log's first and last time.
std::string FuelReportCsv(const FuelReport& report);

}  // namespace zentrel::tank
