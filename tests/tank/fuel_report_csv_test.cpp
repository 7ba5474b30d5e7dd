// The fuel report's CSV: a row per event, then the sums; a decimal point whatever the locale.
#include "tank/fuel_report_csv.h"

#include <gtest/gtest.h>

#include "tests/support/russian_locale.h"

namespace zentrel::tank {
namespace {

// The stamp is whole UTC seconds; every event below starts a whole number of seconds past this
// midnight, so each expected time is easy to check by hand.
constexpr uint32_t kDay = 532915200 - 86400;  // 2026-11-20 00:00:00 UTC

// Each event lasts 240 seconds, which is why every expected end is exactly four minutes after its
// start.
FuelEvent Event(FuelEventKind kind, uint32_t start, double before, double after, bool uncertain) {
  FuelEvent e;
  e.kind = kind;
  e.start = kDay + start;
  e.end = kDay + start + 240;
  e.before = before;
  e.after = after;
  e.uncertain = uncertain;
  return e;
}

TEST(FuelReportCsv, EventsThenTheSums) {
  // Under a Russian locale a naive number format would write decimal commas; every expected figure
  // keeps a point.
  ZENTREL_UNDER_RUSSIAN_LOCALE(russian);
  FuelReport r;
  r.litres = true;
  // The sum rows take their start and end from first and last, here 00:00:00 and 23:58:00.
  r.first = kDay;
  r.last = kDay + 86400 - 120;
  r.events = {Event(FuelEventKind::Refuel, 3600, 120.25, 320.5, false),
              Event(FuelEventKind::Drain, 7200, 300, 260.4, true),
              Event(FuelEventKind::Refuel, 36000, 100, 150, false)};
  // Written as 84.6: figures are rounded to one decimal place.
  r.consumption.total = 84.56;
  EXPECT_EQ(FuelReportCsv(r),
            "kind,start,end,before,after,change,uncertain,unit\n"
            "refuel,2026-11-20T01:00:00Z,2026-11-20T01:04:00Z,120.3,320.5,200.3,no,l\n"
            "drain,2026-11-20T02:00:00Z,2026-11-20T02:04:00Z,300,260.4,-39.6,yes,l\n"
            "refuel,2026-11-20T10:00:00Z,2026-11-20T10:04:00Z,100,150,50,no,l\n"
            "refuels,2026-11-20T00:00:00Z,2026-11-20T23:58:00Z,,,250.3,,l\n"
            "drains,2026-11-20T00:00:00Z,2026-11-20T23:58:00Z,,,-39.6,,l\n"
            "consumed,2026-11-20T00:00:00Z,2026-11-20T23:58:00Z,,,84.6,,l\n");
  // The uncertain drain still counts: one drain, and drained is its fall as a positive 39.6.
  const FuelTotals t = TotalsOf(r);
  EXPECT_EQ(t.refuels, 2u);
  EXPECT_EQ(t.drains, 1u);
  EXPECT_NEAR(t.drained, 39.6, 1e-9);
}

TEST(FuelReportCsv, WithoutATableTheUnitIsSaid) {
  FuelReport r;
  // A default report has no events, yet the unit still appears in its sum rows, as "units" where a
  // report in litres writes "l".
  EXPECT_NE(FuelReportCsv(r).find(",units\n"), std::string::npos);
}

}  // namespace
}  // namespace zentrel::tank
