#include "tank/fuel_report_csv.h"

#include <gtest/gtest.h>

#include <string>

namespace zentrel::tank {
namespace {

constexpr uint32_t kDay = 86400;
constexpr uint32_t kStart = 473385600;  // 2025-01-01 00:00:00 UTC

FuelEvent Event(FuelEventKind kind, uint32_t start, uint32_t end, double before, double after, bool uncertain) {
  FuelEvent e;
  e.kind = kind;
  e.start = start;
  e.end = end;
  e.before = before;
  e.after = after;
  e.uncertain = uncertain;
  return e;
}

TEST(FuelReportCsv, OneRowPerEventThenTheTotals) {
  FuelReport r;
  r.litres = true;
  r.first = kStart;
  r.last = kStart + 2 * kDay;
  r.consumption.total = 61.25;
  r.events = {Event(FuelEventKind::Refuel, kStart + 3600, kStart + 3960, 100, 305.5, false),
              Event(FuelEventKind::Drain, kStart + kDay, kStart + kDay + 600, 250, 210, true),
              Event(FuelEventKind::Refuel, kStart + kDay + 7200, kStart + kDay + 7440, 200, 250, false)};
  EXPECT_EQ(FuelReportCsv(r),
            "kind,start_utc,end_utc,before_l,after_l,change_l,uncertain\n"
            "refuel,2025-01-01T01:00:00Z,2025-01-01T01:06:00Z,100,305.5,205.5,no\n"
            "drain,2025-01-02T00:00:00Z,2025-01-02T00:10:00Z,250,210,-40,yes\n"
            "refuel,2025-01-02T02:00:00Z,2025-01-02T02:04:00Z,200,250,50,no\n"
            "refuels,2025-01-01T00:00:00Z,2025-01-03T00:00:00Z,2,,255.5,\n"
            "drains,2025-01-01T00:00:00Z,2025-01-03T00:00:00Z,1,,-40,\n"
            "consumed,2025-01-01T00:00:00Z,2025-01-03T00:00:00Z,,,61.3,\n"
            "consumed_per_day,2025-01-01T00:00:00Z,2025-01-03T00:00:00Z,,,30.6,\n");
}

TEST(FuelReportCsv, SensorUnitsNamedInTheHeaderAndNoEventsStillHaveTotals) {
  FuelReport r;
  r.first = kStart;
  r.last = kStart + 3600;
  r.consumption.total = 40;
  const std::string csv = FuelReportCsv(r);
  EXPECT_EQ(csv.substr(0, csv.find('\n')), "kind,start_utc,end_utc,before_units,after_units,change_units,uncertain");
  EXPECT_NE(csv.find("\nrefuels,2025-01-01T00:00:00Z,2025-01-01T01:00:00Z,0,,0,\n"), std::string::npos) << csv;
  // An hour's log counts as one day, not as 24 of them.
  EXPECT_NE(csv.find("\nconsumed_per_day,2025-01-01T00:00:00Z,2025-01-01T01:00:00Z,,,40,\n"), std::string::npos) << csv;
}

}  // namespace
}  // namespace zentrel::tank
