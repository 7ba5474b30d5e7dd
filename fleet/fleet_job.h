#pragma once
// One job of a fleet run, in its own process: "zentrel-cli fleet-job WAIT_MS ARGS…", started by
// the run with the job's folder as working directory. ARGS are the single command's own (the
// connection, the identity, --data-dir the job's folder, the operation); the passwords come on
// stdin, one a line (tracker, then sensor; the sensor's may be empty), so no other user can see
// them in the process list. The operation's output goes to stdout as JSON; what became of the
// attempt goes to the folder's ".outcome.json" for the run to read.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "fleet/fleet_result.h"
#include "fleet/fleet_verdict.h"
#include "sensor_control/sensor_data_record.h"
#include "tank/fuel_report_csv.h"

namespace zentrel::fleet {

constexpr char kFleetJobCommand[] = "fleet-job";
constexpr char kOutcomeFile[] = ".outcome.json";

// What a job needs of the single command's session; the command's front end fills it in. The
// exit codes are the command's own; EndOf tells what each means.
class IJobSession {
public:
  virtual ~IJobSession() = default;

  virtual CommandEnd EndOf(int exitCode) const = 0;
  // Applies the options and starts the link; why in error when it cannot.
  virtual int Prepare(std::string& error) = 0;
  // Walks to Ready; a wait ends (as Stopped) once giveUp holds.
  virtual int Connect(std::function<bool()> giveUp) = 0;
  virtual int RunOperation() = 0;
  // check-profile, apply-profile: the settings that differ from the file now, or why the file is
  // not for this sensor's type; false when that cannot be told.
  virtual bool SettingsDiffer(std::string& differing, std::string& wrongType) = 0;
  virtual void Disconnect() = 0;

  virtual int64_t NowMs() const = 0;  // of the session's own clock
  virtual int32_t SensorState() const = 0;  // a CSensor::StateId
  virtual const SensorData& Data() const = 0;
  virtual std::string StatusText() const = 0;  // the state machine's, as it shows it
  virtual std::string ServerRefusal() const = 0;
  virtual std::string ServerError() const = 0;
  virtual std::string LinkReason() const = 0;  // UTF-8
  // The totals of the fuel report a log download wrote, when it wrote one.
  virtual std::optional<tank::FuelTotals> FuelTotals() const = 0;
};

struct JobCommand {
  bool log = false;             // a log download: its blocks, validity and entries are reported
  bool comparesProfile = false;  // check-profile, apply-profile: "differs" is reported
  int64_t onlineWaitMs = 0;     // a tracker not online by then counts as a failed link
  double timeoutSeconds = 0;
};

struct JobAttempt {
  JobResult result;  // status, reason and the key values
  int exitCode = 0;  // as the single command would have ended
};

// One attempt: connect, the values before the operation (a refused change must not show as the
// sensor's value), the operation, the values after it, the verdict. Stops when stopRequested holds.
JobAttempt RunJobAttempt(IJobSession& session, const JobCommand& command, const std::function<bool()>& stopRequested);

// What the attempt became, into the current folder's kOutcomeFile; false when it cannot be written.
bool WriteOutcome(const JobResult& result);

}  // namespace zentrel::fleet
