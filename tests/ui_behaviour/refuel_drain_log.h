#pragma once
// A downloaded log for the log window's tests in both renderers: levels every two minutes, `run`
// readings at 1000 units, a refuel to 3000, `run` readings, a drain to 2500, `run` readings;
// newest first as a log holds them, from sensor E123456 on tracker 7, with the sensor's `table`.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "ui/behaviour/log_view_data.h"

namespace zentrel::testing {

inline LogViewData RefuelDrainLog(size_t run, tank::CalibrationTable table) {
  constexpr uint32_t kStepSeconds = 120;
  std::vector<uint32_t> values(run, 1000);
  values.push_back(2000);
  values.insert(values.end(), run, 3000);
  values.push_back(2750);
  values.insert(values.end(), run, 2500);
  LogViewData d;
  d.validity = kLogValid;
  d.log.valid = true;
  d.log.utcTime = 473385600;
  d.log.sensorTime = 1000000;
  for (size_t i = values.size(); i-- > 0;) {
    const uint32_t age = static_cast<uint32_t>((values.size() - 1 - i) * kStepSeconds);
    d.log.entries.push_back({d.log.sensorTime - age, values[i]});
  }
  d.sensorId = "E123456";
  d.stationId = 7;
  d.sensorTable = std::move(table);
  return d;
}

}  // namespace zentrel::testing
