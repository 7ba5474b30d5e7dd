/*
 * Builds the fuel page's data from a tank report and the volume series it was made from, turning
 * every sensor log time into Unix seconds on the way. Totals, parameters, events and daily
 * consumption are copied across. The series is split into runs of consecutive readings. Each run
 * becomes one polyline, and the span from the last sample of one run to the first sample of the
 * next becomes a gap. Events keep the report's order, with their kind reduced to refuel or not.
 */
#include "documents/fuel_page_from_report.h"

#include "documents/html_text.h"
#include "documents/local_time.h"

namespace zentrel::documents {
namespace {

// Example: 90 seconds gives RuNumber(1.5, 1) + " мин", that is "1,5 мин".
std::string Minutes(uint32_t seconds) { return RuNumber(seconds / 60.0, 1) + " мин"; }

std::vector<std::pair<std::string, std::string>> Parameters(const tank::FuelReportParameters& p, bool litres) {
  return {{"Наименьшая заправка или слив", RuNumber(p.minVolume, 1) + (litres ? " л" : " ед.")},
          {"Медианный фильтр", std::to_string(p.window) + " показаний (" + Minutes(p.window * tank::kLogStepSeconds) + ")"},
          {"Набор объёма не дольше", Minutes(p.maxRiseSeconds)},
          {"События одного рода объединяются ближе", Minutes(p.joinSeconds)},
          {"Объём после события читается через", Minutes(p.settleSeconds)}};
}

}  // namespace

FuelPageData FuelPageFromReport(const tank::VolumeSeries& volumes, const tank::FuelReport& report,
                                const tank::FuelReportParameters& params, int64_t issuedUnix) {
  FuelPageData d;
  d.litres = report.litres;
  d.issued = issuedUnix;
  d.readings = report.readings;
  d.first = UnixOfLogTime(report.first);
  d.last = UnixOfLogTime(report.last);
  d.consumed = report.consumption.total;
  d.parameters = Parameters(params, report.litres);
  const auto runs = tank::ReadingRuns(volumes);
  // Each run is used as a half-open index range [first, second) into volumes.samples, so second -
  // 1 is that run's last sample.
  for (size_t r = 0; r < runs.size(); ++r) {
    auto& line = d.runs.emplace_back();
    for (size_t i = runs[r].first; i < runs[r].second; ++i)
      line.push_back({static_cast<double>(UnixOfLogTime(volumes.samples[i].time)), volumes.samples[i].volume});
    // What lies between two runs had no reading: missing blocks or special values.
    if (r > 0) {
      const auto& previous = volumes.samples[runs[r - 1].second - 1];
      d.gaps.emplace_back(UnixOfLogTime(previous.time), UnixOfLogTime(volumes.samples[runs[r].first].time));
    }
  }
  for (const tank::FuelEvent& e : report.events) {
    // The record is filled by position: refuel flag, start, end, volume before, volume after,
    // uncertain flag.
    d.events.push_back({e.kind == tank::FuelEventKind::Refuel, UnixOfLogTime(e.start), UnixOfLogTime(e.end), e.before,
                        e.after, e.uncertain});
  }
  for (const tank::DailyConsumption& day : report.consumption.days) d.days.emplace_back(UnixOfLogTime(day.day), day.consumed);
  return d;
}

}  // namespace zentrel::documents
