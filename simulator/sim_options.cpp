/*
 * Maps a tracker model and board revision to its BLE dialect, and gives the realistic timing
 * preset.
 */
#include "simulator/sim_options.h"

namespace zentrel {

SimDialect SimDialectOf(uint32_t model, uint32_t boardRevision) {
  if (model == 3) return boardRevision < 300 ? SimDialect::Gatc : SimDialect::C;
  if (model == 4) {
    // Model 4 speaks Gatc below revision 300 and from 2200 to 2399 inclusive, e.g. the default
    // 2250.
    bool gatc = boardRevision < 300 || (boardRevision >= 2200 && boardRevision <= 2399);
    return gatc ? SimDialect::Gatc : SimDialect::C;
  }
  return SimDialect::C;
}

// Only the fields set here change; scanDurationMs and connectFailMs keep their defaults.
SimTiming SimTiming::Realistic() {
  SimTiming t;
  t.realistic = true;
  t.answerLatencyMs = 10;
  t.btSwitchMs = 1500;
  t.scanDelayMs = 2500;
  t.connectDelayMs = 800;
  t.discoveryStepMs = 40;
  t.bleIntervalMs = 30;
  t.packetsPerInterval = 1;
  t.sensorProcessMs = 20;
  t.relayLatencyMs = 300;
  t.relayBytesPerSec = 4000;
  t.onlineDelayMs = 1500;
  return t;
}

}  // namespace zentrel
