#include "simulator/sim_timing.h"

#include <algorithm>
#include <string>

#include "foundation/message_loop.h"
#include "simulator/sim_sensor.h"

namespace zentrel {

SimLogLegs SimEstimateLogTransfer(const SimOptions& options, uint32_t blocks, SimPath path, int baud) {
  SimLogLegs legs;
  // A throw-away sensor with the same settings gives the exact text; its loop is never run.
  TManualClock clock;
  TMessageLoop loop(&clock);
  CSimSensor sensor(options.sensor, loop);
  legs.bytes = sensor.Execute("GA").size() + sensor.LogText(blocks).size();
  legs.notifications = (legs.bytes + 19) / 20;
  const auto& t = options.timing;
  const size_t perInterval = static_cast<size_t>(std::max(1, t.packetsPerInterval));
  legs.sensorToTrackerMs =
      t.sensorProcessMs + static_cast<int64_t>((legs.notifications + perInterval - 1) / perInterval) * t.bleIntervalMs;
  // The block as the tracker sends it: "$FRD:" head, the records, "$EOF".
  const size_t head = std::string("$FRD:" + std::to_string(legs.notifications) + "," + std::to_string(legs.bytes) +
                                  "\r\n$EOF\r\n").size();
  const size_t wire = legs.bytes + head;
  switch (path) {
    case SimPath::Usb:
      legs.trackerToProgramMs = 0;
      break;
    case SimPath::Serial:
      legs.trackerToProgramMs = baud > 0 ? static_cast<int64_t>(wire) * 10 * 1000 / baud : 0;
      break;
    case SimPath::Server:
      legs.trackerToProgramMs =
          t.relayLatencyMs + (t.relayBytesPerSec > 0 ? static_cast<int64_t>(wire) * 1000 / t.relayBytesPerSec : 0);
      break;
  }
  return legs;
}

}  // namespace zentrel
