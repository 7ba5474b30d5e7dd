/*
 * Maps what one attempt of a fleet job saw to a status and a reason in words. Checks run in a
 * fixed order: an interruption first, then the configuration server's answer, then the sensor's
 * presence and type. Only after those comes how the command ended, so an earlier fact hides any
 * later one.
 */
#include "fleet/fleet_verdict.h"

#include "foundation/number_text.h"
#include "sensor_data/sensor_log.h"

namespace zentrel::fleet {
namespace {

std::string Seconds(double s) { return ShortestText(s) + " s"; }

std::string WithServerError(std::string text, const std::string& serverError) {
  if (!serverError.empty()) text += " (" + serverError + ")";
  return text;
}

Verdict Refusal(const AttemptFacts& f) {
  // Settings that differ from a profile are a finding, not a refusal, unless the sensor refused.
  if (!f.differing.empty() && !f.sensorRefused) return {JobStatus::Failed, "settings differ: " + f.differing};
  switch (f.logValidity) {
    case kLogRefused: return {JobStatus::Refused, "the sensor refused the log: wrong sensor password"};
    case kLogPartly: return {JobStatus::Failed, "the log is only partly valid"};
    case kLogNone:
    case kLogUnusable: return {JobStatus::Failed, "the log is not valid"};
    // A valid log under a refused command means only writing its files failed.
    case kLogValid: return {JobStatus::Failed, "a file of the log could not be written"};
    // Any other validity, including -1 when the job was no log download, means the command itself
    // was refused.
    default: return {JobStatus::Refused, "the sensor refused the command"};
  }
}

}  // namespace

Verdict JudgeAttempt(const AttemptFacts& f) {
  if (f.interrupted) return {JobStatus::NotRun, "stopped (Ctrl+C, SIGTERM or a closed terminal) before it ended"};
  // A refused login is Refused, not LinkFailed, so it is never retried; any other refusal word
  // counts as a busy tracker and may be retried.
  if (f.serverRefusal == "LOGIN") {
    return {JobStatus::Refused, "the configuration server refused the login: wrong tracker ID or password"};
  }
  if (!f.serverRefusal.empty()) {
    return {JobStatus::LinkFailed, "the configuration server refused the login (" + f.serverRefusal +
                                       "): the tracker is busy in another session"};
  }
  if (f.sensorNotFound) return {JobStatus::NotFound, "the sensor was not found near the tracker"};
  // Not a drift of its settings: the profile cannot apply to this sensor at all.
  if (!f.wrongType.empty()) return {JobStatus::Failed, "wrong sensor type: " + f.wrongType};
  switch (f.end) {
    case CommandEnd::Done: return {JobStatus::Done, ""};
    case CommandEnd::Refused: return Refusal(f);
    case CommandEnd::LinkEnded:
      if (f.trackerUnsuitable) return {JobStatus::Failed, f.linkReason};
      return {JobStatus::LinkFailed, f.linkReason.empty() ? "the link ended" : f.linkReason};
    case CommandEnd::TimedOut:
      // Having been connected tells a slow command, which is final, from a tracker never reached,
      // which is retried.
      if (f.reachedReady) return {JobStatus::TimedOut, "not finished within " + Seconds(f.timeoutSeconds)};
      return {JobStatus::LinkFailed,
              WithServerError("the tracker was not reached within " + Seconds(f.timeoutSeconds), f.serverError)};
    case CommandEnd::Stopped:
      // The give-up test ended the wait for the tracker to come online, which counts as a link
      // failure and may be retried.
      if (f.onlineWaitOver) {
        return {JobStatus::LinkFailed, WithServerError("the tracker was not online within " +
                                                           Seconds(f.onlineWaitSeconds), f.serverError)};
      }
      return {JobStatus::Failed, "stopped"};
    case CommandEnd::NotReady: return {JobStatus::Failed, "the sensor was not ready for the command"};
    case CommandEnd::PartlyWritten:
      // A sensor refusal part way is final; writes cut by the link are retried.
      if (f.sensorRefused) return {JobStatus::Refused, "partly written: the sensor refused a write part way"};
      return {JobStatus::LinkFailed, "partly written: the link ended part way through the writes" +
                                         (f.linkReason.empty() ? std::string() : " (" + f.linkReason + ")")};
    case CommandEnd::Other: break;
  }
  // Other ends and any value outside the listed ones land here, e.g. exit code 3 gives "ended with
  // exit code 3".
  return {JobStatus::Failed, "ended with exit code " + std::to_string(f.exitCode)};
}

}  // namespace zentrel::fleet
