#pragma once
// Finding a sensor's stored calibration sessions again, to go on with the newest.
#include <optional>
#include <string>

namespace zentrel::tank {

// The newest session file of the sensor in the data folder's Tank/ (by the time in its name),
// or nullopt when there is none.
std::optional<std::string> NewestSessionPath(const std::string& sensorId);

// The data folder's Tank/ with a trailing separator, where every session is stored.
std::string SessionFolder();

}  // namespace zentrel::tank
