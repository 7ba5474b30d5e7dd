#pragma once
// Test doubles for the GUI: a scripted sensor backend whose state and results the test sets, and
// prompts that answer questions from a queue and record every message.
#include <QApplication>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sensor_control/settings.h"
#include "ui/pradex_dlg.h"
#include "ui/behaviour/sensor_backend.h"
#include "ui/user_prompts.h"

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
    return 1;
  }
  int StartPolling() override { calls.push_back("StartPolling"); return 1; }
  int StartLogRead(uint32_t blocks) override {
    calls.push_back("LogRead:" + std::to_string(blocks));
    return 1;
  }
  int SaveLogEntries(const std::string& path) override { calls.push_back("SaveEntries:" + path); return 1; }
  int SaveRawLog(const std::string& path) override { calls.push_back("SaveRaw:" + path); return 1; }
  const std::string& TrackerLog() const override { return trackerLog; }
  uint32_t LastConnectError() const override { return connectError; }
  std::string LastServerError() const override { return serverError; }
  bool TakeSettingsSaveFailure() override { return std::exchange(settingsSaveFailed, false); }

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
  int32_t pollPeriod = 0;
  bool pollChanged = false;
  int32_t trackerKind = 0;
  uint32_t softwareVersion = 0;
  int32_t stationId = 0;
  SensorParameters params;
  std::string trackerLog;
  uint32_t connectError = 0;
  std::string serverError;
  bool settingsSaveFailed = false;
  std::vector<std::string> calls;
  std::string target;
  EventHandle ownerWindow = 0;
  uint32_t ownerMessage = 0;
  int initialised = 0;
  int shutdowns = 0;
};

class FakePrompts : public IUserPrompts {
public:
  FakePrompts() { SetUserPrompts(this); }
  ~FakePrompts() override { SetUserPrompts(nullptr); }

  bool Ask(QWidget*, const QString& text) override {
    asked << text;
    if (answers.empty()) return false;
    bool a = answers.front();
    answers.pop_front();
    return a;
  }
  void Inform(QWidget*, const QString& text) override { informed << text; }
  // Recorded like Inform; the offered action runs when takeOffer says so.
  void InformWithAction(QWidget*, const QString& text, const QString& actionText, std::function<void()> action) override {
    informed << text;
    offers << actionText;
    if (takeOffer && action) action();
  }
  QString AskSaveFileName(QWidget*, const QString& folder, const QString& proposed) override {
    saveFolders << folder;
    proposedNames << proposed;
    return saveAnswer;
  }
  QString AskSaveFileNameOfKind(QWidget* parent, const QString& folder, const QString& proposed,
                                const QString& filter) override {
    saveFilters << filter;
    return AskSaveFileName(parent, folder, proposed);
  }
  QString AskOpenFileName(QWidget*, const QString& folder, const QString& filter) override {
    openFolders << folder;
    openFilters << filter;
    return openAnswer;
  }
  int RunDialog(QDialog& dialog) override {
    dialogsRun << dialog.windowTitle();
    if (onDialog) return onDialog(dialog);
    return QDialog::Rejected;
  }

  std::deque<bool> answers;
  QStringList asked, informed, offers, saveFolders, saveFilters, proposedNames, dialogsRun, openFolders, openFilters;
  QString saveAnswer, openAnswer;
  bool takeOffer = false;
  std::function<int(QDialog&)> onDialog;
};

// A created main window over a fake sensor, with the settings it starts from.
struct MainWindowFixture {
  explicit MainWindowFixture(std::string port = {}, int mode = kModeServer, std::string sensorId = "E123456") {
    Settings& s = AppSettings();
    s.ResetToDefaults();
    s.mode = static_cast<uint8_t>(mode);
    s.sensorId = sensorId;
    s.sensorType = SensorTypeFromId(sensorId);
    s.trackerId = 12345;
    s.trackerPassword = "1234";
    portNow = std::move(port);
    auto fake = std::make_unique<FakeSensor>();
    sensor = fake.get();
    dlg = std::make_unique<CPradexDlg>(std::move(fake), [this] { return portNow; });
    dlg->Create();
  }
  ~MainWindowFixture() { dlg.reset(); }

  template <class T>
  T* Item(int id) const { return dlg->ItemAs<T>(id); }

  std::string portNow;
  FakeSensor* sensor = nullptr;
  std::unique_ptr<CPradexDlg> dlg;
};

}  // namespace zentrel::test
