#pragma once
// Everything that shapes the simulated devices: which tracker it is (model, board revision,
// software version decide the BLE dialect and whether the program accepts it), which sensor sits
// behind it, how long things take, and which faults to stage. One plain record, filled by the
// zentrel-sim command line or by a test.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "simulator/sim_log_story.h"
#include "simulator/sim_tank_options.h"

namespace zentrel {

// The two BLE command dialects of the tracker family.
enum class SimDialect { Gatc = 1, C = 2 };

// Which dialect a tracker of this model and board revision speaks. Unknown models speak the C
// dialect (the newer firmware line); the program refuses them before it gets that far anyway.
SimDialect SimDialectOf(uint32_t model, uint32_t boardRevision);

enum class SimSensorKind { Auto, Fuel, Tilt };

// What a log request gets: a log that passes every check, one that breaks off in the middle
// (entries up to a damaged block), or a refusal as if the password were wrong.
enum class SimLogMode { Valid, PartlyValid, Refused };

struct SimTiming {
  bool realistic = false;
  int64_t answerLatencyMs = 0;   // tracker's reaction to a command line
  int64_t btSwitchMs = 0;        // "$BT=0/1" until the Bluetooth state settles
  int64_t scanDelayMs = 0;       // scan start until the sensor shows up
  int64_t scanDurationMs = 30000;  // a scan ends by itself after this
  int64_t connectDelayMs = 0;    // BLE connect command until the connection report
  int64_t connectFailMs = 10000;   // connect attempt to a device that does not answer
  int64_t discoveryStepMs = 0;   // between service/characteristic reports
  int64_t bleIntervalMs = 0;     // BLE connection interval; 0: notifications as fast as the loop runs
  int packetsPerInterval = 1;    // notifications the sensor gets out per interval
  int64_t sensorProcessMs = 0;   // sensor's reaction to a complete command
  int64_t relayLatencyMs = 0;    // tracker's mobile-data relay, each direction
  int relayBytesPerSec = 0;      // its throughput, 0 = unlimited
  int64_t onlineDelayMs = 0;     // server: login accepted until the tracker is online

  // Figures of a tracker on a mobile network with a sensor at a 30 ms connection interval.
  static SimTiming Realistic();
};

struct SimFaults {
  bool trackerSilent = false;      // the tracker answers nothing at all
  bool sensorAbsent = false;       // never seen in a scan, connects fail
  int64_t bleDropAfterMs = 0;      // first BLE connection drops after this (0: never)
  bool sensorSilent = false;       // writes are carried out, the sensor never answers
  bool sensorRefusesWrites = false;  // every setting change is refused
  // Command lines starting with the key are answered "$ERR:" with the value.
  std::map<std::string, int> refuse;
  int junkEvery = 0;               // a junk line after every n-th line (0: none)
  int cutEvery = 0;                // every n-th line is first sent cut short by a "$"
  int64_t dropLinkAfterRawBytes = -1;  // "$FRD" block breaks the link after n bytes (-1: never)
  bool serverNeverConnects = false;  // the server never reports the tracker online
  bool foreignDevice = false;      // the device answering to the ID has no sensor UART service
  bool notifyFails = false;        // enabling the sensor's notifications reports a failure
  bool repliesLoseTheirEnd = false;  // the last notification of every sensor reply is lost
  bool lastNotifyMalformed = false;  // the last notification of every reply arrives damaged
};

struct SimSensorOptions {
  std::string id = "E123456";
  SimSensorKind kind = SimSensorKind::Auto;  // Auto: "EU" + digits is a tilt sensor, else fuel
  uint32_t password = 0;            // 0: not protected
  uint32_t factoryPassword = 314159;
  uint32_t logBlocks = 48;          // hourly blocks held in the sensor's memory
  SimLogMode logMode = SimLogMode::Valid;
  uint32_t serial = 0;              // 0: derived from the ID
  uint32_t firmware = 27;
  uint32_t seed = 0;                // 0: derived from the ID
  int64_t utcSeconds = 0;           // clock of the log's "UTC:" line, seconds since 2010 (0: system clock)
  SimTankOptions tank;              // fuel: the tank the probe sits in (off: readings just drift)
  std::optional<LogStoryPlan> story;  // fuel: what the log tells, through the tank (none: a plain cycle)
};

struct SimTrackerOptions {
  uint32_t model = 4;               // 3 or 4 (anything else is a tracker the program does not know)
  uint32_t boardRevision = 2250;
  uint32_t software = 85;
  uint32_t trackerId = 100234;
  std::string password = "1234";   // configuration-server login
  bool btConfigured = true;
  bool textNotifications = false;   // pass sensor data on as "$BF<" text instead of hex URCs
};

struct SimOptions {
  SimTrackerOptions tracker;
  SimSensorOptions sensor;
  SimTiming timing;
  SimFaults faults;
};

}  // namespace zentrel
