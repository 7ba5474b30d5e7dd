#pragma once
// The downloaded measurements as CSV for spreadsheets and scripts: a header line, then one line
// per entry with the real time in ISO 8601 UTC, the sensor clock and the value.
#include <string>

#include "sensor_data/sensor_log.h"

namespace zentrel {

inline constexpr char kLogCsvHeader[] = "time_utc,sensor_time,value";

// "2016-01-09T01:44:40Z" for seconds since the time base.
std::string IsoUtcTime(uint32_t secondsSinceBase);
std::string LogCsvText(const SensorLog& log);
// 1 written, -1 when the file could not be written (an old file is then left alone).
int WriteLogCsv(const SensorLog& log, const std::string& path);

}  // namespace zentrel
