#include "apps/zentrel-tool/demo_tracker.h"

#include "sensor_control/settings.h"
#include "simulator/in_process_connection.h"
#include "simulator/sim_tracker.h"

namespace zentrel {

CDemoTracker::CDemoTracker(bool realistic) {
  if (realistic) {
    options_.timing = SimTiming::Realistic();
    // A demo should not make the user wait for a scan as long as a real one may take.
    options_.timing.scanDelayMs = std::min<int64_t>(options_.timing.scanDelayMs, 1500);
  }
  options_.tracker.model = 4;
  options_.tracker.software = 100;  // new enough to keep the sensor log
}

CDemoTracker::~CDemoTracker() = default;

CSensor::ConnectionFactory CDemoTracker::Factory() {
  return [this](const std::string&, CLogger*) -> TRef<CConnectionBase> {
    const Settings& s = AppSettings();
    SimOptions o = options_;
    o.sensor.id = s.sensorId;
    o.sensor.password = static_cast<uint32_t>(s.sensorPassword);
    o.tracker.trackerId = static_cast<uint32_t>(s.trackerId);
    o.tracker.password = s.trackerPassword;
    trackers_.push_back(std::make_unique<CSimTracker>(o));
    CSimTracker& t = *trackers_.back();
    if (s.mode == kModeSerial) return TRef<CConnectionBase>(new CInProcessConnection(t));
    return TRef<CConnectionBase>(new CInProcessConnection(t, o.tracker.trackerId, o.tracker.password));
  };
}

void CDemoTracker::Pour(double litres) {
  if (CSimTracker* tracker = Current()) tracker->Sensor().Pour(litres);
}

}  // namespace zentrel
