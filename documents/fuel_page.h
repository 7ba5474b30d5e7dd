#pragma once
// The fuel report page of one vehicle (or one tank): the volume curve over the period with the
// refuels and drains marked and numbered and the stretches without data shaded, the events, the
// consumption per day, the parameters the report was made with and where its table came from.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "documents/svg_chart.h"

namespace zentrel::documents {

struct FuelPageEvent {
  bool refuel = true;
  int64_t start = 0, end = 0;  // Unix seconds
  double before = 0, after = 0;
  bool uncertain = false;
};

struct FuelPageData {
  std::string vehicle, trackerId, sensorId;
  bool litres = true;  // else sensor units
  std::vector<std::vector<ChartPoint>> runs;    // x Unix seconds, y volume; as read, not thinned
  std::vector<std::pair<int64_t, int64_t>> gaps;  // spans without readings, Unix seconds
  std::vector<FuelPageEvent> events;
  std::vector<std::pair<int64_t, double>> days;  // start of the (UTC) day, consumed that day
  double consumed = 0;
  int64_t first = 0, last = 0;
  size_t readings = 0;
  std::vector<std::pair<std::string, std::string>> parameters;  // label, value (Russian)
  std::string tableOrigin;
  std::string logFile;
  int64_t issued = 0;
};

std::string FuelPageHtml(const FuelPageData& data);

// The page's chart alone (what the page embeds), for tests that count its marks.
Chart FuelChart(const FuelPageData& data);

}  // namespace zentrel::documents
