#include "tank/fuel_report_csv.h"

#include <algorithm>

#include "tank/number_text.h"

namespace zentrel::tank {
namespace {

constexpr double kSecondsPerDay = 86400;

std::string Row(const std::string& kind, uint32_t start, uint32_t end, const std::string& before,
                const std::string& after, double change, const std::string& uncertain) {
  return kind + "," + IsoUtc(start) + "," + IsoUtc(end) + "," + before + "," + after + "," + NumberText(change, 1) +
         "," + uncertain + "\n";
}

std::string TotalRow(const FuelReport& r, FuelEventKind kind, const std::string& name) {
  size_t count = 0;
  double sum = 0;
  for (const FuelEvent& e : r.events) {
    if (e.kind != kind) continue;
    ++count;
    sum += e.Change();
  }
  return Row(name, r.first, r.last, std::to_string(count), "", sum, "");
}

}  // namespace

double ConsumedPerDay(const FuelReport& report) {
  const double days = std::max(1.0, (report.last - report.first) / kSecondsPerDay);
  return report.consumption.total / days;
}

std::string FuelReportCsv(const FuelReport& r) {
  const std::string unit = r.litres ? "_l" : "_units";
  std::string csv = "kind,start_utc,end_utc,before" + unit + ",after" + unit + ",change" + unit + ",uncertain\n";
  for (const FuelEvent& e : r.events) {
    csv += Row(e.kind == FuelEventKind::Refuel ? "refuel" : "drain", e.start, e.end, NumberText(e.before, 1),
               NumberText(e.after, 1), e.Change(), e.uncertain ? "yes" : "no");
  }
  csv += TotalRow(r, FuelEventKind::Refuel, "refuels");
  csv += TotalRow(r, FuelEventKind::Drain, "drains");
  csv += Row("consumed", r.first, r.last, "", "", r.consumption.total, "");
  csv += Row("consumed_per_day", r.first, r.last, "", "", ConsumedPerDay(r), "");
  return csv;
}

}  // namespace zentrel::tank
