#pragma once
// Which job of a fleet run starts when. At most `parallel` jobs run at once; a job whose link
// failed waits out a back-off that doubles with each attempt and is then taken before new jobs,
// until it has had `attempts` tries; any other end is final. Jobs of one group (the rows of one
// tracker: its server takes one session at a time) never run at once; a job whose group is busy
// lets the next ones go first. After Stop no job starts. Time is passed in, so the rules are
// tested without waiting.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace zentrel::fleet {

struct FleetPolicy {
  int parallel = 16;
  int attempts = 3;
  int64_t retryDelayMs = 30000;      // after the first failed attempt
  int64_t maxRetryDelayMs = 600000;  // the doubling stops here
};

enum class AttemptEnd { Final, LinkFailed };

class FleetScheduler {
public:
  // groups: one per job; none given, every job is its own.
  FleetScheduler(size_t jobs, const FleetPolicy& policy, const std::vector<uint64_t>& groups = {});

  // The next job to start now, or nullopt (all slots busy, nothing due, or stopped).
  std::optional<size_t> Next(int64_t nowMs);
  void Started(size_t job, int64_t nowMs);
  // LinkFailed with attempts left puts the job back to wait; true when it will be tried again.
  bool Ended(size_t job, AttemptEnd end, int64_t nowMs);
  void Stop() { stopped_ = true; }

  // The back-off after this many attempts.
  int64_t RetryDelayMs(int attemptsSoFar) const;
  // When the earliest waiting retry is due; nullopt when none waits.
  std::optional<int64_t> NextRetryAtMs() const;
  bool Finished() const { return running_ == 0 && (stopped_ || waiting_ == 0); }

  int Attempts(size_t job) const { return jobs_[job].attempts; }
  size_t Running() const { return running_; }
  size_t Waiting() const { return waiting_; }
  size_t EndedCount() const { return ended_; }
  bool Stopped() const { return stopped_; }

private:
  enum class Phase { Waiting, Running, Ended };
  struct Job {
    Phase phase = Phase::Waiting;
    int attempts = 0;
    int64_t dueMs = 0;
    uint64_t group = 0;
  };
  bool Free(const Job& j) const { return !busyGroups_.count(j.group); }

  std::vector<Job> jobs_;
  std::set<uint64_t> busyGroups_;
  FleetPolicy policy_;
  size_t running_ = 0, waiting_ = 0, ended_ = 0;
  size_t nextFresh_ = 0;  // jobs before it have been started at least once; some after it may have
  bool stopped_ = false;
};

}  // namespace zentrel::fleet
