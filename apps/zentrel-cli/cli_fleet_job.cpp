// "fleet-job": one job of a fleet run in its own process (see fleet/fleet_job.h): the single
// command's session, filled in for the fleet's job.
#include <atomic>
#include <cstdio>
#include <iostream>

#include "apps/zentrel-cli/cli_commands.h"
#include "apps/zentrel-cli/cli_fleet.h"
#include "apps/zentrel-cli/cli_history.h"
#include "apps/zentrel-cli/cli_session.h"
#include "fleet/fleet_job.h"
#include "fleet/fleet_process.h"
#include "foundation/number_text.h"
#include "sensor_control/settings.h"

namespace zentrel::cli {
namespace {

// Set only by OnStopSignal and read by the stop callback that RunFleetJob hands to
// fleet::RunJobAttempt; nothing here sets it back to false.
std::atomic<bool> g_stop{false};

// C linkage lets it be passed to fleet::OnStopRequest as a plain signal handler; it does nothing
// but set the flag.
extern "C" void OnStopSignal(int) { g_stop = true; }

// Adapts one CliSession and its options to the interface fleet::RunJobAttempt drives. It keeps
// only references, so the options and the session must outlive it; in RunFleetJob all three live
// in the same stack frame.
class JobSession : public fleet::IJobSession {
public:
  JobSession(const Options& options, CliSession& session) : o_(options), session_(session) {}

  fleet::CommandEnd EndOf(int exitCode) const override { return CommandEndOf(exitCode); }
  int Prepare(std::string& error) override { return session_.Prepare(error); }
  int Connect(std::function<bool()> giveUp) override {
    // The give-up callback is stored in the session before Connect, so the connection wait can
    // consult it.
    session_.SetGiveUp(std::move(giveUp));
    return session_.Connect();
  }
  int RunOperation() override { return RunOnSession(o_, session_); }
  bool SettingsDiffer(std::string& differing, std::string& wrongType) override {
    return SettingsDifferNow(o_, session_, differing, wrongType);
  }
  void Disconnect() override {
    session_.Disconnect();
    session_.SetGiveUp(nullptr);  // it refers to the job's own state, which ends before the session
  }
  int64_t NowMs() const override { return TMessageLoop::Current().NowMs(); }
  int32_t SensorState() const override { return session_.Sensor().State(); }
  const SensorData& Data() const override { return session_.Sensor().Data(); }
  std::string StatusText() const override { return session_.Sensor().StatusText(); }
  std::string ServerRefusal() const override { return session_.Sensor().LastServerRefusal(); }
  std::string ServerError() const override { return session_.Sensor().LastServerError(); }
  std::string LinkReason() const override { return session_.Reason(); }
  std::optional<tank::FuelTotals> FuelTotals() const override { return session_.FuelTotals(); }

private:
  const Options& o_;
  CliSession& session_;
};

// A failed write is only reported on stderr; the caller's exit code stays as it was.
void LeaveOutcome(const fleet::JobResult& result) {
  if (!fleet::WriteOutcome(result)) std::fprintf(stderr, "zentrel-cli: cannot write %s\n", fleet::kOutcomeFile);
}

// Every early refusal leaves a Failed outcome with its reason and exits with kExitUsage, which
// CommandEndOf turns into NotReady.
int Refuse(const std::string& reason) {
  fleet::JobResult result;
  result.status = fleet::JobStatus::Failed;
  result.reason = reason;
  LeaveOutcome(result);
  return kExitUsage;
}

}  // namespace

// Any exit code not listed here counts as Other.
fleet::CommandEnd CommandEndOf(int exitCode) {
  switch (exitCode) {
    case kExitDone: return fleet::CommandEnd::Done;
    case kExitRefused: return fleet::CommandEnd::Refused;
    case kExitLinkEnded: return fleet::CommandEnd::LinkEnded;
    case kExitTimeout: return fleet::CommandEnd::TimedOut;
    case kExitStopped: return fleet::CommandEnd::Stopped;
    case kExitPartlyWritten: return fleet::CommandEnd::PartlyWritten;
    case kExitUsage: return fleet::CommandEnd::NotReady;
    default: return fleet::CommandEnd::Other;
  }
}

// args[1] is the online wait in milliseconds, and args[2] onward are the single command's own
// arguments. The two passwords come on stdin, one line each, tracker first.
int RunFleetJob(const std::vector<std::string>& args) {
  if (args.size() < 3) return Refuse("fleet-job needs its arguments");
  int64_t onlineWaitMs = 0;
  if (!ParseInteger(args[1], onlineWaitMs) || onlineWaitMs < 0) return Refuse("fleet-job needs its arguments");
  ParseResult parsed = ParseArguments(std::vector<std::string>(args.begin() + 2, args.end()));
  Options& o = parsed.options;
  std::string trackerPassword, sensorPassword;
  std::getline(std::cin, trackerPassword);
  std::getline(std::cin, sensorPassword);
  if (!parsed.error.empty() || trackerPassword.empty()) {
    return Refuse(parsed.error.empty() ? "no tracker password given" : parsed.error);
  }
  o.trackerPassword = trackerPassword;
  // An empty sensor line keeps any sensor password the arguments already gave.
  if (!sensorPassword.empty()) o.sensorPassword = sensorPassword;
  o.json = true;
  // The job's folder is its data folder only for the communication log; settings stay as they are.
  SetAppSettingsSaving(false);
  fleet::OnStopRequest(OnStopSignal);

  CliSession session(o);
  JobSession job(o, session);
  fleet::JobCommand command;
  // The attempt is told two things about the command: whether it is log, and whether it compares a
  // profile (diff or restore).
  command.log = o.command == Command::Log;
  command.comparesProfile = o.command == Command::Diff || o.command == Command::Restore;
  command.onlineWaitMs = onlineWaitMs;
  command.timeoutSeconds = o.timeoutSeconds;
  // The outcome file is written whatever the attempt ended with, and its exit code is returned
  // unchanged.
  const fleet::JobAttempt attempt = fleet::RunJobAttempt(job, command, [] { return g_stop.load(); });
  LeaveOutcome(attempt.result);
  return attempt.exitCode;
}

}  // namespace zentrel::cli
