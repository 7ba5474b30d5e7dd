#pragma once
// The settle rule of a calibration point: the level has risen by at least `rise` units since the
// last point, and the readings stay within ±`band` units for a quiet time that is at most
// `seconds`. When the detector has seen the level move away from a steady one, the quiet time
// follows that movement: a slosh dies away exponentially, so the rate its swings shrank at tells
// how long the last swing seen out of the band takes to shrink to half the band; a short slosh
// is then taken as soon as that time is over and at least three readings agree, a long one waits
// up to the whole `seconds`. Without a movement seen (the first point, after Clear) the readings
// must hold the band for the whole `seconds`. A level that creeps (a strong smoothing in the
// sensor turns a pour into a slow ramp: many small rises at a steady rate) is never steady, even
// within the band: a point taken on the ramp would be followed by another one without a pour.
#include <cstdint>
#include <cstddef>
#include <deque>
#include <optional>

namespace zentrel::tank {

struct SettleRule {
  int32_t rise = 15;      // R, units
  double seconds = 8;     // S: the longest quiet time asked for
  int32_t band = 3;       // D, units either way
};

struct Reading {
  int64_t timeMs = 0;
  int32_t level = 0;
};

// Fewest readings of a steady run when the quiet time is shorter than S: two readings can agree
// by chance when a wave is sampled at a fixed period, three of a swinging level cannot.
constexpr size_t kFewestSteadyReadings = 3;

class SettleDetector {
public:
  explicit SettleDetector(SettleRule rule = {}) : rule_(rule) {}

  void Add(Reading reading);
  // Forgets every reading and the movement seen: the next point needs the whole S of its own.
  void Clear() { readings_.clear(); }

  // The newest readings have stayed within the band for the quiet time, and do not creep.
  bool Steady() const { return SecondsToSteady() == 0 && !readings_.empty() && !Creeping(); }
  // The readings of the last S seconds (four or more) lie on a line, none off it by more than
  // half the band, that rises more than the band in S seconds: the level is still on its way.
  bool Creeping() const;
  // Seconds the level still has to stay within the band (the whole S when it just moved and
  // nothing tells a shorter time yet).
  double SecondsToSteady() const;
  // Mean of the steady run of readings (all within the band); the newest reading when unsteady.
  double SteadyLevel() const;
  bool HasReading() const { return !readings_.empty(); }
  int32_t Newest() const { return readings_.empty() ? 0 : readings_.back().reading.level; }
  const SettleRule& Rule() const { return rule_; }

private:
  // Index of the oldest reading that still covers the start of the last S seconds.
  size_t WindowStart() const;
  // Index of the oldest reading of the newest run (within the last S seconds) that stays within
  // the band.
  size_t SteadyStart() const;
  double MeanFrom(size_t start) const;
  // Index of the newest reading before `start` at which the level was steady.
  std::optional<size_t> QuietBefore(size_t start) const;
  // Loop time from which the run starting at `start` counts as settled by the movement seen
  // before it; nullopt when no movement away from a steady level was seen.
  std::optional<double> SettledAtMs(size_t start) const;
  void Trim();

  struct Kept {
    Reading reading;
    bool steady = false;  // the level was steady at this reading
  };

  SettleRule rule_;
  // The last S seconds, and every reading since the level was last steady before the newest run
  // (the movement).
  std::deque<Kept> readings_;
};

}  // namespace zentrel::tank
