#pragma once
// CSimFleet: the configuration server's view of a whole fleet — N trackers with consecutive IDs
// from a base, each with its own sensor (ID "E" + tracker ID) and log, and passwords made by one
// rule. Given shares of the trackers are offline (the server never reports them online), carry a
// sensor that refuses every change and its log, or have a password other than the rule's, so a
// jobs file written from the rule meets every kind of failure. Trackers are made at their first
// login, so a fleet of thousands costs only what is used.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "simulator/sim_server.h"
#include "simulator/sim_tracker.h"

namespace zentrel {

struct SimFleetOptions {
  uint32_t count = 0;
  // "{id}" in the rule becomes the tracker's ID; the base is the first tracker's ID.
  uint32_t baseId = 100000;
  std::string passwordRule = "1234";
  uint32_t offlinePercent = 0;
  uint32_t refusingPercent = 0;
  uint32_t wrongPasswordPercent = 0;
};

enum class SimFleetRole { Online, Offline, Refusing, WrongPassword };

const char* SimFleetRoleName(SimFleetRole role);

class CSimFleet {
public:
  // each: the tracker, sensor, timing and faults every member starts from.
  CSimFleet(const SimFleetOptions& fleet, const SimOptions& each, TMessageLoop& loop);
  ~CSimFleet();
  CSimFleet(const CSimFleet&) = delete;
  CSimFleet& operator=(const CSimFleet&) = delete;

  uint32_t Count() const { return fleet_.count; }
  uint32_t TrackerId(uint32_t index) const { return fleet_.baseId + index; }
  // The password the rule gives (what a jobs file holds), and the sensor a tracker carries.
  std::string RulePassword(uint32_t trackerId) const;
  static std::string SensorIdOf(uint32_t trackerId) { return "E" + std::to_string(trackerId); }
  // Spread over the fleet, not bunched at its start.
  SimFleetRole Role(uint32_t index) const;

  // The server's login check: the tracker, or null with the refusal word set.
  CSimTracker* Find(uint32_t trackerId, std::string_view password, std::string& refusal);
  CSimServerSession::TrackerLookup Lookup();
  // A jobs file for the whole fleet (the rule's passwords), the role in a last column "sim_role".
  std::string JobsCsv() const;
  size_t TrackersMade() const { return trackers_.size(); }

private:
  SimOptions OptionsOf(uint32_t index) const;

  SimFleetOptions fleet_;
  SimOptions each_;
  TMessageLoop& loop_;
  uint32_t stride_ = 1;
  std::map<uint32_t, std::unique_ptr<CSimTracker>> trackers_;
};

}  // namespace zentrel
