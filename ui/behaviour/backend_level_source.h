#pragma once
// The sensor backend as a calibration run's level source (tank/level_source.h).
#include "tank/level_source.h"
#include "ui/behaviour/sensor_backend.h"

namespace zentrel {

class BackendLevelSource : public tank::ILevelSource {
public:
  explicit BackendLevelSource(ISensorBackend& sensor) : sensor_(sensor) {}
  tank::LinkState Link() const override { return tank::LinkStateOf(sensor_.State()); }
  bool Send(int commandKind) override { return sensor_.SendParameterCommand(commandKind, false) != 0; }
  SensorParameters& Data() override { return sensor_.Params(); }

private:
  ISensorBackend& sensor_;
};

}  // namespace zentrel
