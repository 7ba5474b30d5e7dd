#pragma once
// How long a sensor log download takes on each leg, computed from the same figures the simulated
// devices run on: the sensor streams its answer to the tracker as 20-byte notifications, some
// per BLE connection interval; the tracker then sends what it stored to the program in one raw
// block, over USB (no measurable time), a serial line at its baud rate, or its mobile-data relay
// to the configuration server (latency plus bytes over throughput). zentrel-sim prints these
// figures so the program's own measurement of a download can be split between the legs.
#include <cstddef>
#include <cstdint>

#include "simulator/sim_options.h"

namespace zentrel {

enum class SimPath { Usb, Serial, Server };

struct SimLogLegs {
  size_t bytes = 0;               // the sensor's answer to "GA" and the log request
  size_t notifications = 0;       // 20-byte notifications that carry them
  int64_t sensorToTrackerMs = 0;  // BLE leg
  int64_t trackerToProgramMs = 0; // the "$FRD" raw block
};

// baud is used for SimPath::Serial only.
SimLogLegs SimEstimateLogTransfer(const SimOptions& options, uint32_t blocks, SimPath path, int baud = 115200);

}  // namespace zentrel
