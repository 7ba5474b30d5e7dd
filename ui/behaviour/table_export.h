#pragma once
// Writing a calibration table to a file of a chosen type, with the Russian line that says how it
// went: the tank window's export and the calibration-table page's share it.
#include <string>

#include "sensor_data/sensor_parameters.h"
#include "tank/calibration_table.h"

namespace zentrel {

struct TableExportResult {
  bool written = false;
  std::string text;  // for the user (UTF-8)
};

// The sensor's own table (as "GF" read it) has enough valid points to go out.
bool SensorTableExportable(const SensorParameters& parameters);
// The name proposed for it: "table-<sensor ID>.csv".
std::string SensorTableFileName(const std::string& sensorId);
// Writes the sensor's own table.
TableExportResult ExportSensorTable(const std::string& path, const std::string& shownPath,
                                    const SensorParameters& parameters, size_t typeIndex);

// `path` in the file system's encoding, `shownPath` as the user reads it; `typeIndex` into
// TableFileTypes().
TableExportResult ExportTableFile(const std::string& path, const std::string& shownPath,
                                  const tank::CalibrationTable& table, size_t typeIndex);

}  // namespace zentrel
