/*
 * Builds a simulated fleet from one shared option record: each index maps to a consecutive ID, a
 * rule-made password, its own sensor ID and a role that stages a fault. The constructor picks a
 * stride that Role uses to scatter roles over the indices. Find makes a tracker through OptionsOf
 * at its first login and keeps it in the map, and Lookup hands Find to the server session as a
 * callback. JobsCsv writes the same IDs, passwords and roles without making any tracker.
 */
#include "simulator/sim_fleet.h"

#include <algorithm>
#include <numeric>

namespace zentrel {
namespace {

// The percent is capped at 100 and the product taken in 64 bits so it cannot overflow; the result
// rounds down, e.g. 7% of 30 is 210 / 100 = 2.
uint32_t Share(uint32_t count, uint32_t percent) {
  return static_cast<uint32_t>(uint64_t{count} * std::min<uint32_t>(percent, 100) / 100);
}

}  // namespace

const char* SimFleetRoleName(SimFleetRole role) {
  switch (role) {
    case SimFleetRole::Offline: return "offline";
    case SimFleetRole::Refusing: return "refusing";
    case SimFleetRole::WrongPassword: return "wrong password";
    default: return "online";
  }
}

CSimFleet::CSimFleet(const SimFleetOptions& fleet, const SimOptions& each, TMessageLoop& loop)
    : fleet_(fleet), each_(each), loop_(loop) {
  // A step that shares no factor with the count visits every tracker once.
  for (uint32_t step : {7u, 11u, 13u, 17u, 19u, 23u}) {
    // A count of zero takes 7; count 14 skips 7 (gcd 7) and takes 11; a count divisible by all six
    // steps keeps the default stride 1.
    if (fleet_.count == 0 || std::gcd(step, fleet_.count) == 1) {
      stride_ = step;
      break;
    }
  }
}

CSimFleet::~CSimFleet() = default;

std::string CSimFleet::RulePassword(uint32_t trackerId) const {
  std::string password = fleet_.passwordRule;
  const std::string id = std::to_string(trackerId);
  // Each search resumes after the inserted ID, so every "{id}" is replaced once, e.g. rule
  // "p{id}x{id}" for 100001 gives "p100001x100001".
  for (size_t at = password.find("{id}"); at != std::string::npos; at = password.find("{id}", at + id.size())) {
    password.replace(at, 4, id);
  }
  return password;
}

SimFleetRole CSimFleet::Role(uint32_t index) const {
  if (index >= fleet_.count) return SimFleetRole::Online;
  // A stride coprime to the count permutes indices onto ranks 0..count-1, e.g. count 10, stride 7:
  // index 1 ranks 7, index 3 ranks 1.
  const uint64_t rank = uint64_t{index} * stride_ % fleet_.count;
  // Shares stack in the order offline, refusing, wrong password; if they add up past the count,
  // the later roles get fewer ranks or none.
  uint64_t limit = Share(fleet_.count, fleet_.offlinePercent);
  if (rank < limit) return SimFleetRole::Offline;
  limit += Share(fleet_.count, fleet_.refusingPercent);
  if (rank < limit) return SimFleetRole::Refusing;
  limit += Share(fleet_.count, fleet_.wrongPasswordPercent);
  if (rank < limit) return SimFleetRole::WrongPassword;
  return SimFleetRole::Online;
}

SimOptions CSimFleet::OptionsOf(uint32_t index) const {
  SimOptions o = each_;
  const uint32_t id = TrackerId(index);
  o.tracker.trackerId = id;
  o.tracker.password = RulePassword(id);
  o.sensor.id = SensorIdOf(id);
  o.sensor.serial = 0;  // derived from the sensor's ID
  // Zeroed serial and seed fall back to values derived from each member's own sensor ID instead of
  // the template's.
  o.sensor.seed = 0;
  switch (Role(index)) {
    case SimFleetRole::Offline: o.faults.serverNeverConnects = true; break;
    case SimFleetRole::Refusing:
      o.faults.sensorRefusesWrites = true;
      o.sensor.logMode = SimLogMode::Refused;
      break;
    // The real password departs from the rule, so a jobs file written from RulePassword fails the
    // login for these members.
    case SimFleetRole::WrongPassword: o.tracker.password += "-changed"; break;
    default: break;
  }
  return o;
}

CSimTracker* CSimFleet::Find(uint32_t trackerId, std::string_view password, std::string& refusal) {
  // The subtraction runs only once trackerId >= baseId, so it cannot wrap; IDs outside the fleet
  // are refused without making a tracker.
  if (trackerId < fleet_.baseId || trackerId - fleet_.baseId >= fleet_.count) {
    refusal = "LOGIN";
    return nullptr;
  }
  const uint32_t index = trackerId - fleet_.baseId;
  auto& slot = trackers_[index];
  // The tracker is made even when the password then fails; later lookups reuse it.
  if (!slot) slot = std::make_unique<CSimTracker>(OptionsOf(index), loop_);
  // refusal is only set here, never cleared, so the caller must pass it empty for a match to
  // return the tracker.
  if (password != slot->Options().tracker.password) refusal = "LOGIN";
  else if (slot->Attached()) refusal = "BUSY";
  return refusal.empty() ? slot.get() : nullptr;
}

CSimServerSession::TrackerLookup CSimFleet::Lookup() {
  return [this](uint32_t id, std::string_view password, std::string& refusal) { return Find(id, password, refusal); };
}

std::string CSimFleet::JobsCsv() const {
  std::string csv = "tracker_id,tracker_password,sensor_id,sim_role\n";
  for (uint32_t i = 0; i < fleet_.count; ++i) {
    const uint32_t id = TrackerId(i);
    csv += std::to_string(id) + "," + RulePassword(id) + "," + SensorIdOf(id) + "," + SimFleetRoleName(Role(i)) + "\n";
  }
  return csv;
}

}  // namespace zentrel
