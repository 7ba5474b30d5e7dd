/*
 * Reads the calibration flag TT from the sensor's parameters as Off, On or Unknown, clears it
 * before a read-back, and gives the failure text for each state.
 */
#include "sensor_control/calibration_flag.h"

#include "sensor_data/catalogue.h"

namespace zentrel {

CalibrationFlag CalibrationFlagOf(const SensorParameters& p) {
  const CZentrelValue* flag = p.Value(kParamTT);
  // A missing or invalid TT value is Unknown, never Off.
  if (!flag || !flag->valid) return CalibrationFlag::Unknown;
  // Any nonzero value counts as On.
  return flag->intValue == 0 ? CalibrationFlag::Off : CalibrationFlag::On;
}

void ForgetCalibrationFlag(SensorParameters& p) {
  if (CZentrelValue* flag = p.Value(kParamTT)) flag->Reset();
}

std::string CalibrationFlagFailure(CalibrationFlag flag) {
  switch (flag) {
    case CalibrationFlag::On:
      return "датчик остался в режиме тарировки (TT = 1)";
    case CalibrationFlag::Unknown:
      return "датчик не сообщил, вышел ли он из режима тарировки (TT не прочитан)";
    case CalibrationFlag::Off:
      break;
  }
  // Off is the only state that gives an empty string.
  return {};
}

}  // namespace zentrel
