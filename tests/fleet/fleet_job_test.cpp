// One attempt of a fleet job against a session that does as told: which values the result keeps
// and what the attempt's end becomes.
#include <gtest/gtest.h>

#include "fleet/fleet_job.h"
#include "sensor_control/sensor.h"
#include "sensor_data/catalogue.h"

namespace zentrel::fleet {
namespace {

// Exit codes of the fake command: the value of each CommandEnd.
int CodeOf(CommandEnd end) { return static_cast<int>(end); }

// The fake keeps its own clock and moves it forward itself, so link waits finish at once. Tests
// set the public fields before an attempt to choose how Prepare, Connect and RunOperation end, and
// the other fields record what the attempt did.
class FakeSession : public IJobSession {
public:
  // Work mode starts at 1 so a test can tell values read before the operation (1) from those read
  // after it (2).
  FakeSession() {
    data.BuildValueList();
    data.Value(kParamWM)->SetInt(1);
  }

  // EndOf undoes CodeOf: the fake's exit codes are the CommandEnd values cast to int.
  CommandEnd EndOf(int exitCode) const override { return static_cast<CommandEnd>(exitCode); }
  int Prepare(std::string& error) override {
    error = prepareError;
    return CodeOf(prepareError.empty() ? CommandEnd::Done : CommandEnd::NotReady);
  }
  int Connect(std::function<bool()> giveUp) override {
    ++connects;
    // The link comes up after linkAfterMs of the session's time, or never (the tracker offline).
    for (state = CSensor::WaitLink; nowMs < linkAfterMs; nowMs += 1000) {
      if (giveUp()) return CodeOf(CommandEnd::Stopped);
    }
    state = CSensor::Ready;
    return CodeOf(CommandEnd::Done);
  }
  int RunOperation() override {
    data.Value(kParamWM)->SetInt(2);  // the change, whether or not the sensor takes it
    return CodeOf(operationEnd);
  }
  // Always reports the single setting "LK" as differing, and leaves the second string as it was.
  bool SettingsDiffer(std::string& differing, std::string&) override {
    differing = "LK";
    return true;
  }
  void Disconnect() override { state = CSensor::Idle; }
  int64_t NowMs() const override { return nowMs; }
  int32_t SensorState() const override { return state; }
  const SensorData& Data() const override { return data; }
  std::string StatusText() const override { return ""; }
  std::string ServerRefusal() const override { return ""; }
  std::string ServerError() const override { return ""; }
  std::string LinkReason() const override { return ""; }
  std::optional<tank::FuelTotals> FuelTotals() const override { return std::nullopt; }

  std::string prepareError;
  int64_t linkAfterMs = 0;
  CommandEnd operationEnd = CommandEnd::Done;
  int connects = 0;
  int64_t nowMs = 0;
  int32_t state = CSensor::Idle;
  SensorData data;
};

// Returns "(none)" when no value has the name, so a missing value fails the check with a readable
// text instead of matching an empty string.
std::string ValueOf(const JobResult& r, const std::string& name) {
  for (const auto& [key, value] : r.values) {
    if (key == name) return value;
  }
  return "(none)";
}

// Every attempt gets a 180 s timeout. The giveUp callback returns the fixed stop flag, so with
// stop set to true the attempt gives up at its first check.
JobAttempt Attempt(FakeSession& session, JobCommand command = {}, bool stop = false) {
  command.timeoutSeconds = 180;
  return RunJobAttempt(session, command, [stop] { return stop; });
}

TEST(FleetJobAttempt, ADoneOperationReportsTheValuesAfterIt) {
  FakeSession session;
  JobAttempt a = Attempt(session);
  EXPECT_EQ(a.result.status, JobStatus::Done);
  EXPECT_EQ(a.exitCode, CodeOf(CommandEnd::Done));
  EXPECT_EQ(ValueOf(a.result, "work_mode"), "2");
  EXPECT_EQ(session.state, CSensor::Idle) << "the link was not ended";
}

// A change the sensor refused must not show in the summary as the sensor's value.
TEST(FleetJobAttempt, ARefusedOperationKeepsTheValuesReadBeforeIt) {
  FakeSession session;
  session.operationEnd = CommandEnd::Refused;
  JobAttempt a = Attempt(session);
  EXPECT_EQ(a.result.status, JobStatus::Refused);
  EXPECT_EQ(a.exitCode, CodeOf(CommandEnd::Refused));
  EXPECT_EQ(ValueOf(a.result, "work_mode"), "1");
}

TEST(FleetJobAttempt, ASessionThatCannotStartFailsWithItsReason) {
  FakeSession session;
  session.prepareError = "no such port";
  JobAttempt a = Attempt(session);
  EXPECT_EQ(a.result.status, JobStatus::Failed);
  EXPECT_EQ(a.result.reason, "no such port");
  EXPECT_EQ(a.exitCode, CodeOf(CommandEnd::NotReady));
  // The failed Prepare must keep Connect from ever being called.
  EXPECT_EQ(session.connects, 0);
}

TEST(FleetJobAttempt, ATrackerNotOnlineWithinTheWaitIsAFailedLink) {
  FakeSession session;
  session.linkAfterMs = 3600000;
  JobCommand command;
  command.onlineWaitMs = 5000;
  JobAttempt a = Attempt(session, command);
  EXPECT_EQ(a.result.status, JobStatus::LinkFailed);
  EXPECT_NE(a.result.reason.find("not online within 5 s"), std::string::npos) << a.result.reason;
  // The fake clock moves in whole seconds, so nowMs at 5000 shows the wait ended at the first
  // check at or past onlineWaitMs, not one step later.
  EXPECT_EQ(session.nowMs, 5000) << "the wait did not end when it was over";
}

TEST(FleetJobAttempt, AStopEndsTheWaitAndTheJobIsNotRun) {
  FakeSession session;
  session.linkAfterMs = 3600000;
  JobCommand command;
  command.onlineWaitMs = 60000;
  JobAttempt a = Attempt(session, command, true);
  EXPECT_EQ(a.result.status, JobStatus::NotRun);
  // With a stop requested, Connect's first giveUp check fires before any time passes. So nowMs
  // stays 0 and the status is NotRun rather than LinkFailed.
  EXPECT_EQ(session.nowMs, 0);
}

TEST(FleetJobAttempt, AProfileCheckReportsWhetherTheSettingsDiffer) {
  FakeSession session;
  session.operationEnd = CommandEnd::Refused;  // as check-profile ends when settings differ
  JobCommand command;
  command.comparesProfile = true;
  JobAttempt a = Attempt(session, command);
  EXPECT_EQ(ValueOf(a.result, "differs"), "yes");
  EXPECT_EQ(a.result.status, JobStatus::Failed);
  EXPECT_EQ(a.result.reason, "settings differ: LK") << "a difference found is the job's finding";
}

}  // namespace
}  // namespace zentrel::fleet
