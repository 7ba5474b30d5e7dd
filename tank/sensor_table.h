#pragma once
// The sensor's own 50-point table as read with "GF": FTk litres, FLk level. A point with either
// value not valid is left out.
#include "sensor_data/sensor_parameters.h"
#include "tank/calibration_table.h"

namespace zentrel::tank {

// The word that names the sensor's own table where a table file could be named (an option, a jobs
// file's cell).
inline constexpr const char* kSensorTableWord = "sensor";

CalibrationTable SensorOwnTable(const SensorParameters& parameters);

}  // namespace zentrel::tank
