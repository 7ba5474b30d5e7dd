#pragma once
// The sensor's calibration-mode flag (TT) as the last settings read gave it. The tank calibration
// puts the sensor in that mode (a short measuring interval, so the battery and the radio work
// harder) and must take it out again: the window and the CLI forget the flag, send
// CmdEndCalibration, read the settings and look here. Nothing is assumed from the write's answer.
#include <string>

#include "sensor_data/sensor_parameters.h"

namespace zentrel {

enum class CalibrationFlag { Off, On, Unknown };

CalibrationFlag CalibrationFlagOf(const SensorParameters& p);
// Before the read-back: a flag left from an earlier read must not pass for the sensor's answer.
void ForgetCalibrationFlag(SensorParameters& p);
// Why the mode was not seen to end (Russian, UTF-8): the flag still set, or not read at all.
std::string CalibrationFlagFailure(CalibrationFlag flag);

}  // namespace zentrel
