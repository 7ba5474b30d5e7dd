#pragma once
// How one attempt of a fleet job ended, from what the job saw: the status for the summary, the
// reason in words, and whether a later attempt could do better (only a failed link can).
#include <string>

#include "fleet/fleet_result.h"

namespace zentrel::fleet {

// How the single command ended, in the job's terms; the command's front end tells which of its
// exit codes is which.
enum class CommandEnd {
  Done,
  Refused,        // the sensor refused
  LinkEnded,
  TimedOut,
  Stopped,        // the job's give-up test ended a wait
  PartlyWritten,  // a restore ended with some settings written and others not
  NotReady,       // the sensor was not ready for the command (a usage error)
  Other,
};

struct AttemptFacts {
  CommandEnd end = CommandEnd::Done;
  int exitCode = 0;            // as the single command would have ended, for a reason in words
  bool interrupted = false;    // Ctrl+C, SIGTERM or SIGHUP
  bool reachedReady = false;   // the sensor was connected at some point
  bool sensorNotFound = false;
  bool onlineWaitOver = false;  // the link was not up within the wait for the tracker
  bool trackerUnsuitable = false;  // an unknown tracker, old tracker software, Bluetooth off
  std::string serverRefusal;   // "LOGIN", "BUSY", …
  int logValidity = -1;        // the log's validity after a log download, else -1
  bool sensorRefused = false;  // the sensor's last answer was a refusal
  std::string differing;       // check-profile, apply-profile: the settings that (still) differ
  std::string wrongType;       // check-profile, apply-profile: why the file is not for this sensor's type
  std::string linkReason;      // the state machine's end reason (UTF-8)
  std::string serverError;     // why the server was not reached, if it was not
  double onlineWaitSeconds = 0;
  double timeoutSeconds = 0;
};

struct Verdict {
  JobStatus status = JobStatus::Failed;
  std::string reason;
};

Verdict JudgeAttempt(const AttemptFacts& facts);

}  // namespace zentrel::fleet
