#pragma once
// ILevelSource: what a calibration run needs of the link to the sensor. Both front ends have a
// state machine that sends one command at a time and posts notices when it moves; the run sends
// its commands through Send, learns of their ends through the notices its owner passes on
// (CalibrationRun::OnNotice, CalibrationModeExit::Advance) and reads the answers in Data(). Which
// command, which value and which flag is the run's business, not the link's.
#include <cstdint>

#include "sensor_data/sensor_parameters.h"

namespace zentrel::tank {

enum class LinkState {
  Ready,  // a command can go now
  Busy,   // a command is under way (the run's or another's); the link stands
  Lost,   // the link went and is being made again
  Ended,  // the link was ended for good: nothing more can be sent
};

// The sensor state machine's state (CSensor::StateId) as a run sees it.
LinkState LinkStateOf(int32_t sensorState);

class ILevelSource {
public:
  virtual ~ILevelSource() = default;
  virtual LinkState Link() const = 0;
  // Sends one of the sensor's commands (a command kind of sensor_data); false when it did not go.
  virtual bool Send(int commandKind) = 0;
  // The sensor's values as the last answer left them.
  virtual SensorParameters& Data() = 0;
};

}  // namespace zentrel::tank
