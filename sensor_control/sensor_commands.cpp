// The sensor's own conversation: the settings read, Ready with polling and keep-alive, and the
// sending of sensor commands with the judging of their answers.
#include "sensor_control/password_mask.h"
#include "sensor_control/sensor.h"
#include "sensor_control/sensor_texts.h"
#include "sensor_control/settings.h"

namespace zentrel {

using namespace sensor_texts;

namespace {
constexpr int64_t kShort = CBrdCommandProcessor::kShortTimeoutMs;
constexpr uint32_t kAnswerWaitMs = 30000;
constexpr uint32_t kQuietMs = 10000;
constexpr uint32_t kPollValueIndex = 1;  // "UL"

bool IsSensorDataUrc(uint32_t urc) {
  return urc == CBrdCommandProcessor::UrcGatcNotification || urc == CBrdCommandProcessor::UrcGatcText ||
         urc == CBrdCommandProcessor::UrcCNotification || urc == CBrdCommandProcessor::UrcCText;
}
bool IsWriteDoneUrc(uint32_t urc) {
  return urc == CBrdCommandProcessor::UrcGatcWriteChar || urc == CBrdCommandProcessor::UrcCWriteChar;
}
// Kinds whose accepted change is followed by reading the settings back.
bool ReadsBack(int32_t kind) {
  return kind == CmdSetMode || kind == CmdSetCalibration || kind == CmdSetEmpty || kind == CmdSetFull ||
         kind == CmdSetTimes;
}
bool IsPasswordKind(int32_t kind) { return kind == CmdCheckPassword || kind == CmdChangePassword; }

std::string WithCarriageReturn(std::string text) {
  if (text.empty() || text.back() != '\r') text.push_back('\r');
  return text;
}
}  // namespace

// --- operations for the dialog ---

int CSensor::SendUserCommand(std::string_view text) {
  if (state_ != Ready && !PollInFlight()) return 1;
  if (text.empty()) return 0;
  return StartCommand(WithCarriageReturn(std::string(text)), kUserCommandKind, false);
}

int CSensor::SendParameterCommand(int kind, bool keepPolling) {
  if (state_ != Ready && !PollInFlight()) return 0;
  // Built now, from the values as they are when asked for: a queued write carries what the user
  // confirmed, whatever the poll's answer brings meanwhile.
  data_.password = static_cast<uint32_t>(AppSettings().sensorPassword);
  std::string text;
  if (kind < 0 || data_.BuildCommand(static_cast<uint32_t>(kind), text) == 0) return 0;
  return StartCommand(WithCarriageReturn(std::move(text)), kind, keepPolling);
}

int CSensor::StartCommand(std::string text, int32_t kind, bool keepPolling) {
  if (state_ != Ready) {
    QueueBehindPoll([this, text = std::move(text), kind, keepPolling]() mutable {
      StartCommand(std::move(text), kind, keepPolling);
    });
    return 1;
  }
  commandText_ = std::move(text);
  commandKind_ = kind;
  resultKind_ = kUserCommandKind;
  resultCode_ = -1;
  if (!keepPolling) {
    pollPeriod_ = 0;
    pollValue_ = -1;
    pollChanged_ = false;
  }
  SetState(SendSensorCommand);
  return 1;
}

void CSensor::QueueBehindPoll(std::function<void()> start) {
  queued_.push_back(std::move(start));
  SetStatus(kCommandQueued);
}

bool CSensor::RunQueuedCommand() {
  if (queued_.empty() || state_ != Ready) return false;
  std::function<void()> start = std::move(queued_.front());
  queued_.pop_front();
  start();
  return true;
}

void CSensor::DropQueuedCommands() {
  // The new state's status tells of the lost link; the commands go with it unsent.
  queued_.clear();
}

int CSensor::StartPolling() {
  if (state_ != ReadSettings && state_ != Ready) return 0;
  if (pollPeriod_ != 0 || SensorType() != kSensorFuel) return 0;
  pollPeriod_ = 5;
  if (state_ == Ready) StartStepTimer(1000);
  return 1;
}

int CSensor::StopPolling() {
  if (pollPeriod_ == 0) return 0;
  pollPeriod_ = 0;
  pollValue_ = -1;
  pollChanged_ = false;
  // Ready's pending wait now ends in the keep-alive query instead of a read.
  return 1;
}

// --- the sensor-command step, shared by states 10, 12 and 13 ---

void CSensor::ResetAnswerEvaluation() {
  data_.replyEnded = false;
  data_.answerCode = kAnswerCodeCount;
  data_.refusalFlag = -1;
}

void CSensor::SensorCommandStep() {
  data_.bleStatus = kBleStatusNone;
  data_.sensorReply.clear();
  ResetAnswerEvaluation();
  WriteCharacteristic(commandText_);
  FlushOutput();
  if (ExchangeLog()) ExchangeLog()->WriteTraffic(false, MaskSensorPasswords(commandText_));
}

void CSensor::RepeatWriteWhenAnswered() {
  // While the write is still pending its completion is late, not lost: writing again now would
  // put a second write behind it, and from then on every "$OK" would complete the write before
  // the one just sent, so the machine would stay one answer behind and write for ever. The
  // write's own deadline ends the wait and counts as a time-out.
  if (pending_.empty()) RepeatStep();
}

bool CSensor::ReplyComplete() const {
  return !data_.sensorReply.empty() && data_.sensorReply.back() == '\r';
}

void CSensor::UpdatePollValue() {
  if (commandKind_ != CmdGetData || pollPeriod_ == 0) return;
  int32_t value = data_.IntValue(kPollValueIndex);
  pollChanged_ = value != pollValue_;
  pollValue_ = value;
}

// --- state 10: read the sensor's settings ---

void CSensor::BeginSensorConversation(std::string_view status) {
  StopStepTimer();
  step_ = 0;
  statusText_ = status;
  answerText_.clear();
  PostNotice(kUpdateStatus | kUpdateCommand | kUpdateAnswer);
}

bool CSensor::HandleWriteReport(uint32_t urc) {
  if (!IsWriteDoneUrc(urc)) return false;
  SetStatus(kWaitingAnswer);
  StartStepTimer(kAnswerWaitMs);
  return true;
}

void CSensor::EnterReadSettings(bool first, int32_t previous) {
  if (first) {
    commandText_ = "GA\r";
    commandKind_ = previous < ReadSettings ? kUserCommandKind : static_cast<int32_t>(CmdGetAll);
    BeginSensorConversation(kReadingSettings);
  }
  if (step_ == 0) SensorCommandStep();
}

void CSensor::OnReadSettings(int event, uint32_t parameter) {
  if (HandleShared(event, parameter)) return;
  switch (event) {
    case AllAnswered:
      if (step_ == 0) {
        step_ = 1;
        StartStepTimer(kAnswerWaitMs);
      }
      break;
    case UrcParsed:
    case UrcBad:
      if (!HandleWriteReport(parameter) && IsSensorDataUrc(parameter)) {
        StartStepTimer(kQuietMs);
        if (ReplyComplete()) {
          answerText_ = data_.sensorReply;
          if (ExchangeLog()) ExchangeLog()->WriteTraffic(true, answerText_);
          data_.ParseAnswer(data_.sensorReply, commandKind_ != kUserCommandKind, SensorType());
          ReportSettingsRead();
          statusText_ = kAnswerReceived;
          PostNotice(kUpdateStatus | kUpdateAnswer | kUpdateValues);
          SetState(Ready);
        }
      }
      break;
    case StepTimer:
      if (step_ == 0) {
        RepeatWriteWhenAnswered();
      } else {
        SetStatus(kNoAnswer);
        SetState(Ready);
      }
      break;
    default:
      break;
  }
}

// --- state 11: ready for the user ---

void CSensor::EnterReady(bool first) {
  if (first) {
    AppendSentence(statusText_, kWaitingUser);
    PostNotice(kUpdateStatus);
  }
  // A command queued behind the poll just answered goes out at once.
  if (!queued_.empty()) StartStepTimer(1);
  else StartStepTimer(pollPeriod_ ? static_cast<uint32_t>(pollPeriod_) * 1000 : kQuietMs);
}

void CSensor::OnReady(int event, uint32_t parameter) {
  switch (event) {
    case AllAnswered:
      if (data_.bluetoothOn && data_.bluetoothState >= 3) RepeatStep();
      else SetState(ScanSensor);  // the sensor is gone: scan again
      break;
    case StepTimer:
      if (RunQueuedCommand()) break;
      if (pollPeriod_ == 0) {
        SendCommand(CmdBtQuery, kShort);
        FlushOutput();
      } else {
        SendParameterCommand(CmdGetData, true);
      }
      break;
    default:
      HandleShared(event, parameter);
      break;
  }
}

// --- state 12: send a sensor command and judge the answer ---

void CSensor::EnterSendCommand(bool first) {
  if (first) BeginSensorConversation(kSendingCommand);
  if (step_ == 0) SensorCommandStep();
}

void CSensor::OnSendCommand(int event, uint32_t parameter) {
  if (HandleShared(event, parameter)) return;
  switch (event) {
    case AllAnswered:
      if (step_ == 0) {
        step_ = 1;
        data_.sensorReply.clear();
        ResetAnswerEvaluation();
        StartStepTimer(kAnswerWaitMs);
      }
      break;
    case BadLine:
      if (step_ == 1) data_.replyEnded = true;
      break;
    case UrcParsed:
    case UrcBad:
      if (!HandleWriteReport(parameter) && IsSensorDataUrc(parameter)) {
        StartStepTimer(kQuietMs);
        if (event == UrcBad) data_.replyEnded = true;
        CompleteCommandAnswer(event);
      }
      break;
    case StepTimer:
      if (step_ == 0) RepeatWriteWhenAnswered();
      else CompleteCommandAnswer(StepTimer);
      break;
    default:
      break;
  }
}

void CSensor::ReportPasswordResult(uint32_t& bits) {
  resultKind_ = commandKind_;
  resultCode_ = data_.refusalFlag;
  bits |= kUpdateResult;
  if (commandKind_ == CmdChangePassword) bits |= kUpdatePassword;
}

void CSensor::FinishCommand() { SetState(ReadsBack(commandKind_) ? ReadSettings : Ready); }

void CSensor::CompleteCommandAnswer(int event) {
  const bool complete = ReplyComplete();
  // A reply that ends with its carriage return is whole, whatever marked it as cut before: its
  // last token is a value like the others.
  if (complete) data_.replyEnded = false;
  if (step_ == 1) {
    if (data_.sensorReply.empty()) {
      if (event == StepTimer) {
        SetStatus(kNoAnswer);
        SetState(Ready);
      }
      return;
    }
    if (event == StepTimer) data_.replyEnded = true;
    if (!complete && !data_.replyEnded) return;
    answerText_ = data_.sensorReply;
    if (ExchangeLog()) ExchangeLog()->WriteTraffic(true, answerText_);
    if (commandKind_ == CmdGetTable) data_.ResetTableValues();
    if (commandKind_ == CmdGetLog) {
      data_.sensorReply.clear();
      return;
    }
    data_.ParseAnswer(data_.sensorReply, true, SensorType());
    uint32_t bits = kUpdateStatus | kUpdateAnswer | kUpdateValues;
    if (data_.refusalFlag > 0) {
      statusText_ = kRefused;
      if (commandKind_ >= static_cast<int32_t>(CmdGetTable) && commandKind_ <= static_cast<int32_t>(CmdSetHorizon)) {
        resultKind_ = commandKind_;
        resultCode_ = data_.refusalFlag;
        bits |= kUpdateResult;
      }
      PostNotice(bits);
      SetState(Ready);
      return;
    }
    statusText_ = complete ? kAnswerReceived : kPartialAnswer;
    if (IsPasswordKind(commandKind_)) ReportPasswordResult(bits);
    UpdatePollValue();
    PostNotice(bits);
    if (complete) {
      if (commandKind_ == CmdGetAll) ReportSettingsRead();
      FinishCommand();
    } else {
      // Wait for the rest, but not for ever: when the quiet time ran out already there is no
      // timer left that would end the wait.
      step_ = 2;
      StartStepTimer(kQuietMs);
    }
    return;
  }
  if (step_ == 2 && (complete || event == StepTimer)) {
    // The rest of a partial answer: take the whole reply again so no value of it is lost.
    uint32_t bits = 0;
    if (complete) {
      answerText_ = data_.sensorReply;
      if (ExchangeLog()) ExchangeLog()->WriteTraffic(true, answerText_);
      data_.ParseAnswer(data_.sensorReply, true, SensorType());
      statusText_ = kAnswerReceived;
      bits |= kUpdateStatus | kUpdateAnswer | kUpdateValues;
    }
    if (IsPasswordKind(commandKind_)) ReportPasswordResult(bits);
    UpdatePollValue();
    if (bits) PostNotice(bits);
    if (complete && commandKind_ == CmdGetAll) ReportSettingsRead();
    FinishCommand();
  }
}

}  // namespace zentrel
