#pragma once
// FakeSensor: a state machine stand-in for window tests. Every request is recorded, every state,
// text and value is set by the test, so each state of the windows is reached directly.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sensor_data/sensor_parameters.h"
#include "ui/behaviour/sensor_backend.h"

namespace zentrel::test {

class FakeSensor : public ISensorBackend {
public:
  FakeSensor() { params.BuildValueList(); }

  int Initialise() override { ++initialised; return 1; }
  void SetOwner(EventHandle window, uint32_t message) override { ownerWindow = window, ownerMessage = message; }
  void Shutdown() override { ++shutdowns; }
  void SetTarget(const std::string& t) override { target = t; }
  int Start() override { calls.push_back("Start"); return 1; }
  int Stop() override { calls.push_back("Stop"); return 1; }
  int RetryScan() override { calls.push_back("RetryScan"); return 1; }
  int SendUserCommand(std::string_view text) override {
    calls.push_back("User:" + std::string(text));
    return 1;
  }
  int SendParameterCommand(int kind, bool keep) override {
    calls.push_back("Param:" + std::to_string(kind) + (keep ? ":keep" : ""));
    return sendResult;
  }
  int StartPolling() override { calls.push_back("StartPolling"); return 1; }
  int StopPolling() override { calls.push_back("StopPolling"); return 1; }
  int StartLogRead(uint32_t blocks) override {
    calls.push_back("LogRead:" + std::to_string(blocks));
    return 1;
  }
  int SaveLogEntries(const std::string& path) override { calls.push_back("SaveEntries:" + path); return 1; }
  int SaveRawLog(const std::string& path) override { calls.push_back("SaveRaw:" + path); return 1; }
  const std::string& TrackerLog() const override { return trackerLog; }
  WaitFacts Wait() const override { return wait; }
  std::string TakeLogInterruption() override { return std::exchange(logInterruption, std::string()); }
  uint32_t LastConnectError() const override { return connectError; }
  std::string LastServerError() const override { return serverError; }
  std::string TakeLoginRefusal() override { return std::exchange(loginRefusal, std::string()); }
  bool TakeSettingsSaveFailure() override { return std::exchange(settingsSaveFailed, false); }
  std::optional<std::string> TakeHistoryFailure() override { return std::exchange(historyFailure, std::nullopt); }

  int32_t State() const override { return state; }
  const std::string& StatusText() const override { return status; }
  const std::string& CommandText() const override { return command; }
  const std::string& AnswerText() const override { return answer; }
  int32_t ResultKind() const override { return resultKind; }
  int32_t ResultCode() const override { return resultCode; }
  void ClearResultCode() override { resultCode = -1; }
  int32_t PollPeriod() const override { return pollPeriod; }
  bool PollChanged() const override { return pollChanged; }
  SensorParameters& Params() override { return params; }
  int32_t TrackerKind() const override { return trackerKind; }
  uint32_t SoftwareVersion() const override { return softwareVersion; }
  int32_t StationId() const override { return stationId; }

  // Sets a value as the sensor would report it.
  void SetValue(uint32_t index, const std::string& text, uint32_t type = 1) {
    params.BuildValueList();
    params.Value(index)->SetFromText(text, type);
  }
  std::string LastCall() const { return calls.empty() ? std::string() : calls.back(); }

  int32_t state = kStateIdle;
  std::string status, command, answer;
  int32_t resultKind = 13;
  int32_t resultCode = -1;
  int sendResult = 1;  // what SendParameterCommand gives
  int32_t pollPeriod = 0;
  bool pollChanged = false;
  int32_t trackerKind = 0;
  uint32_t softwareVersion = 0;
  int32_t stationId = 0;
  SensorParameters params;
  std::string trackerLog;
  std::string logInterruption;
  WaitFacts wait;  // Windows-1251, as the state machine gives it
  uint32_t connectError = 0;
  std::string serverError;
  std::string loginRefusal;
  bool settingsSaveFailed = false;
  std::optional<std::string> historyFailure;
  std::vector<std::string> calls;
  std::string target;
  EventHandle ownerWindow = 0;
  uint32_t ownerMessage = 0;
  int initialised = 0;
  int shutdowns = 0;
};

}  // namespace zentrel::test
