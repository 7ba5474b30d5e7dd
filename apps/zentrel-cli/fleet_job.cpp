#include "apps/zentrel-cli/fleet_job.h"

#include <atomic>
#include <cstdio>
#include <iostream>

#include "apps/zentrel-cli/cli_commands.h"
#include "apps/zentrel-cli/cli_history.h"
#include "apps/zentrel-cli/cli_options.h"
#include "apps/zentrel-cli/cli_session.h"
#include "apps/zentrel-cli/fleet_process.h"
#include "apps/zentrel-cli/fleet_result.h"
#include "apps/zentrel-cli/fleet_verdict.h"
#include "foundation/file.h"
#include "foundation/text_codec.h"
#include "sensor_control/sensor_texts.h"
#include "sensor_control/settings.h"
#include "sensor_data/catalogue.h"
#include "tank/number_text.h"

namespace zentrel::cli {
namespace {

std::atomic<bool> g_stop{false};

extern "C" void OnStopSignal(int) { g_stop = true; }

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

void CollectValues(const Options& o, CliSession& session, JobResult& result) {
  CSensor& sensor = session.Sensor();
  const SensorData& d = sensor.Data();
  result.values.clear();
  for (const auto& kv : kKeyValues) {
    const CZentrelValue* v = d.Value(kv.index);
    if (!v || !v->valid) continue;
    std::string text;
    v->ToText(text);
    result.values.emplace_back(kv.column, Cp1251ToUtf8(text));
  }
  if (o.command == Command::Log && d.logValidity != kLogNone) {
    result.values.emplace_back("blocks", std::to_string(d.log.blocks));
    result.values.emplace_back("validity", kValidityNames[d.logValidity <= kLogValid ? d.logValidity : 1]);
    result.values.emplace_back("entries", std::to_string(d.log.entries.size()));
  }
  if (const auto& fuel = session.FuelTotals()) {
    result.values.emplace_back("refuels", std::to_string(fuel->refuels));
    result.values.emplace_back("drains", std::to_string(fuel->drains));
    result.values.emplace_back("consumed", tank::NumberText(fuel->consumed, 1));
  }
}

void WriteOutcome(const JobResult& result) {
  if (!WriteFileAtomically(kOutcomeFile, ResultJson(result), 0600)) {
    std::fprintf(stderr, "zentrel-cli: cannot write %s\n", kOutcomeFile);
  }
}

}  // namespace

int RunFleetJob(const std::vector<std::string>& args) {
  JobResult result;
  if (args.size() < 3) {
    result.status = JobStatus::Failed;
    result.reason = "fleet-job needs its arguments";
    WriteOutcome(result);
    return kExitUsage;
  }
  const int64_t onlineWaitMs = std::stoll(args[1]);
  ParseResult parsed = ParseArguments(std::vector<std::string>(args.begin() + 2, args.end()));
  Options& o = parsed.options;
  std::string trackerPassword, sensorPassword;
  std::getline(std::cin, trackerPassword);
  std::getline(std::cin, sensorPassword);
  if (!parsed.error.empty() || trackerPassword.empty()) {
    result.status = JobStatus::Failed;
    result.reason = parsed.error.empty() ? "no tracker password given" : parsed.error;
    WriteOutcome(result);
    return kExitUsage;
  }
  o.trackerPassword = trackerPassword;
  if (!sensorPassword.empty()) o.sensorPassword = sensorPassword;
  o.json = true;
  // The job's folder is its data folder only for the communication log; settings stay as they are.
  SetAppSettingsSaving(false);
  OnStopRequest(OnStopSignal);

  CliSession session(o);
  std::string error;
  if (int code = session.Prepare(error); code != kExitDone) {
    result.status = JobStatus::Failed;
    result.reason = error;
    WriteOutcome(result);
    return code;
  }
  TMessageLoop& loop = TMessageLoop::Current();
  CSensor& sensor = session.Sensor();
  const int64_t onlineBy = loop.NowMs() + onlineWaitMs;
  bool reachedReady = false;
  auto onlineWaitOver = [&] { return sensor.State() == CSensor::WaitLink && loop.NowMs() >= onlineBy; };
  session.SetGiveUp([&] {
    reachedReady = reachedReady || sensor.State() == CSensor::Ready;
    return g_stop || onlineWaitOver() || !sensor.LastServerRefusal().empty() ||
           sensor.State() == CSensor::SensorNotFound;
  });
  int code = session.Connect();
  reachedReady = reachedReady || code == kExitDone;
  // What the sensor said before the operation; a refused change must not show as its value.
  if (code == kExitDone) CollectValues(o, session, result);
  if (code == kExitDone) code = RunOnSession(o, session);
  if (code == kExitDone || o.command == Command::Log) CollectValues(o, session, result);
  std::string differing, wrongType;
  if ((o.command == Command::Diff || o.command == Command::Restore) && sensor.State() == CSensor::Ready &&
      SettingsDifferNow(o, session, differing, wrongType) && wrongType.empty()) {
    result.values.emplace_back("differs", differing.empty() ? "no" : "yes");
  }

  AttemptFacts facts;
  facts.exitCode = code;
  facts.interrupted = g_stop;
  facts.reachedReady = reachedReady;
  facts.sensorNotFound = sensor.State() == CSensor::SensorNotFound;
  facts.onlineWaitOver = onlineWaitOver();
  facts.serverRefusal = sensor.LastServerRefusal();
  facts.serverError = sensor.LastServerError();
  facts.linkReason = session.Reason();
  using namespace sensor_texts;
  facts.trackerUnsuitable = StartsWithAny(sensor.StatusText(), {kUnknownTracker, kOldKyrrel4, kOldKyrrel3,
                                                                 kBluetoothOff, kUnknownSensor});
  facts.logValidity = o.command == Command::Log ? sensor.Data().logValidity : -1;
  facts.sensorRefused = sensor.Data().refusalFlag > 0;
  facts.differing = differing;
  facts.wrongType = wrongType;
  facts.onlineWaitSeconds = static_cast<double>(onlineWaitMs) / 1000;
  facts.timeoutSeconds = o.timeoutSeconds;
  session.Disconnect();

  const Verdict verdict = JudgeAttempt(facts);
  result.status = verdict.status;
  result.reason = verdict.reason;
  WriteOutcome(result);
  return code;
}

}  // namespace zentrel::cli
