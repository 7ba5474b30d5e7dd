#pragma once
// The two files a downloaded sensor log is saved as: the measurements, one line per entry with
// its calendar time, and the raw log text as received. Both are written whole into a temporary
// file that then replaces the target, so an old longer file leaves no tail and a failed write
// leaves the old file as it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sensor_data/sensor_log.h"

namespace zentrel {

// Longest proposed file name, in characters, as the save dialog's name buffer takes it.
constexpr size_t kMaxProposedFileName = 259;

// The line of entry i ("2016-01-09 01:44:40; 4880; 7" and a CR) into out; returns its length,
// 0 (out emptied) when i is not below the number of entries.
size_t FormatLogEntry(const SensorLog& log, size_t i, std::string& out);

// 1 when written, -1 when the file could not be written (the old file is then left alone).
int WriteLogEntries(const SensorLog& log, const std::string& path);
int WriteRawLog(std::string_view trackerLog, const std::string& path);

// "<yyyymmddhhmmss>_<station>_<sensor>.txt" (or "..._raw.txt") stamped with the log's reference
// time, or its evaluation time when there is none. The sensor ID is Windows-1251; the name is
// UTF-8. Path separators in the sensor ID become "_"; a long sensor ID is cut so the name keeps
// its ending within kMaxProposedFileName characters.
std::string ProposedLogFileName(const SensorLog& log, uint32_t stationId, std::string_view sensorId,
                                bool raw);

}  // namespace zentrel
