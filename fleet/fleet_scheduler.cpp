/*
 * Chooses which fleet job starts next. The caller loops: Next picks a job, Started marks it
 * running, and Ended either ends it for good or puts a failed link back to wait with a due time.
 * Due retries win over jobs never tried.
 */
#include "fleet/fleet_scheduler.h"

#include <algorithm>

namespace zentrel::fleet {

FleetScheduler::FleetScheduler(size_t jobs, const FleetPolicy& policy, const std::vector<uint64_t>& groups)
    : jobs_(jobs), policy_(policy), waiting_(jobs) {
  policy_.parallel = std::max(1, policy_.parallel);
  policy_.attempts = std::max(1, policy_.attempts);
  // Jobs beyond the groups list get UINT64_MAX - i, a group of their own.
  for (size_t i = 0; i < jobs; ++i) jobs_[i].group = i < groups.size() ? groups[i] : UINT64_MAX - i;
}

std::optional<size_t> FleetScheduler::Next(int64_t nowMs) {
  if (stopped_ || running_ >= static_cast<size_t>(policy_.parallel)) return std::nullopt;
  // A due retry goes first, so its back-off means what it says even in a long run.
  std::optional<size_t> retry;
  for (size_t i = 0; i < jobs_.size(); ++i) {
    const Job& j = jobs_[i];
    // Among due retries whose group is free, the earliest due wins.
    if (j.phase == Phase::Waiting && j.attempts > 0 && j.dueMs <= nowMs && Free(j) &&
        (!retry || j.dueMs < jobs_[*retry].dueMs)) {
      retry = i;
    }
  }
  if (retry) return retry;
  // Fresh jobs go in file order; one whose group is busy is passed over so later ones can start.
  for (size_t i = nextFresh_; i < jobs_.size(); ++i) {
    if (jobs_[i].attempts == 0 && Free(jobs_[i])) return i;
  }
  return std::nullopt;
}

void FleetScheduler::Started(size_t job, int64_t) {
  Job& j = jobs_[job];
  // A Started for a job that is not waiting changes nothing, so counts stay right.
  if (j.phase != Phase::Waiting) return;
  j.phase = Phase::Running;
  ++j.attempts;
  --waiting_;
  ++running_;
  busyGroups_.insert(j.group);
  while (nextFresh_ < jobs_.size() && jobs_[nextFresh_].attempts > 0) ++nextFresh_;
}

bool FleetScheduler::Ended(size_t job, AttemptEnd end, int64_t nowMs) {
  Job& j = jobs_[job];
  if (j.phase != Phase::Running) return false;
  --running_;
  busyGroups_.erase(j.group);
  // After Stop even a failed link with attempts left ends for good, so Finished can become true.
  if (end == AttemptEnd::LinkFailed && j.attempts < policy_.attempts && !stopped_) {
    j.phase = Phase::Waiting;
    j.dueMs = nowMs + RetryDelayMs(j.attempts);
    ++waiting_;
    return true;
  }
  j.phase = Phase::Ended;
  ++ended_;
  return false;
}

int64_t FleetScheduler::RetryDelayMs(int attemptsSoFar) const {
  int64_t delay = policy_.retryDelayMs;
  // With 30000 and a cap of 600000: one attempt gives 30000, two 60000, three 120000; the min
  // clamps the step that passes the cap.
  for (int i = 1; i < attemptsSoFar && delay < policy_.maxRetryDelayMs; ++i) delay *= 2;
  return std::min(delay, policy_.maxRetryDelayMs);
}

std::optional<int64_t> FleetScheduler::NextRetryAtMs() const {
  std::optional<int64_t> due;
  for (const Job& j : jobs_) {
    if (j.phase == Phase::Waiting && j.attempts > 0 && (!due || j.dueMs < *due)) due = j.dueMs;
  }
  return due;
}

}  // namespace zentrel::fleet
