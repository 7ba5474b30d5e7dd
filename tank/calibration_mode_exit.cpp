#include "tank/calibration_mode_exit.h"

#include "sensor_control/calibration_flag.h"

namespace zentrel::tank {

namespace {
bool LinkStands(LinkState link) { return link == LinkState::Ready || link == LinkState::Busy; }
}  // namespace

void CalibrationModeExit::Request() {
  if (stage_ == Stage::Ending || stage_ == Stage::ReadingBack) return;
  stage_ = Stage::Pending;
}

CalibrationModeExit::Outcome CalibrationModeExit::Advance() {
  const LinkState link = source_.Link();
  if (!Running()) {
    // A failed exit is tried again when a lost link comes back.
    if (stage_ == Stage::Failed && link == LinkState::Lost) stage_ = Stage::Pending;
    return Outcome::Nothing;
  }
  if (!LinkStands(link)) {
    // Lost on the way: from the start once the link is back.
    stage_ = Stage::Pending;
    return Outcome::Nothing;
  }
  // Each step goes out in Ready only, never queued: the next Ready is then its own end.
  if (link != LinkState::Ready) return Outcome::Nothing;
  switch (stage_) {
    case Stage::Pending:
      ForgetCalibrationFlag(source_.Data());
      if (source_.Send(static_cast<int>(CmdEndCalibration))) stage_ = Stage::Ending;
      break;
    case Stage::Ending:
      // Refused or not, the settings read says where the sensor is.
      ForgetCalibrationFlag(source_.Data());
      if (source_.Send(CmdGetAll)) stage_ = Stage::ReadingBack;
      break;
    case Stage::ReadingBack:
      return Judge();
    default:
      break;
  }
  return Outcome::Nothing;
}

CalibrationModeExit::Outcome CalibrationModeExit::Judge() {
  const CalibrationFlag flag = CalibrationFlagOf(source_.Data());
  if (flag == CalibrationFlag::Off) {
    stage_ = Stage::None;
    failure_.clear();
    return Outcome::Left;
  }
  stage_ = Stage::Failed;
  failure_ = CalibrationFlagFailure(flag);
  return Outcome::Failed;
}

}  // namespace zentrel::tank
