/*
 * Keeps the captured points, a settle detector fed with every reading, and three pieces of state
 * that shape the next capture: litres held for a redone point, the level of a deleted point, and
 * the time of the last capture. OnReading feeds the detector and records a steady level once it
 * has risen far enough above RiseBase. CaptureNow records without that check. DeleteLast and
 * RedoLast reset the state so the next point gets the right litres and rise base.
 */
#include "tank/tank_session.h"

#include <cmath>

#include "tank/number_text.h"

namespace zentrel::tank {

TankSession::TankSession(SessionParams params, std::vector<CapturedPoint> points)
    : params_(std::move(params)), points_(std::move(points)), detector_(params_.rule) {}

double TankSession::NextLitres() const {
  // With start 0 and portion 20 the points get 0, 20 and 40 L. A pending redo reuses the removed
  // point's litres instead.
  if (redoLitres_) return *redoLitres_;
  return points_.empty() ? params_.start : points_.back().litres + params_.portion;
}

std::optional<double> TankSession::RiseBase() const {
  // A redo needs no rise. After a delete the removed point's level is the base, so a level that
  // has already been captured is not taken again.
  if (redoLitres_) return std::nullopt;
  if (deletedLevel_) return deletedLevel_;
  if (points_.empty()) return std::nullopt;
  return points_.back().level;
}

bool TankSession::Rising() const {
  if (!detector_.HasReading()) return false;
  const auto base = RiseBase();
  // With no base (first point or redo), any reading counts as rising. Otherwise the newest reading
  // must reach base + rise, e.g. base 812 with rise 30 needs 842.
  return !base || detector_.Newest() >= *base + params_.rule.rise;
}

bool TankSession::OnReading(int64_t nowMs, int32_t level, bool autoCapture) {
  detector_.Add({nowMs, level});
  if (!autoCapture || Full() || !detector_.Steady()) return false;
  const double steady = detector_.SteadyLevel();
  const auto base = RiseBase();
  // This is the same rise test as Rising, but applied to the steady mean rather than to the newest
  // reading.
  if (base && steady < *base + params_.rule.rise) return false;
  Record(nowMs, steady, false);
  return true;
}

bool TankSession::CaptureNow(int64_t nowMs) {
  if (!detector_.HasReading() || Full()) return false;
  Record(nowMs, detector_.Steady() ? detector_.SteadyLevel() : detector_.Newest(), true);
  return true;
}

void TankSession::Record(int64_t nowMs, double level, bool manual) {
  // The level is rounded to one decimal (812.46 → 812.5). NextLitres is read before the resets
  // below, so a pending redo's litres are used.
  points_.push_back({std::round(level * 10) / 10, NextLitres(), nowMs, manual});
  redoLitres_.reset();
  deletedLevel_.reset();
  lastCaptureMs_ = nowMs;
}

bool TankSession::CorrectLitres(size_t index, double litres) {
  if (index >= points_.size() || !std::isfinite(litres)) return false;
  points_[index].litres = litres;
  return true;
}

bool TankSession::DeleteLast() {
  if (points_.empty()) return false;
  deletedLevel_ = points_.back().level;
  points_.pop_back();
  redoLitres_.reset();
  // Clearing the capture time stops the status line from announcing a point that no longer exists.
  lastCaptureMs_.reset();
  return true;
}

bool TankSession::RedoLast() {
  if (points_.empty()) return false;
  const double litres = points_.back().litres;
  // DeleteLast sets deletedLevel_; it is cleared here so the redo needs no rise. Clearing the
  // detector keeps the old steady window from being captured again at once.
  DeleteLast();
  deletedLevel_.reset();
  redoLitres_ = litres;
  detector_.Clear();  // a whole steady window from now on
  return true;
}

std::string TankSession::StatusText(int64_t nowMs) const {
  // The notice shows only within kCaptureNoticeMs after a capture. The nowMs >= check keeps a loop
  // time that went back from showing it.
  if (!points_.empty() && lastCaptureMs_ && nowMs >= *lastCaptureMs_ && nowMs - *lastCaptureMs_ < kCaptureNoticeMs) {
    const CapturedPoint& p = points_.back();
    return "Точка " + std::to_string(points_.size()) + " записана: " + LitresText(p.litres) + " л — " +
           LevelText(p.level);
  }
  if (Full()) return "Сессия заполнена: " + std::to_string(points_.size()) + " точек, больше не записать";
  if (!detector_.HasReading()) return "Ожидание показаний датчика";
  if (!Rising()) return "Долейте " + LitresText(params_.portion) + " л";
  if (detector_.Creeping()) return "Уровень ещё поднимается: точка будет, когда он остановится";
  // Rounded up, so 2.1 s shows as 3 s.
  const int seconds = static_cast<int>(std::ceil(detector_.SecondsToSteady()));
  return "Уровень успокаивается: " + std::to_string(seconds) + " с";
}

CalibrationTable TankSession::Table() const {
  CalibrationTable table;
  for (const CapturedPoint& p : points_) table.push_back({p.level, p.litres});
  return table;
}

}  // namespace zentrel::tank
