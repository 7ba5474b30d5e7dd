// How an attempt's end becomes a status: only a failed link is worth another try.
#include <gtest/gtest.h>

#include "fleet/fleet_verdict.h"
#include "sensor_data/sensor_log.h"
#include "tests/support/russian_locale.h"

namespace zentrel::fleet {
namespace {

TEST(FleetVerdict, EachEndHasItsStatus) {
  struct Case {
    const char* name;
    AttemptFacts facts;
    JobStatus status;
    const char* reasonPart;
  };
  auto facts = [](auto&& change) {
    AttemptFacts f;
    f.onlineWaitSeconds = 60;
    f.timeoutSeconds = 180;
    change(f);
    return f;
  };
  const Case cases[] = {
      {"done", facts([](AttemptFacts& f) { f.end = CommandEnd::Done; }), JobStatus::Done, ""},
      {"wrong tracker password", facts([](AttemptFacts& f) { f.end = CommandEnd::Stopped, f.serverRefusal = "LOGIN"; }),
       JobStatus::Refused, "refused the login"},
      {"tracker busy", facts([](AttemptFacts& f) { f.end = CommandEnd::Stopped, f.serverRefusal = "BUSY"; }),
       JobStatus::LinkFailed, "busy"},
      {"offline", facts([](AttemptFacts& f) { f.end = CommandEnd::Stopped, f.onlineWaitOver = true; }),
       JobStatus::LinkFailed, "not online within 60 s"},
      {"server down", facts([](AttemptFacts& f) {
         f.end = CommandEnd::Stopped, f.onlineWaitOver = true, f.serverError = "подключение: Connection refused";
       }),
       JobStatus::LinkFailed, "(подключение: Connection refused)"},
      {"not found", facts([](AttemptFacts& f) { f.end = CommandEnd::Stopped, f.sensorNotFound = true; }),
       JobStatus::NotFound, "not found"},
      {"sensor refused", facts([](AttemptFacts& f) { f.end = CommandEnd::Refused; }), JobStatus::Refused,
       "refused the command"},
      {"log wrong password", facts([](AttemptFacts& f) { f.end = CommandEnd::Refused, f.logValidity = kLogRefused; }),
       JobStatus::Refused, "wrong sensor password"},
      {"log partly", facts([](AttemptFacts& f) { f.end = CommandEnd::Refused, f.logValidity = kLogPartly; }),
       JobStatus::Failed, "partly valid"},
      {"link lost", facts([](AttemptFacts& f) { f.end = CommandEnd::LinkEnded, f.linkReason = "Нет ответа трекера."; }),
       JobStatus::LinkFailed, "Нет ответа"},
      {"old tracker", facts([](AttemptFacts& f) {
         f.end = CommandEnd::LinkEnded, f.trackerUnsuitable = true, f.linkReason = "old";
       }),
       JobStatus::Failed, "old"},
      {"slow operation", facts([](AttemptFacts& f) { f.end = CommandEnd::TimedOut, f.reachedReady = true; }),
       JobStatus::TimedOut, "within 180 s"},
      {"never connected", facts([](AttemptFacts& f) { f.end = CommandEnd::TimedOut; }), JobStatus::LinkFailed,
       "not reached"},
      {"interrupted", facts([](AttemptFacts& f) { f.end = CommandEnd::Stopped, f.interrupted = true, f.serverRefusal = "LOGIN"; }),
       JobStatus::NotRun, "stopped"},
      // A tilt profile on a fuel sensor: not "settings differ: LK, HK".
      {"profile of another type", facts([](AttemptFacts& f) {
         f.end = CommandEnd::Refused, f.differing = "LK, HK", f.wrongType = "the profile is for EU sensors";
       }),
       JobStatus::Failed, "wrong sensor type: the profile is for EU sensors"},
      {"partly written, link", facts([](AttemptFacts& f) { f.end = CommandEnd::PartlyWritten, f.linkReason = "gone"; }),
       JobStatus::LinkFailed, "partly written"},
      {"not ready", facts([](AttemptFacts& f) { f.end = CommandEnd::NotReady; }), JobStatus::Failed, "not ready"},
      {"another end", facts([](AttemptFacts& f) { f.end = CommandEnd::Other, f.exitCode = 70; }), JobStatus::Failed,
       "exit code 70"},
      {"partly written, refused", facts([](AttemptFacts& f) { f.end = CommandEnd::PartlyWritten, f.sensorRefused = true; }),
       JobStatus::Refused, "partly written"},
  };
  for (const Case& c : cases) {
    Verdict v = JudgeAttempt(c.facts);
    EXPECT_EQ(v.status, c.status) << c.name;
    EXPECT_NE(v.reason.find(c.reasonPart), std::string::npos) << c.name << ": " << v.reason;
  }
}

// The reasons go into summary.csv and summary.json: seconds with a point under any locale.
TEST(FleetVerdict, SecondsInTheReasonHaveAPoint) {
  ZENTREL_UNDER_RUSSIAN_LOCALE(russian);
  AttemptFacts f;
  f.end = CommandEnd::TimedOut;
  f.reachedReady = true;
  f.timeoutSeconds = 90.5;
  EXPECT_NE(JudgeAttempt(f).reason.find("within 90.5 s"), std::string::npos) << JudgeAttempt(f).reason;
}

}  // namespace
}  // namespace zentrel::fleet
