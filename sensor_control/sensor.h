#pragma once
// CSensor: the state machine that drives one tracker and, through it, one sensor — link set-up,
// tracker identification and set-up, scan, BLE connect, service discovery, notifications,
// settings read, then Ready with user commands, polling and the log download. Everything runs on
// the message loop's thread; progress goes to the owner window as posted "Updt notify" notices.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "connections/config_server_connection.h"
#include "connections/connection_base.h"
#include "foundation/logger.h"
#include "foundation/ref_count.h"
#include "sensor_control/brd_command_processor.h"
#include "sensor_control/wait_progress.h"

namespace zentrel {

class CSensor : public CBrdCommandProcessor {
public:
  enum StateId : int32_t {
    Idle = 0,
    WaitLink = 1,
    IdentifyTracker = 2,
    SetupTracker = 3,
    ScanSensor = 4,
    SensorNotFound = 5,
    PrepareBluetooth = 6,
    ConnectBle = 7,
    DiscoverServices = 8,
    EnableNotifications = 9,
    ReadSettings = 10,
    Ready = 11,
    SendSensorCommand = 12,
    ReadSensorLog = 13,
    Finished = 14,
  };
  // wParam bits of the owner notices.
  enum UpdateBits : uint32_t {
    kUpdateStatus = 0x01,
    kUpdateCommand = 0x02,
    kUpdateAnswer = 0x04,
    kUpdateValues = 0x08,
    kUpdatePassword = 0x10,
    kUpdateResult = 0x20,
    kUpdateLog = 0x40,
  };
  static constexpr int32_t kUserCommandKind = 13;
  // The longest a sensor search runs before "Датчик не найден".
  static constexpr int64_t kScanTotalMs = 60000;

  // Makes the connection that Connect opens. The default builds a serial connection on the
  // target or a configuration-server connection from the settings; tests and demo mode plug in
  // the simulator here.
  using ConnectionFactory = std::function<TRef<CConnectionBase>(const std::string& target, CLogger* relayLog)>;

  CSensor();
  ~CSensor() override;

  int Initialise();
  int Start();
  int Stop();
  int RetryScan();
  int SendUserCommand(std::string_view text);
  int SendParameterCommand(int kind, bool keepPolling);
  int StartPolling();
  // Polling ends; a read already under way still gets its answer. 0 when it was not on.
  int StopPolling();
  int StartLogRead(uint32_t parameter);
  // Write the downloaded log: the parsed entries, or the tracker's bytes as received. 1, or -1
  // when the file cannot be written.
  // A download under way leaves the last complete log in place until it is complete itself.
  int SaveLogEntries(const std::string& path) const;
  int SaveRawLog(const std::string& path) const;
  // The raw block of the last complete log (the one Data().log holds); "" before the first.
  const std::string& CompleteRawLog() const { return completeRaw_; }
  // Where each complete log is kept as soon as it arrives (see KeepLog); "" keeps none.
  void SetKeptLogFolder(std::string folder) { keptLogFolder_ = std::move(folder); }
  // The measurements file the last complete log was kept in, "" when none was.
  const std::string& KeptLogPath() const { return keptLogPath_; }
  // Why the last download was broken off (Windows-1251, e.g. the link was lost), once; "" when
  // none was. The front end says so; the log before it stays as it was.
  std::string TakeLogInterruption() { return std::exchange(logInterruption_, std::string()); }
  // How far the search or the log download has come (see DescribeWait); kind None otherwise.
  WaitFacts Wait() const;

  // The port path or "host:port" the next Connect uses (set by the dialog before Start).
  void SetTarget(std::string target) { target_ = std::move(target); }
  const std::string& Target() const { return target_; }
  void SetConnectionFactory(ConnectionFactory factory) { factory_ = std::move(factory); }
  // Called with every new state number (diagnostics and tests).
  void SetStateObserver(std::function<void(int32_t)> observer) { stateObserver_ = std::move(observer); }
  // Called after every settings read ("GA", after connecting, after a write, or asked for) whose
  // answer came in whole, once the values are parsed: the settings history takes its snapshot here.
  void SetSettingsReadObserver(std::function<void()> observer) { settingsReadObserver_ = std::move(observer); }
  int Connect();
  // Why the last Connect could not open the tracker's serial port (an errno value, see
  // CSerialConnection::OpenError); 0 when it opened, before the first attempt, and on other paths.
  // The state machine keeps retrying regardless; this lets the front end say why it waits.
  uint32_t LastConnectError() const { return lastConnectError_; }
  // Why the last configuration-server connection that failed did so, in words ("connect:
  // Connection refused", or the server's own ending: "$DISCONNECTED", a login it closed); empty
  // before the first failure of this Start and on the serial path.
  std::string LastServerError() const;
  // How the configuration server refused the last login ("LOGIN", "BUSY"), or "".
  std::string LastServerRefusal() const;
  // Once after the server refused the tracker's ID or password and the attempts stopped: why,
  // in words for a person (UTF-8); "" otherwise.
  std::string TakeLoginRefusal() { return std::exchange(loginRefusal_, std::string()); }
  // True once after Start, RetryScan or StartLogRead could not write the settings file (the link
  // goes on with the settings in memory); the front end says so, then the flag is clear again.
  bool TakeSettingsSaveFailure() { return std::exchange(settingsSaveFailed_, false); }

  int32_t State() const { return state_; }
  int32_t Step() const { return step_; }
  const std::string& StatusText() const { return statusText_; }
  const std::string& CommandText() const { return commandText_; }
  const std::string& AnswerText() const { return answerText_; }
  int32_t CommandKind() const { return commandKind_; }
  int32_t ResultKind() const { return resultKind_; }
  int32_t ResultCode() const { return resultCode_; }
  void ClearResultCode() { resultCode_ = -1; }
  int32_t PollPeriod() const { return pollPeriod_; }
  // A level read ("GD": polling's, the tank window's, or asked for) is under way: it takes a
  // moment and changes nothing. A command asked for now waits for its answer and then runs (see
  // QueuedCommands) instead of being refused, so no click is lost to a poll.
  bool PollInFlight() const { return state_ == SendSensorCommand && commandKind_ == CmdGetData; }
  // Commands asked for during a poll that have not started yet.
  size_t QueuedCommands() const { return queued_.size(); }
  int32_t PollValue() const { return pollValue_; }
  bool PollChanged() const { return pollChanged_; }
  int32_t LastLogCount() const { return lastLogCount_; }

protected:
  void Notify(int32_t event, uint32_t parameter) override;

private:
  // State plumbing.
  void SetState(int32_t next);
  void RepeatStep();
  void Enter(int32_t previous);
  void OnStateEvent(int event, uint32_t parameter);
  void Finish(std::string_view reason);
  void RetryAfterFailure();
  void RetryAfterTimeout();
  void ReconnectSensor();
  void ResetToIdle();
  void ResetPollingAndResult();
  void PostNotice(uint32_t bits);
  void SetStatus(std::string_view text, bool post = true);
  void StartStepTimer(uint32_t ms) { SetTimer(kStepTimer, ms); }
  void StopStepTimer() { KillTimer(kStepTimer); }
  void WriteStateLine(int32_t state);
  bool HandleShared(int event, uint32_t parameter);
  bool HandleTrackerFault(int event);
  bool ConnectionLinkLost() const;
  void SaveSettingsFile();
  void NoteLogInterrupted(int32_t next);
  void KeepCompleteLog();

  // Entry and event operations, one pair per state; an entry called with its own state number
  // only carries out the current step.
  void EnterWaitLink(bool first);
  void OnWaitLink(int event);
  void EnterIdentify(bool first);
  void OnIdentify(int event);
  void EnterSetup(bool first, int32_t previous);
  void OnSetup(int event);
  void EnterScan(bool first);
  void OnScan(int event);
  void EnterNotFound(bool first);
  void OnNotFound(int event);
  void EnterPrepare(bool first);
  void OnPrepare(int event);
  void EnterConnectBle(bool first);
  void OnConnectBle(int event, uint32_t parameter);
  void EnterDiscover(bool first);
  void OnDiscover(int event, uint32_t parameter);
  void EnterEnableNotify(bool first);
  void OnEnableNotify(int event, uint32_t parameter);
  void EnterReadSettings(bool first, int32_t previous);
  void OnReadSettings(int event, uint32_t parameter);
  void EnterReady(bool first);
  void OnReady(int event, uint32_t parameter);
  void EnterSendCommand(bool first);
  void OnSendCommand(int event, uint32_t parameter);
  void EnterReadLog(bool first);
  void OnReadLog(int event, uint32_t parameter);
  void EnterFinished();

  // First entry of the states that talk to the sensor: step 0, status, answer emptied, notice.
  void BeginSensorConversation(std::string_view status);
  // A write report (URC 4 or 12): the sensor has the command; wait for its answer.
  bool HandleWriteReport(uint32_t urc);
  void SensorCommandStep();
  void RepeatWriteWhenAnswered();
  void ResetAnswerEvaluation();
  void CompleteCommandAnswer(int event);
  void FinishCommand();
  void ReportPasswordResult(uint32_t& bits);
  void ReportSettingsRead() {
    if (settingsReadObserver_) settingsReadObserver_();
  }
  void UpdatePollValue();
  // Starts the command now in Ready, or queues it behind the poll in flight. 1 when either.
  int StartCommand(std::string text, int32_t kind, bool keepPolling);
  void QueueBehindPoll(std::function<void()> start);
  bool RunQueuedCommand();
  void DropQueuedCommands();
  bool ReplyComplete() const;
  bool IsGatc() const { return data_.dialect == kDialectGatc; }
  int32_t SensorType() const;

  int32_t state_ = Idle;
  uint32_t retryCount_ = 0;
  uint32_t timeoutLimit_ = 3;
  uint32_t identifyAttempts_ = 0;
  int32_t step_ = 0;
  int32_t lastLogCount_ = -1;
  int64_t timeMark_ = kNoDeadline;
  std::string statusText_;
  std::string commandText_;
  std::string answerText_;
  int32_t commandKind_ = kUserCommandKind;
  int32_t resultKind_ = kUserCommandKind;
  int32_t resultCode_ = -1;
  int32_t pollPeriod_ = 0;
  int32_t pollValue_ = -1;
  bool pollChanged_ = false;
  bool settingsSaveFailed_ = false;
  std::string completeRaw_;
  std::string keptLogFolder_;
  std::string keptLogPath_;
  std::string logInterruption_;
  std::deque<std::function<void()>> queued_;  // see PollInFlight
  int64_t waitStartMs_ = 0;  // when the log download's current part began

  std::string target_;
  uint32_t lastConnectError_ = 0;
  TRef<CConfigServerConnection> lastServer_;  // closed or not, kept only to ask why it failed
  std::string loginRefusal_;
  std::string previousServerError_;           // why the attempt before lastServer_ failed
  ConnectionFactory factory_;
  std::function<void(int32_t)> stateObserver_;
  std::function<void()> settingsReadObserver_;
};

}  // namespace zentrel
