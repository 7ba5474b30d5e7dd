/*
 * Runs one fleet job against a sensor session and turns what happened into a status. RunJobAttempt
 * drives the session in a fixed order: prepare, connect with a stop predicate, collect key values,
 * run the operation, collect again, compare settings if asked, gather the facts, disconnect, and
 * then judge. The values and facts are read through IJobSession before Disconnect, so they
 * describe the session as the attempt left it. WriteOutcome stores a result as JSON in the outcome
 * file.
 */
#include "fleet/fleet_job.h"

#include <initializer_list>
#include <string_view>

#include "foundation/file.h"
#include "foundation/text_codec.h"
#include "sensor_control/sensor.h"
#include "sensor_control/sensor_texts.h"
#include "sensor_data/catalogue.h"
#include "tank/number_text.h"

namespace zentrel::fleet {
namespace {

// The parameter indices to read and the result columns they fill, in that order.
constexpr struct {
  uint32_t index;
  const char* column;
} kKeyValues[] = {{141, "type"}, {140, "firmware"}, {139, "serial"}, {kParamWM, "work_mode"}};

const char* const kValidityNames[] = {"not read", "not valid", "refused", "partly valid", "valid"};

bool StartsWithAny(std::string_view text, std::initializer_list<std::string_view> prefixes) {
  for (std::string_view p : prefixes) {
    if (text.substr(0, p.size()) == p) return true;
  }
  return false;
}

void CollectValues(const IJobSession& session, const JobCommand& command, JobResult& result) {
  const SensorData& d = session.Data();
  // Cleared first because an attempt can call this twice, and the second call replaces the first
  // call's values.
  result.values.clear();
  for (const auto& kv : kKeyValues) {
    const CZentrelValue* v = d.Value(kv.index);
    // A parameter that is absent or not valid yields no column.
    if (!v || !v->valid) continue;
    std::string text;
    v->ToText(text);
    // Values arrive as Windows-1251 text and are stored as UTF-8.
    result.values.emplace_back(kv.column, Cp1251ToUtf8(text));
  }
  // Log columns appear only when the job asked for the log and a validity other than kLogNone was
  // recorded.
  if (command.log && d.logValidity != kLogNone) {
    result.values.emplace_back("blocks", std::to_string(d.log.blocks));
    // A validity above kLogValid is shown as "not valid", so the index never runs past the five
    // names.
    result.values.emplace_back("validity", kValidityNames[d.logValidity <= kLogValid ? d.logValidity : 1]);
    result.values.emplace_back("entries", std::to_string(d.log.entries.size()));
  }
  if (const auto fuel = session.FuelTotals()) {
    result.values.emplace_back("refuels", std::to_string(fuel->refuels));
    result.values.emplace_back("drains", std::to_string(fuel->drains));
    result.values.emplace_back("consumed", tank::NumberText(fuel->consumed, 1));
  }
}

// What the verdict is made of, as the session stands after the attempt.
AttemptFacts FactsOf(const IJobSession& session, const JobCommand& command, int exitCode) {
  AttemptFacts facts;
  facts.end = session.EndOf(exitCode);
  facts.exitCode = exitCode;
  facts.sensorNotFound = session.SensorState() == CSensor::SensorNotFound;
  facts.serverRefusal = session.ServerRefusal();
  facts.serverError = session.ServerError();
  facts.linkReason = session.LinkReason();
  using namespace sensor_texts;
  facts.trackerUnsuitable = StartsWithAny(session.StatusText(), {kUnknownTracker, kOldKyrrel4, kOldKyrrel3,
                                                                  kBluetoothOff, kUnknownSensor});
  // -1 when the job did not ask for the log.
  facts.logValidity = command.log ? session.Data().logValidity : -1;
  facts.sensorRefused = session.Data().refusalFlag > 0;
  facts.onlineWaitSeconds = static_cast<double>(command.onlineWaitMs) / 1000;
  facts.timeoutSeconds = command.timeoutSeconds;
  return facts;
}

}  // namespace

JobAttempt RunJobAttempt(IJobSession& session, const JobCommand& command, const std::function<bool()>& stopRequested) {
  JobAttempt attempt;
  std::string error;
  // Prepare's code becomes the exit code; a failed preparation ends the attempt as Failed with its
  // error, without connecting or judging.
  if (attempt.exitCode = session.Prepare(error); session.EndOf(attempt.exitCode) != CommandEnd::Done) {
    attempt.result.status = JobStatus::Failed;
    attempt.result.reason = error;
    return attempt;
  }
  // The online wait is measured from the end of preparation.
  const int64_t onlineBy = session.NowMs() + command.onlineWaitMs;
  bool reachedReady = false;
  // The wait counts as over only when the deadline has passed while the sensor is still waiting
  // for a link; in any other state it keeps running.
  auto onlineWaitOver = [&] { return session.SensorState() == CSensor::WaitLink && session.NowMs() >= onlineBy; };
  int code = session.Connect([&] {
    reachedReady = reachedReady || session.SensorState() == CSensor::Ready;
    // Connect stops early on a stop request, an expired online wait, a server refusal or a missing
    // sensor; each call also records whether Ready was ever seen.
    return stopRequested() || onlineWaitOver() || !session.ServerRefusal().empty() ||
           session.SensorState() == CSensor::SensorNotFound;
  });
  // done reads code on each call, so once RunOperation replaces code it reports the operation's
  // end.
  const auto done = [&] { return session.EndOf(code) == CommandEnd::Done; };
  reachedReady = reachedReady || done();
  JobResult& result = attempt.result;
  // Collected before the operation, so the values are kept even if the operation fails.
  if (done()) CollectValues(session, command, result);
  if (done()) code = session.RunOperation();
  // Collected again to pick up what the operation read; when the log was asked for, this runs even
  // after a failure, so partial log figures are kept.
  if (done() || command.log) CollectValues(session, command, result);
  std::string differing, wrongType;
  if (command.comparesProfile && session.SensorState() == CSensor::Ready &&
      session.SettingsDiffer(differing, wrongType) && wrongType.empty()) {
    // Added only when the comparison could be made against a sensor of the right type.
    result.values.emplace_back("differs", differing.empty() ? "no" : "yes");
  }
  AttemptFacts facts = FactsOf(session, command, code);
  // Read after the run, so a stop requested at any point counts as an interruption.
  facts.interrupted = stopRequested();
  facts.reachedReady = reachedReady;
  facts.onlineWaitOver = onlineWaitOver();
  facts.differing = differing;
  facts.wrongType = wrongType;
  // Disconnect comes after every fact has been read from the session and before the judgement.
  session.Disconnect();
  const Verdict verdict = JudgeAttempt(facts);
  result.status = verdict.status;
  result.reason = verdict.reason;
  // The exit code reported is the last step's: the one from Connect, or from RunOperation when it
  // ran.
  attempt.exitCode = code;
  return attempt;
}

bool WriteOutcome(const JobResult& result) { return WriteFileAtomically(kOutcomeFile, ResultJson(result), 0600); }

}  // namespace zentrel::fleet
