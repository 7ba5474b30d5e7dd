#include "ui/behaviour/calibration_exit.h"

#include "sensor_control/calibration_flag.h"
#include "ui/behaviour/window_state.h"

namespace zentrel {

namespace {
bool LinkStands(int32_t state) { return state >= kStateReadSettings && state <= kStateReadSensorLog; }
}  // namespace

void CalibrationExit::Request() {
  if (stage_ == Stage::Ending || stage_ == Stage::ReadingBack) return;
  stage_ = Stage::Pending;
}

CalibrationExit::Outcome CalibrationExit::Advance() {
  const int32_t state = sensor_.State();
  if (!Running()) {
    // A failed exit is tried again when a lost link comes back.
    if (stage_ == Stage::Failed && !LinkStands(state) && state != kStateIdle) stage_ = Stage::Pending;
    return Outcome::Nothing;
  }
  if (!LinkStands(state)) {
    // Lost on the way: from the start once the link is back.
    stage_ = Stage::Pending;
    return Outcome::Nothing;
  }
  // Each step goes out in Ready only, never queued: the next Ready is then its own end.
  if (state != kStateReady) return Outcome::Nothing;
  switch (stage_) {
    case Stage::Pending:
      ForgetCalibrationFlag(sensor_.Params());
      if (sensor_.SendParameterCommand(static_cast<int>(CmdEndCalibration), false)) stage_ = Stage::Ending;
      break;
    case Stage::Ending:
      // Refused or not, the settings read says where the sensor is.
      ForgetCalibrationFlag(sensor_.Params());
      if (sensor_.SendParameterCommand(CmdGetAll, false)) stage_ = Stage::ReadingBack;
      break;
    case Stage::ReadingBack:
      return Judge();
    default:
      break;
  }
  return Outcome::Nothing;
}

CalibrationExit::Outcome CalibrationExit::Judge() {
  const CalibrationFlag flag = CalibrationFlagOf(sensor_.Params());
  if (flag == CalibrationFlag::Off) {
    stage_ = Stage::None;
    failure_.clear();
    return Outcome::Left;
  }
  stage_ = Stage::Failed;
  failure_ = CalibrationFlagFailure(flag);
  return Outcome::Failed;
}

std::string CalibrationExit::LineText() const {
  if (Running()) return "Выключение режима тарировки датчика...";
  if (stage_ == Stage::Failed) return "Режим тарировки не выключен: " + failure_;
  return {};
}

}  // namespace zentrel
