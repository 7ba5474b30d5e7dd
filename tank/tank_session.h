#pragma once
// One tank calibration: the technician pours portions, the session watches the level settle
// after each and captures a point (level against litres) by itself or when asked. It knows
// nothing of links or windows: the front end feeds it readings with their loop time, asks for the
// status line, and stores it after every point.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tank/calibration_table.h"
#include "tank/settle_detector.h"
#include "tank/table_checks.h"

namespace zentrel::tank {

// What the calibration certificate names beside the points; entered by the technician, all
// optional (a session stored before they existed has none).
struct TankIdentity {
  std::string vehicle;     // plate or fleet number
  std::string tankName;    // "основной", "левый", ...
  std::string technician;
  std::string customer;
  std::string sensorSerial;    // as the sensor reported them when the session began
  std::string sensorFirmware;
};

struct SessionParams {
  std::string sensorId;
  TankIdentity identity;
  double portion = 20;                 // litres per pour
  double start = 0;                    // litres in the tank at the first point
  std::optional<double> tankVolume;    // litres, when known
  SettleRule rule;
  int rangeTop = 4095;                 // 1023 or 4095 by wm_rng
  int pollSeconds = 2;                 // "GD" period, 1..10
};

struct CapturedPoint {
  double level = 0;
  double litres = 0;
  int64_t timeMs = 0;  // loop time of the capture
  bool manual = false;
};

// How long the status line says a point was written before it asks for the next portion.
constexpr int64_t kCaptureNoticeMs = 4000;
// A session holds at most this many points: its file must stay readable (far above any real tank's
// table), so a full session captures nothing more rather than store what could not be read back.
constexpr size_t kMaxSessionPoints = 1000;

class TankSession {
public:
  explicit TankSession(SessionParams params, std::vector<CapturedPoint> points = {});

  // A level reading at loop time `nowMs`. With autoCapture, a settled rise becomes a point;
  // returns true when it did. A full session captures nothing.
  bool OnReading(int64_t nowMs, int32_t level, bool autoCapture = true);
  // Captures the current level now (the steady mean, else the newest reading); false without any
  // reading yet.
  bool CaptureNow(int64_t nowMs);
  // A portion that was not exactly the planned volume.
  bool CorrectLitres(size_t index, double litres);
  // Removes the last point; the next point takes its litres and needs a rise above the level of
  // the removed one (the level it had is not to be captured again).
  bool DeleteLast();
  // Removes the last point and captures it again once the level is steady, with no rise needed.
  bool RedoLast();
  // The readings stopped for a while (a lost link): the level may have moved unseen, so the next
  // point needs a whole quiet time of its own.
  void OnGap() { detector_.Clear(); }

  std::string StatusText(int64_t nowMs) const;
  // Litres the next point will be written with.
  double NextLitres() const;
  // The level has risen enough since the last point and is waiting to settle.
  bool Rising() const;
  bool Full() const { return points_.size() >= kMaxSessionPoints; }

  const SessionParams& Params() const { return params_; }
  // The vehicle and tank fields, entered when the certificate is written.
  void SetIdentity(const TankIdentity& identity) { params_.identity = identity; }
  const std::vector<CapturedPoint>& Points() const { return points_; }
  CalibrationTable Table() const;  // in capture order
  std::vector<Check> Checks() const { return CheckTable(Table(), params_.rangeTop); }

private:
  void Record(int64_t nowMs, double level, bool manual);
  // The level a new portion has to rise above; nullopt when any settled level will do.
  std::optional<double> RiseBase() const;

  SessionParams params_;
  std::vector<CapturedPoint> points_;
  SettleDetector detector_;
  std::optional<double> redoLitres_;
  std::optional<double> deletedLevel_;
  std::optional<int64_t> lastCaptureMs_;
};

}  // namespace zentrel::tank
