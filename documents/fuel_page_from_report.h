#pragma once
// The fuel page's data from the tank module's report. The one place that knows the report's
// structures, so a change there is fitted here.
#include <cstdint>
#include <string>

#include "documents/fuel_page.h"
#include "tank/fuel_report.h"

namespace zentrel::documents {

// `volumes`: the series the report was made from (the curve shows it as read, before the median);
// `report`: the report of it with `params`.
FuelPageData FuelPageFromReport(const tank::VolumeSeries& volumes, const tank::FuelReport& report,
                                const tank::FuelReportParameters& params, int64_t issuedUnix);

}  // namespace zentrel::documents
