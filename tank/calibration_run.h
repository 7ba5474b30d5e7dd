#pragma once
// CalibrationRun: one guided calibration on a fuel sensor, the part both front ends share. It
// puts the sensor in its calibration mode, reads the level every poll period, feeds the readings
// to the session (which takes a point when a portion's rise has settled), stores the session
// after every point, follows the link (a lost link pauses capturing and leaves a gap; when it is
// back the mode goes again, as a new link leaves the sensor in its normal mode), and when it is
// left asks for the mode to end (the exit itself, CalibrationModeExit, outlives the run). The
// front end owns the session and its file, passes the link's notices on, and shows what the
// events tell it.
#include <cstdint>
#include <optional>
#include <string>

#include "foundation/message_loop.h"
#include "tank/level_source.h"
#include "tank/tank_session.h"

namespace zentrel::tank {

// The top of the level range the sensor measures in (1023 or 4095), by its settings as read.
int SensorRangeTop(const SensorParameters& data);

enum class RunPhase {
  Idle,      // not begun
  Starting,  // the mode was sent; polling begins once the link is ready
  Running,   // polling
  Ended,     // left, or the link ended for good
};

class ICalibrationRunEvents {
public:
  virtual ~ICalibrationRunEvents() = default;
  // The sensor was told to enter its calibration mode (again after a lost link came back).
  virtual void ModeEntered() = 0;
  // The run was left while the mode was its own: the mode is to end and the flag be read back.
  virtual void ModeToEnd() = 0;
  // A level came at loop time nowMs; afterGap: the first after a lost link or a silent sensor.
  virtual void LevelRead(int64_t nowMs, int32_t level, bool afterGap) = 0;
  // A settled rise became a point (already stored).
  virtual void PointTaken() = 0;
  // The phase or the link changed.
  virtual void Changed() = 0;
  // The session file could not be written; why.
  virtual void SaveFailed(const std::string& error) = 0;
};

class CalibrationRun : private IEventTarget {
public:
  CalibrationRun(ILevelSource& source, ICalibrationRunEvents& events);
  ~CalibrationRun() override;
  CalibrationRun(const CalibrationRun&) = delete;
  CalibrationRun& operator=(const CalibrationRun&) = delete;

  // The session the run takes its points into and stores in `path` (the front end claimed it);
  // attached alone, it is only stored (a session viewed without its sensor).
  void Attach(TankSession& session, std::string path);
  // Runs the attached session on the sensor: sends the calibration mode. False when it could not
  // go (the link is not ready).
  bool Begin();
  // Ends polling; the mode, when it is the run's own, is to end (ModeToEnd). Once.
  void Leave();
  // Every notice of the link; `values`: it carried new values.
  void OnNotice(bool values);
  // Stores the session (after a change the front end made); SaveFailed when it could not.
  bool Save();

  RunPhase Phase() const { return phase_; }
  // Capturing pauses: the link went, or no level has come for several poll periods while the
  // link seems to stand (an unanswered read takes its own time-out).
  bool LinkGone() const { return linkLost_ || SensorSilent(); }
  bool SensorSilent() const;
  // Points may be taken or removed by hand: running, with a fresh level.
  bool Capturing() const { return phase_ == RunPhase::Running && !LinkGone(); }
  // What the run is doing, for the status line (Russian).
  std::string StatusText() const;

private:
  void OnMessage(uint32_t, uintptr_t, intptr_t) override {}
  void OnTimerExpired(uint32_t timerId) override;
  bool SendMode();
  void Poll();
  void FollowLink();
  void TakeLevel();
  int64_t Now() const { return loop_.NowMs(); }

  ILevelSource& source_;
  ICalibrationRunEvents& events_;
  TMessageLoop& loop_;
  EventHandle window_ = 0;
  TankSession* session_ = nullptr;
  std::string path_;
  RunPhase phase_ = RunPhase::Idle;
  bool awaitingLevel_ = false;
  bool linkLost_ = false;
  bool gapOpen_ = false;                // the link went since the newest level read
  std::optional<int64_t> lastLevelMs_;  // loop time of the newest level read
};

}  // namespace zentrel::tank
