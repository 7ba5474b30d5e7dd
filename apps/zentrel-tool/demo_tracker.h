#pragma once
// Demo mode: the state machine's connections go to a simulated tracker in this process, with a
// sensor that answers to whatever sensor ID and tracker identity the user entered, so every
// screen of the program can be tried without hardware.
#include <memory>
#include <string>
#include <vector>

#include "sensor_control/sensor.h"
#include "simulator/sim_options.h"

namespace zentrel {

class CSimTracker;

class CDemoTracker {
public:
  // realistic: delays of a tracker on a mobile network; otherwise everything answers at once.
  explicit CDemoTracker(bool realistic = true);
  ~CDemoTracker();

  // Connections for CSensor::SetConnectionFactory.
  CSensor::ConnectionFactory Factory();
  // The name the demo's tracker port is shown under.
  static std::string PortName() { return "DEMO"; }
  CSimTracker* Current() const { return trackers_.empty() ? nullptr : trackers_.back().get(); }
  SimOptions& Options() { return options_; }
  // Pours litres into the simulated sensor's tank ("Долить (симуляция)"); the first pour gives
  // the sensor its tank. Nothing without a tracker yet.
  void Pour(double litres);

private:
  SimOptions options_;
  // Every tracker made stays alive: a retired connection may still refer to its tracker.
  std::vector<std::unique_ptr<CSimTracker>> trackers_;
};

}  // namespace zentrel
