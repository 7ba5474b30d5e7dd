#pragma once
// CalibrationModeExit: takes the sensor out of the calibration mode a run put it in, and reads
// the mode flag (TT) back, since nothing can be concluded from the write's answer. It is owned by
// whatever outlives the run (the main window, the CLI command): the exit goes on after the
// calibration window is closed, and after a lost link comes back.
#include <string>

#include "tank/level_source.h"

namespace zentrel::tank {

class CalibrationModeExit {
public:
  enum class Stage { None, InMode, Pending, Ending, ReadingBack, Failed };
  enum class Outcome { Nothing, Left, Failed };

  explicit CalibrationModeExit(ILevelSource& source) : source_(source) {}

  // The run put the sensor in calibration mode (it stays until Request).
  void ModeEntered() { stage_ = Stage::InMode; }
  // Leave the mode as soon as the sensor is ready; again after a failure.
  void Request();
  // The link was ended by the user: nothing more can be sent.
  void Forget() { stage_ = Stage::None; }
  // Moves on by the link's state; call on every notice and every second.
  Outcome Advance();

  Stage CurrentStage() const { return stage_; }
  // The mode is on, or its end is under way or failed.
  bool Needed() const { return stage_ != Stage::None; }
  bool Running() const {
    return stage_ == Stage::Pending || stage_ == Stage::Ending || stage_ == Stage::ReadingBack;
  }
  // Why the last attempt failed (Russian).
  const std::string& Failure() const { return failure_; }

private:
  Outcome Judge();

  ILevelSource& source_;
  Stage stage_ = Stage::None;
  std::string failure_;
};

}  // namespace zentrel::tank
