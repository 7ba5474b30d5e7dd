#pragma once
// ISensorBackend: what the windows need of the sensor state machine — its state and texts, the
// sensor data they show, and the requests they make. The main dialog owns one (normally the
// state machine itself, see MakeSensorBackend) and hands a pointer to its pages and small
// dialogs; GUI tests put a scripted one in its place to reach every state directly.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/message_loop.h"
#include "sensor_control/wait_progress.h"
#include "sensor_data/sensor_parameters.h"
#include "ui/behaviour/window_state.h"

namespace zentrel::history {
struct Snapshot;
}

namespace zentrel {

class ISensorBackend {
public:
  virtual ~ISensorBackend() = default;

  // Lifecycle.
  virtual int Initialise() = 0;
  virtual void SetOwner(EventHandle window, uint32_t message) = 0;
  virtual void Shutdown() = 0;
  virtual void SetTarget(const std::string& target) = 0;

  // Requests (each acts only in the states the state machine allows).
  virtual int Start() = 0;
  virtual int Stop() = 0;
  virtual int RetryScan() = 0;
  virtual int SendUserCommand(std::string_view text) = 0;
  virtual int SendParameterCommand(int kind, bool keepPolling) = 0;
  virtual int StartPolling() = 0;
  virtual int StopPolling() = 0;
  virtual int StartLogRead(uint32_t blocks) = 0;
  virtual int SaveLogEntries(const std::string& path) = 0;
  virtual int SaveRawLog(const std::string& path) = 0;
  // The last complete log as the tracker sent it (empty before a download).
  virtual const std::string& TrackerLog() const = 0;
  // How far the search or the log download has come.
  virtual WaitFacts Wait() const = 0;
  // Why the last log download was broken off (Windows-1251), once; "" when it was not.
  virtual std::string TakeLogInterruption() = 0;
  // Why the tracker's serial port could not be opened at the last attempt (an errno value), 0
  // when it opened or no attempt was made.
  virtual uint32_t LastConnectError() const = 0;
  // Why the configuration server was not reached at the last attempt, in words; empty when it
  // was or on the serial path.
  virtual std::string LastServerError() const = 0;
  // The word the server refused the last login with ("LOGIN", "BUSY"); empty when it did not.
  virtual std::string LastServerRefusal() const { return {}; }
  // Once after the server refused the tracker's ID or password (attempts then stop): why, UTF-8.
  virtual std::string TakeLoginRefusal() { return {}; }
  // True once after Start, RetryScan or StartLogRead could not write the settings file.
  virtual bool TakeSettingsSaveFailure() = 0;
  // Once after the settings history could not store a snapshot: the path and why (UTF-8).
  virtual std::optional<std::string> TakeHistoryFailure() { return std::nullopt; }
  // Waits until the snapshots already taken are stored, so a listing of the history has them.
  virtual void FinishHistoryWrites() {}
  // The sensor's settings now as a history snapshot; the ID and type as the settings name them.
  virtual history::Snapshot SettingsSnapshot(std::string_view sensorId, int32_t sensorType, int64_t unixTime);

  // State and texts (Windows-1251).
  virtual int32_t State() const = 0;
  virtual const std::string& StatusText() const = 0;
  virtual const std::string& CommandText() const = 0;
  virtual const std::string& AnswerText() const = 0;
  virtual int32_t ResultKind() const = 0;
  virtual int32_t ResultCode() const = 0;
  virtual void ClearResultCode() = 0;
  virtual int32_t PollPeriod() const = 0;
  virtual bool PollChanged() const = 0;
  // A poll's read is under way; a command asked for now runs after it (it is queued, not refused).
  virtual bool PollInFlight() const { return false; }

  // Sensor data.
  virtual SensorParameters& Params() = 0;
  virtual int32_t TrackerKind() const = 0;
  virtual uint32_t SoftwareVersion() const = 0;
  virtual int32_t StationId() const = 0;
};

}  // namespace zentrel

namespace zentrel {

// The state as the user's controls see it: a poll in flight counts as Ready, as a command asked
// for then waits for the poll's answer and runs after it. So no control greys for a poll.
int32_t ControlState(const ISensorBackend& sensor);

class CSensor;
template <class T>
class TRef;

// The backend over a state machine (a new one when null).
std::unique_ptr<ISensorBackend> MakeSensorBackend(TRef<CSensor> sensor);
std::unique_ptr<ISensorBackend> MakeSensorBackend();

}  // namespace zentrel
