#pragma once
// CalibrationExit: takes the sensor out of the calibration mode the tank window put it in, and
// reads the mode flag back. The main window owns it, as the exit outlives the tank window: it
// runs once the sensor is ready (after a poll, after a lost link came back) and its line stays in
// the main window until the flag reads 0.
#include <cstdint>
#include <string>

#include "ui/behaviour/sensor_backend.h"

namespace zentrel {

class CalibrationExit {
public:
  enum class Stage { None, InMode, Pending, Ending, ReadingBack, Failed };
  enum class Outcome { Nothing, Left, Failed };

  explicit CalibrationExit(ISensorBackend& sensor) : sensor_(sensor) {}

  // The tank window put the sensor in calibration mode (it stays until Request).
  void ModeEntered() { stage_ = Stage::InMode; }
  // Leave the mode as soon as the sensor is ready; again after a failure.
  void Request();
  // The link was ended by the user: nothing more can be sent.
  void Forget() { stage_ = Stage::None; }
  // Moves on by the state machine's state; call on every notice and every second.
  Outcome Advance();

  Stage CurrentStage() const { return stage_; }
  // The mode is on, or its end is under way or failed.
  bool Needed() const { return stage_ != Stage::None; }
  bool Running() const { return stage_ == Stage::Pending || stage_ == Stage::Ending || stage_ == Stage::ReadingBack; }
  // The main window's line about it; empty when there is nothing to say.
  std::string LineText() const;
  // Why the last attempt failed (Russian).
  const std::string& Failure() const { return failure_; }

private:
  Outcome Judge();

  ISensorBackend& sensor_;
  Stage stage_ = Stage::None;
  std::string failure_;
};

}  // namespace zentrel
