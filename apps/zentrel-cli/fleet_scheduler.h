#pragma once
// Which job of a fleet run starts when. At most `parallel` jobs run at once; a job whose link
// failed waits out a back-off that doubles with each attempt and is then taken before new jobs,
// until it has had `attempts` tries; any other end is final. After Stop no job starts. Time is
// passed in, so the rules are tested without waiting.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zentrel::cli {

struct FleetPolicy {
  int parallel = 16;
  int attempts = 3;
  int64_t retryDelayMs = 30000;      // after the first failed attempt
  int64_t maxRetryDelayMs = 600000;  // the doubling stops here
};

enum class AttemptEnd { Final, LinkFailed };

class FleetScheduler {
public:
  FleetScheduler(size_t jobs, const FleetPolicy& policy);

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
  };
  std::vector<Job> jobs_;
  FleetPolicy policy_;
  size_t running_ = 0, waiting_ = 0, ended_ = 0;
  size_t nextFresh_ = 0;  // jobs before it have been started at least once
  bool stopped_ = false;
};

}  // namespace zentrel::cli
