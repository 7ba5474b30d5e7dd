#include "tank/fuel_report_csv.h"

#include <algorithm>

#include "tank/number_text.h"

namespace zentrel::tank {
namespace {

std::string Row(const std::string& kind, uint32_t start, uint32_t end, const std::string& before,
                const std::string& after, double change, const std::string& uncertain, bool litres) {
  return kind + "," + IsoUtc(start) + "," + IsoUtc(end) + "," + before + "," + after + "," + NumberText(change, 1) +
         "," + uncertain + "," + (litres ? "l" : "units") + "\n";
}

}  // namespace

double ConsumedPerDay(const FuelReport& report) {
  constexpr double kSecondsPerDay = 86400;
  const double days = std::max(1.0, (report.last - report.first) / kSecondsPerDay);
  return report.consumption.total / days;
}

FuelTotals TotalsOf(const FuelReport& report) {
  FuelTotals t;
  for (const FuelEvent& e : report.events) {
    if (e.kind == FuelEventKind::Refuel) ++t.refuels, t.refuelled += e.Change();
    else ++t.drains, t.drained -= e.Change();
  }
  t.consumed = report.consumption.total;
  return t;
}

std::string FuelReportCsv(const FuelReport& report) {
  std::string out = "kind,start,end,before,after,change,uncertain,unit\n";
  for (const FuelEvent& e : report.events) {
    out += Row(e.kind == FuelEventKind::Refuel ? "refuel" : "drain", e.start, e.end, NumberText(e.before, 1),
               NumberText(e.after, 1), e.Change(), e.uncertain ? "yes" : "no", report.litres);
  }
  const FuelTotals t = TotalsOf(report);
  out += Row("refuels", report.first, report.last, "", "", t.refuelled, "", report.litres);
  out += Row("drains", report.first, report.last, "", "", -t.drained, "", report.litres);
  out += Row("consumed", report.first, report.last, "", "", t.consumed, "", report.litres);
  for (const LogBreak& b : report.breaks)
    out += std::string(b.dropout ? "dropout," : "gap,") + IsoUtc(b.start) + "," + IsoUtc(b.start + b.length) + ",,,,,\n";
  // What the report ran with, each line as the window shows it.
  for (const std::string& reason : report.used.reasons) out += "used,,,\"" + reason + "\",,,,\n";
  return out;
}

}  // namespace zentrel::tank
