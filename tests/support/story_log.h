#pragma once
// A simulated fuel sensor's log with a known story, taken straight from the sensor in virtual time
// (no tracker: a 30-day download would take hours) and read by the program's own log parser, with
// the table of the sensor's tank and the truth of every refuel and drain.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/clock.h"
#include "foundation/message_loop.h"
#include "sensor_data/sensor_log.h"
#include "simulator/sim_log_story.h"
#include "simulator/sim_sensor.h"
#include "simulator/sim_tank.h"
#include "tank/calibration_table.h"

namespace zentrel::testing {

constexpr uint32_t kStoryUtc = 532915200;  // 2026-11-21 00:00:00 UTC, the log's last entry near it

struct StoryLog {
  SensorLog log;
  tank::CalibrationTable table;  // the tank's true curve, as the sensor's "GF" table holds it
  std::vector<StoryTruth> truth;
  double volume = 0;
  std::string text;  // the sensor's answers, as the program received them
  double consumed = 0;  // litres the drives took over the log's span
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

// The story's log at its own step (`step=` of the plan), taken straight from the story as a
// platform's export or an older firmware gives it: `days` ending at kStoryUtc, a tank of `volume`
// litres and its table as the simulated sensor would hold it.
inline bool MakeStepStoryLog(const std::string& plan, uint32_t seed, uint32_t days, double volume, StoryLog& out,
                             std::string& error, double noise = 3) {
  LogStoryPlan story;
  if (!ParseLogStory(plan, story, error)) return false;
  SimTankOptions options;
  options.enabled = true;
  options.volume = volume;
  options.noise = noise;
  const CSimTank tank(options, seed, 0);
  const uint32_t seconds = days * 86400, first = kStoryUtc - seconds;
  const CSimLogStory told(story, tank, volume / 2, noise, seed, first, seconds);
  out = StoryLog{};
  out.log.valid = true;
  out.log.utcTime = out.log.sensorTime = kStoryUtc;
  for (uint32_t t = told.First(); t <= kStoryUtc; t += told.StepSeconds())
    if (const auto v = told.Value(t)) out.log.entries.push_back({t, *v});
  std::reverse(out.log.entries.begin(), out.log.entries.end());  // the newest first, as a sensor gives it
  out.truth = told.Truth();
  out.volume = volume;
  out.consumed = told.Consumed(told.First(), kStoryUtc);
  const double active = 1 - options.blindBottom - options.blindTop;
  for (int k = 0; k < 50; ++k) {
    const double share = k / 49.0;
    out.table.push_back({share * 4095, tank.LitresAtHeight(options.blindBottom + share * active)});
  }
  return true;
}

}  // namespace zentrel::testing
