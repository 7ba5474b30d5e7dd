/*
 * Joins the windows' ISensorBackend to the CSensor state machine. The static_asserts tie the
 * windows' state and notice numbers to CSensor's. CSensorBackend passes requests and queries to
 * the sensor it holds, and hooks settings reads so that their snapshots reach a history store it
 * makes at first use. The base SettingsSnapshot builds a snapshot from the interface alone,
 * ControlState counts a poll in flight as Ready, and MakeSensorBackend prepares a CSensor before
 * wrapping it.
 */
#include "ui/behaviour/sensor_backend.h"

#include "foundation/ref_count.h"
#include "sensor_control/kept_logs.h"
#include "sensor_control/sensor.h"
#include "sensor_control/settings.h"
#include "sensor_history/history_hook.h"
#include "sensor_history/history_store.h"

namespace zentrel {

// The windows' copies of the state numbers and notice bits must be the state machine's own.
static_assert(+kStateIdle == +CSensor::Idle);
// Unary plus turns each constant into a plain integer, so constants of different enum types
// compare as numbers. A renumbering on either side then stops the build.
static_assert(+kStateWaitLink == +CSensor::WaitLink);
static_assert(+kStateIdentifyTracker == +CSensor::IdentifyTracker);
static_assert(+kStateSetupTracker == +CSensor::SetupTracker);
static_assert(+kStateScanSensor == +CSensor::ScanSensor);
static_assert(+kStateSensorNotFound == +CSensor::SensorNotFound);
static_assert(+kStatePrepareBluetooth == +CSensor::PrepareBluetooth);
static_assert(+kStateConnectBle == +CSensor::ConnectBle);
static_assert(+kStateDiscoverServices == +CSensor::DiscoverServices);
static_assert(+kStateEnableNotifications == +CSensor::EnableNotifications);
static_assert(+kStateReadSettings == +CSensor::ReadSettings);
static_assert(+kStateReady == +CSensor::Ready);
static_assert(+kStateSendSensorCommand == +CSensor::SendSensorCommand);
static_assert(+kStateReadSensorLog == +CSensor::ReadSensorLog);
static_assert(+kStateFinished == +CSensor::Finished);
static_assert(+kNoticeStatus == +CSensor::kUpdateStatus);
static_assert(+kNoticeCommand == +CSensor::kUpdateCommand);
static_assert(+kNoticeAnswer == +CSensor::kUpdateAnswer);
static_assert(+kNoticeValues == +CSensor::kUpdateValues);
static_assert(+kNoticePassword == +CSensor::kUpdatePassword);
static_assert(+kNoticeResult == +CSensor::kUpdateResult);
static_assert(+kNoticeLog == +CSensor::kUpdateLog);

namespace {

// The windows' view of the real state machine: every call goes straight through.
class CSensorBackend final : public ISensorBackend {
public:
  // The settings-read hook is installed once, when the backend is made.
  explicit CSensorBackend(TRef<CSensor> sensor) : sensor_(std::move(sensor)) { RecordHistory(); }
  ~CSensorBackend() override {
    // The read observer's lambda captures this, so it is cleared before anything else; a later
    // settings read then cannot reach this object or its store.
    sensor_->SetSettingsReadObserver(nullptr);  // the store goes with this backend
    sensor_->Shutdown();
  }

  int Initialise() override { return sensor_->Initialise(); }
  void SetOwner(EventHandle window, uint32_t message) override { sensor_->SetOwner(window, message); }
  void Shutdown() override { sensor_->Shutdown(); }
  void SetTarget(const std::string& target) override { sensor_->SetTarget(target); }
  int Start() override { return sensor_->Start(); }
  int Stop() override { return sensor_->Stop(); }
  int RetryScan() override { return sensor_->RetryScan(); }
  int SendUserCommand(std::string_view text) override { return sensor_->SendUserCommand(text); }
  int SendParameterCommand(int kind, bool keep) override { return sensor_->SendParameterCommand(kind, keep); }
  int StartPolling() override { return sensor_->StartPolling(); }
  int StopPolling() override { return sensor_->StopPolling(); }
  int StartLogRead(uint32_t blocks) override { return sensor_->StartLogRead(blocks); }
  int SaveLogEntries(const std::string& path) override { return sensor_->SaveLogEntries(path); }
  int SaveRawLog(const std::string& path) override { return sensor_->SaveRawLog(path); }
  // The interface's TrackerLog is the state machine's CompleteRawLog.
  const std::string& TrackerLog() const override { return sensor_->CompleteRawLog(); }
  WaitFacts Wait() const override { return sensor_->Wait(); }
  std::string TakeLogInterruption() override { return sensor_->TakeLogInterruption(); }
  uint32_t LastConnectError() const override { return sensor_->LastConnectError(); }
  std::string LastServerError() const override { return sensor_->LastServerError(); }
  bool TakeSettingsSaveFailure() override { return sensor_->TakeSettingsSaveFailure(); }
  std::string LastServerRefusal() const override { return sensor_->LastServerRefusal(); }
  std::string TakeLoginRefusal() override { return sensor_->TakeLoginRefusal(); }
  // No store means no failure to report: none was made yet, or the history limit was 0.
  std::optional<std::string> TakeHistoryFailure() override {
    return history_ ? history_->TakeFailure() : std::nullopt;
  }
  // Overrides the base version to take the snapshot from the state machine's full data record
  // rather than rebuilding it.
  history::Snapshot SettingsSnapshot(std::string_view sensorId, int32_t sensorType, int64_t unixTime) override {
    return history::TakeSnapshot(sensor_->Data(), sensorId, sensorType, unixTime);
  }
  // Without a store there are no writes to wait for.
  void FinishHistoryWrites() override {
    if (history_) history_->WaitIdle();
  }
  int32_t State() const override { return sensor_->State(); }
  const std::string& StatusText() const override { return sensor_->StatusText(); }
  const std::string& CommandText() const override { return sensor_->CommandText(); }
  const std::string& AnswerText() const override { return sensor_->AnswerText(); }
  int32_t ResultKind() const override { return sensor_->ResultKind(); }
  int32_t ResultCode() const override { return sensor_->ResultCode(); }
  void ClearResultCode() override { sensor_->ClearResultCode(); }
  int32_t PollPeriod() const override { return sensor_->PollPeriod(); }
  bool PollChanged() const override { return sensor_->PollChanged(); }
  bool PollInFlight() const override { return sensor_->PollInFlight(); }
  // This is a reference to the state machine's live data, so pages that write through it change
  // what the next command sends.
  SensorParameters& Params() override { return sensor_->Data(); }
  int32_t TrackerKind() const override { return sensor_->Data().trackerKind; }
  uint32_t SoftwareVersion() const override { return sensor_->Data().softwareVersion; }
  int32_t StationId() const override { return sensor_->Data().stationId; }

private:
  // Every settings read's snapshot goes to the history; the store is made at the first read, when
  // the data folder is settled.
  void RecordHistory() {
    // Called at each settings read. While no store exists, the limit setting is read again each
    // time; a limit of 0 returns null, which leaves that read unrecorded.
    history::RecordSettingsReads(*sensor_, [this]() -> history::HistoryStore* {
      if (!history_) {
        const size_t limit = history::HistoryLimitSetting();
        if (limit == 0) return nullptr;
        // Made at most once. Later reads get the same store, which lives as long as this backend.
        history_ = std::make_unique<history::HistoryStore>(history::HistoryFolder(), limit);
      }
      return history_.get();
    });
  }

  TRef<CSensor> sensor_;
  std::unique_ptr<history::HistoryStore> history_;
};

}  // namespace

history::Snapshot ISensorBackend::SettingsSnapshot(std::string_view sensorId, int32_t sensorType, int64_t unixTime) {
  // A backend without the state machine's record: the values and what it knows of the tracker.
  SensorData data;
  // Only the SensorParameters part of data is assigned. The three tracker facts that the interface
  // can give are then copied in, and the rest of SensorData stays as constructed.
  static_cast<SensorParameters&>(data) = Params();
  data.softwareVersion = SoftwareVersion();
  data.trackerKind = TrackerKind();
  data.stationId = StationId();
  return history::TakeSnapshot(data, sensorId, sensorType, unixTime);
}

int32_t ControlState(const ISensorBackend& sensor) {
  // Whatever State reports, a poll in flight makes the controls see kStateReady.
  return sensor.PollInFlight() ? static_cast<int32_t>(kStateReady) : sensor.State();
}

std::unique_ptr<ISensorBackend> MakeSensorBackend(TRef<CSensor> sensor) {
  // An empty TRef gets a fresh state machine, so the backend always wraps a sensor.
  if (!sensor) sensor = TRef<CSensor>(new CSensor);
  // In the window every complete log is kept on disk at once: nothing else saves it unasked.
  sensor->SetKeptLogFolder(KeptLogsFolder());
  return std::make_unique<CSensorBackend>(std::move(sensor));
}

// Passes an empty TRef, so a new CSensor is made.
std::unique_ptr<ISensorBackend> MakeSensorBackend() { return MakeSensorBackend(TRef<CSensor>()); }

}  // namespace zentrel
