#pragma once
// A simulated fuel sensor's log with a known story, taken straight from the sensor in virtual time
// (no tracker: a 30-day download would take hours) and read by the program's own log parser, with
// the table of the sensor's tank and the truth of every refuel and drain.
#include <memory>
#include <string>
#include <vector>

#include "foundation/clock.h"
#include "foundation/message_loop.h"
#include "sensor_data/sensor_log.h"
#include "simulator/sim_log_story.h"
#include "simulator/sim_sensor.h"
#include "tank/calibration_table.h"

namespace zentrel::testing {

constexpr uint32_t kStoryUtc = 532915200;  // 2026-11-21 00:00:00 UTC, the log's last entry near it

struct StoryLog {
  SensorLog log;
  tank::CalibrationTable table;  // the tank's true curve, as the sensor's "GF" table holds it
  std::vector<StoryTruth> truth;
  double volume = 0;
  std::string text;  // the sensor's answers, as the program received them
};

// `plan` as --log-events takes it; false with `error` when the plan is malformed.
inline bool MakeStoryLog(const std::string& plan, uint32_t seed, uint32_t blocks, StoryLog& out, std::string& error,
                         double noise = 3) {
  SimSensorOptions o;
  o.id = "E123456";
  o.seed = seed;
  o.logBlocks = blocks;
  o.utcSeconds = kStoryUtc;
  o.tank.enabled = true;
  o.tank.noise = noise;
  LogStoryPlan story;
  if (!ParseLogStory(plan, story, error)) return false;
  o.story = story;
  TManualClock clock;
  TMessageLoop loop{&clock};
  CSimSensor sensor(o, loop);
  out = StoryLog{};
  out.text = sensor.Receive("GA\rGL,LL:1:" + std::to_string(blocks) + "\r");
  ParseLog(out.text, out.log);
  out.truth = sensor.Story()->Truth();
  out.volume = sensor.Tank()->Volume();
  const std::string table = sensor.Execute("GF");
  for (int k = 1; k <= 50; ++k) {
    const auto field = [&](const std::string& name) {
      const size_t at = table.find("," + name + ":1:");
      return at == std::string::npos ? -1.0 : std::stod(table.substr(at + name.size() + 4));
    };
    const double litres = field("FT" + std::to_string(k)), level = field("FL" + std::to_string(k));
    if (litres >= 0 && level >= 0) out.table.push_back({level, litres});
  }
  return true;
}

}  // namespace zentrel::testing
