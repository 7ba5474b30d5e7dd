#include "ui/sensor_backend.h"

#include "foundation/ref_count.h"
#include "sensor_control/sensor.h"

namespace zentrel {

namespace {

// The windows' view of the real state machine: every call goes straight through.
class CSensorBackend final : public ISensorBackend {
public:
  explicit CSensorBackend(TRef<CSensor> sensor) : sensor_(std::move(sensor)) {}
  ~CSensorBackend() override { sensor_->Shutdown(); }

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
  int StartLogRead(uint32_t blocks) override { return sensor_->StartLogRead(blocks); }
  int SaveLogEntries(const std::string& path) override { return sensor_->SaveLogEntries(path); }
  int SaveRawLog(const std::string& path) override { return sensor_->SaveRawLog(path); }
  const std::string& TrackerLog() const override { return sensor_->Data().trackerLog; }
  uint32_t LastConnectError() const override { return sensor_->LastConnectError(); }
  int32_t State() const override { return sensor_->State(); }
  const std::string& StatusText() const override { return sensor_->StatusText(); }
  const std::string& CommandText() const override { return sensor_->CommandText(); }
  const std::string& AnswerText() const override { return sensor_->AnswerText(); }
  int32_t ResultKind() const override { return sensor_->ResultKind(); }
  int32_t ResultCode() const override { return sensor_->ResultCode(); }
  void ClearResultCode() override { sensor_->ClearResultCode(); }
  int32_t PollPeriod() const override { return sensor_->PollPeriod(); }
  bool PollChanged() const override { return sensor_->PollChanged(); }
  SensorParameters& Params() override { return sensor_->Data(); }
  int32_t TrackerKind() const override { return sensor_->Data().trackerKind; }
  uint32_t SoftwareVersion() const override { return sensor_->Data().softwareVersion; }
  int32_t StationId() const override { return sensor_->Data().stationId; }

private:
  TRef<CSensor> sensor_;
};

}  // namespace

std::unique_ptr<ISensorBackend> MakeSensorBackend(TRef<CSensor> sensor) {
  if (!sensor) sensor = TRef<CSensor>(new CSensor);
  return std::make_unique<CSensorBackend>(std::move(sensor));
}

std::unique_ptr<ISensorBackend> MakeSensorBackend() { return MakeSensorBackend(TRef<CSensor>()); }

}  // namespace zentrel
