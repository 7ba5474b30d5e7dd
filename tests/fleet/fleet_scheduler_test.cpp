// Scheduling in virtual time: how many run at once, when a failed link is tried again, and what
// a stop leaves.
#include <gtest/gtest.h>

#include <vector>

#include "fleet/fleet_scheduler.h"

namespace zentrel::fleet {
namespace {

FleetPolicy Policy(int parallel, int attempts, int64_t delay = 1000, int64_t maxDelay = 5000) {
  FleetPolicy p;
  p.parallel = parallel;
  p.attempts = attempts;
  p.retryDelayMs = delay;
  p.maxRetryDelayMs = maxDelay;
  return p;
}

std::vector<size_t> StartAll(FleetScheduler& s, int64_t now) {
  std::vector<size_t> started;
  while (auto j = s.Next(now)) {
    s.Started(*j, now);
    started.push_back(*j);
  }
  return started;
}

TEST(FleetScheduler, NeverRunsMoreThanParallelAndStartsInOrder) {
  FleetScheduler s(5, Policy(2, 1));
  EXPECT_EQ(StartAll(s, 0), (std::vector<size_t>{0, 1}));
  EXPECT_EQ(s.Running(), 2u);
  s.Ended(1, AttemptEnd::Final, 10);
  EXPECT_EQ(StartAll(s, 10), (std::vector<size_t>{2}));
  s.Ended(0, AttemptEnd::Final, 20);
  s.Ended(2, AttemptEnd::Final, 20);
  EXPECT_EQ(StartAll(s, 20), (std::vector<size_t>{3, 4}));
  s.Ended(3, AttemptEnd::Final, 30);
  s.Ended(4, AttemptEnd::Final, 30);
  EXPECT_TRUE(s.Finished());
  EXPECT_EQ(s.EndedCount(), 5u);
}

TEST(FleetScheduler, BackOffDoublesUpToItsCap) {
  FleetScheduler s(1, Policy(1, 10, 1000, 5000));
  const int64_t expected[] = {1000, 2000, 4000, 5000, 5000};
  for (int attempts = 1; attempts <= 5; ++attempts) EXPECT_EQ(s.RetryDelayMs(attempts), expected[attempts - 1]);
}

TEST(FleetScheduler, AFailedLinkIsTriedAgainAfterItsBackOffBeforeNewJobs) {
  FleetScheduler s(3, Policy(1, 3, 1000));
  EXPECT_EQ(StartAll(s, 0), (std::vector<size_t>{0}));
  EXPECT_TRUE(s.Ended(0, AttemptEnd::LinkFailed, 100));  // due at 1100
  EXPECT_EQ(s.NextRetryAtMs(), std::optional<int64_t>(1100));
  EXPECT_EQ(StartAll(s, 100), (std::vector<size_t>{1}));  // not due yet: a new job goes
  s.Ended(1, AttemptEnd::Final, 1200);
  EXPECT_EQ(StartAll(s, 1200), (std::vector<size_t>{0}));  // due now: before job 2
  EXPECT_EQ(s.Attempts(0), 2);
  EXPECT_TRUE(s.Ended(0, AttemptEnd::LinkFailed, 1300));  // second back-off: 2000
  EXPECT_EQ(s.NextRetryAtMs(), std::optional<int64_t>(3300));
  EXPECT_EQ(StartAll(s, 1300), (std::vector<size_t>{2}));
  s.Ended(2, AttemptEnd::Final, 1400);
  EXPECT_EQ(StartAll(s, 3299), (std::vector<size_t>{}));
  EXPECT_FALSE(s.Finished());
  EXPECT_EQ(StartAll(s, 3300), (std::vector<size_t>{0}));
  EXPECT_FALSE(s.Ended(0, AttemptEnd::LinkFailed, 3400)) << "three attempts were all it had";
  EXPECT_EQ(s.Attempts(0), 3);
  EXPECT_TRUE(s.Finished());
}

TEST(FleetScheduler, OtherEndsAreNeverRetried) {
  FleetScheduler s(1, Policy(1, 5));
  StartAll(s, 0);
  EXPECT_FALSE(s.Ended(0, AttemptEnd::Final, 10));
  EXPECT_EQ(s.Next(100000), std::nullopt);
  EXPECT_TRUE(s.Finished());
}

TEST(FleetScheduler, StopStartsNothingNewAndWaitsForTheRunning) {
  FleetScheduler s(4, Policy(2, 3));
  StartAll(s, 0);
  s.Stop();
  EXPECT_EQ(s.Next(0), std::nullopt);
  EXPECT_FALSE(s.Finished());
  EXPECT_FALSE(s.Ended(0, AttemptEnd::LinkFailed, 10)) << "no retry after a stop";
  s.Ended(1, AttemptEnd::Final, 10);
  EXPECT_TRUE(s.Finished());
  EXPECT_EQ(s.Waiting(), 2u);  // never started
}

TEST(FleetScheduler, RowsOfOneTrackerNeverRunAtOnce) {
  // Jobs 0, 2 and 3 share a tracker; the others go by them while it is busy.
  FleetScheduler s(5, Policy(4, 2, 1000), {7, 8, 7, 7, 9});
  EXPECT_EQ(StartAll(s, 0), (std::vector<size_t>{0, 1, 4}));
  EXPECT_TRUE(s.Ended(0, AttemptEnd::LinkFailed, 10));  // back-off until 1010; the next row may go
  EXPECT_EQ(StartAll(s, 10), (std::vector<size_t>{2}));
  EXPECT_EQ(StartAll(s, 2000), (std::vector<size_t>{})) << "the retry waits while its tracker is busy";
  s.Ended(2, AttemptEnd::Final, 2000);
  EXPECT_EQ(StartAll(s, 2000), (std::vector<size_t>{0})) << "a due retry before a fresh row";
  s.Ended(0, AttemptEnd::Final, 2100);
  EXPECT_EQ(StartAll(s, 2100), (std::vector<size_t>{3}));
  s.Ended(1, AttemptEnd::Final, 2200);
  s.Ended(3, AttemptEnd::Final, 2200);
  s.Ended(4, AttemptEnd::Final, 2200);
  EXPECT_TRUE(s.Finished());
  EXPECT_EQ(s.EndedCount(), 5u);
}

}  // namespace
}  // namespace zentrel::fleet
