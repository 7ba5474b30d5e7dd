#pragma once
// CSimSensor: a Zentrel fuel-level ("E" + digits) or tilt-angle ("EU" + digits) sensor as seen
// through its BLE UART service. It takes the bytes written to its receive characteristic, and for
// every command line completed by a carriage return produces the answer it notifies back: an
// answer code, then name:type:value tokens, then a carriage return. Settings written by a command
// are what a later "GA" reads back; readings drift a little between reads; commands that change
// settings need the sensor password when one is set; a log request is answered with N hourly
// blocks of measurements in the sensor's log text.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/message_loop.h"
#include "simulator/sim_log_story.h"
#include "simulator/sim_options.h"
#include "simulator/sim_tank.h"

namespace zentrel {

class CSimSensor {
public:
  CSimSensor(const SimSensorOptions& options, TMessageLoop& loop = TMessageLoop::Current());

  const std::string& Id() const { return options_.id; }
  SimSensorKind Kind() const { return kind_; }
  // The BLE device address, "AA:BB:CC:DD:EE:FF", derived from the ID.
  const std::string& Address() const { return address_; }

  // Bytes written by the tracker; returns the answers to every command they complete (empty while
  // a command is still incomplete, or when the sensor is silent).
  std::string Receive(std::string_view bytes);
  // Forgets a half-received command (the BLE link went away).
  void ResetInput() { input_.clear(); }
  // One command line without its carriage return; returns the whole answer.
  std::string Execute(std::string_view command);

  // The answer to a log request for n blocks (0: all held), as Execute would give it now.
  std::string LogText(uint32_t blocks);
  // The sensor's own clock: seconds since it was first powered.
  uint32_t SensorClock() const;

  uint32_t Password() const { return password_; }
  // Current text of a setting or reading as "GA" would report it; empty when unknown.
  std::string Value(std::string_view name) const;

  void SetSilent(bool silent) { silent_ = silent; }
  void SetRefuseWrites(bool refuse) { refuseWrites_ = refuse; }
  void SetLogMode(SimLogMode mode) { options_.logMode = mode; }
  void SetLogBlocks(uint32_t blocks) { options_.logBlocks = blocks; }

  // Fuel into the tank (negative: drained). The first pour gives a sensor without a tank one,
  // filled to what it reads now. Returns the litres moved; 0 for a tilt sensor.
  double Pour(double litres);
  // The tank, when the sensor has one.
  const CSimTank* Tank() const { return tank_.get(); }
  // The story its log tells, when it was given one.
  const CSimLogStory* Story() const { return story_.get(); }
  bool CalibrationMode() const;

private:
  using Tokens = std::map<std::string, std::string, std::less<>>;

  std::string GetAll();
  std::string Report() const;  // the "GA" answer without moving the readings
  std::string GetData();
  std::string Readings() const;  // the tokens of the live readings, as GA and GD carry them
  std::string GetTable() const;
  std::string SetMode(const Tokens& t);
  std::string SetCalibration(const Tokens& t);
  std::string SetEmptyOrFull(bool full);
  std::string SetTimes(const Tokens& t);
  std::string SetHorizon();
  std::string Factory();
  std::string Password(const Tokens& t);
  std::string GetLog(const Tokens& t);

  bool Authorised(const Tokens& t) const;
  void Drift();
  void MeasureTank();  // a new reading from the tank when the measuring interval has passed
  double MeasureAt(int64_t ms);  // one measurement of the tank, in raw units
  // Measurements the smoothing setting (wm_sm) averages: 1 up to 7, then twice as many a step,
  // 256 at 15 — over four minutes of the calibration mode, so a pour becomes a slow ramp.
  size_t SmoothingWindow() const;
  int32_t Level() const;        // UL from the raw reading, the calibration and the range bit
  int32_t Angle() const;        // UN with the horizon applied
  uint32_t LogValue(uint32_t age) const;  // logged value the given seconds ago
  void TellStory();  // the log's story over every block the sensor holds, and a table of its tank
  int64_t UtcNow() const;  // the log's "UTC:" time now, seconds since the time base

  SimSensorOptions options_;
  TMessageLoop& loop_;
  SimSensorKind kind_;
  std::string address_;
  std::string uuidNode_;
  int64_t startMs_;
  uint32_t clockBase_;
  std::mt19937 rng_;
  std::string input_;
  bool silent_ = false;
  bool refuseWrites_ = false;

  uint32_t password_;
  uint32_t serial_;
  // Settings.
  uint32_t workMode_;
  int32_t low_ = 220, high_ = 3850;   // LK, HK: raw readings of the empty and the full tank
  uint32_t timeOn_ = 5, timeOff_ = 10;  // TO, TF (tilt)
  int32_t horizon_ = 0;                  // raw angle taken as level (tilt)
  bool horizonSet_ = false;
  // Readings.
  double raw_;          // fuel: capacitance reading; tilt: angle in degrees
  double temperature_ = 21.0;
  double supply_ = 3.61;
  std::vector<std::pair<uint32_t, uint32_t>> table_;  // FT, FL
  // The tank and the calibration mode ("GL" without blocks), which shortens the measuring
  // interval from kMeasureMs to kCalibrationMeasureMs.
  std::unique_ptr<CSimTank> tank_;
  std::unique_ptr<CSimLogStory> story_;
  int64_t storyOffset_ = 0;  // real time minus sensor clock
  int64_t nextMeasureMs_ = 0;
  std::deque<double> measured_;  // the smoothing's measurements, newest last
  int64_t calibrationUntilMs_ = 0;
};

}  // namespace zentrel
