#include "tank/level_source.h"

#include "sensor_control/sensor.h"

namespace zentrel::tank {

LinkState LinkStateOf(int32_t sensorState) {
  if (sensorState == CSensor::Ready) return LinkState::Ready;
  if (sensorState >= CSensor::ReadSettings && sensorState <= CSensor::ReadSensorLog) return LinkState::Busy;
  if (sensorState == CSensor::Idle || sensorState == CSensor::Finished) return LinkState::Ended;
  return LinkState::Lost;
}

}  // namespace zentrel::tank
