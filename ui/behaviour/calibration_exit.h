#pragma once
// CalibrationExit: the main window's end of the calibration mode the tank window put the sensor
// in (tank::CalibrationModeExit on the window's sensor backend). The main window owns it, as the
// exit outlives the tank window: it runs once the sensor is ready (after a poll, after a lost link
// came back) and its line stays in the main window until the flag reads 0.
#include <string>

#include "tank/calibration_mode_exit.h"
#include "ui/behaviour/backend_level_source.h"

namespace zentrel {

// Built before the exit that uses it.
class CalibrationExitLink {
protected:
  explicit CalibrationExitLink(ISensorBackend& sensor) : link_(sensor) {}
  BackendLevelSource link_;
};

class CalibrationExit : private CalibrationExitLink, public tank::CalibrationModeExit {
public:
  explicit CalibrationExit(ISensorBackend& sensor)
      : CalibrationExitLink(sensor), tank::CalibrationModeExit(link_) {}

  // The main window's line about it; empty when there is nothing to say.
  std::string LineText() const;
};

}  // namespace zentrel
