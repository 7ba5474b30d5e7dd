#include "sensor_control/sensor.h"

#include <cstdio>

#include "connections/config_server_connection.h"
#include "connections/link_failure_texts.h"
#include "connections/serial_connection.h"
#include "foundation/text_codec.h"
#include "sensor_control/password_mask.h"
#include "sensor_control/settings.h"
#include "sensor_control/sensor_texts.h"

namespace zentrel {

using namespace sensor_texts;

namespace {
constexpr int64_t kShort = CBrdCommandProcessor::kShortTimeoutMs;
constexpr int64_t kRescanWindowMs = 35000;
constexpr int64_t kBluetoothPrepareMs = 30000;
constexpr uint32_t kLinkRetryMs = 3000;
}  // namespace

CSensor::CSensor() = default;

CSensor::~CSensor() { Shutdown(); }

int CSensor::Initialise() {
  CreateEventWindow();
  data_.ResetLinkFields();
  data_.BuildValueList();
  ResetToIdle();
  return 1;
}

int CSensor::Start() {
  if (state_ != Idle) return 0;
  ResetToIdle();
  lastConnectError_ = 0;
  lastServer_.Reset();
  previousServerError_.clear();
  completeRaw_.clear();  // a new link starts without a log, as the sensor data does
  data_.ResetLinkFields();
  data_.BuildValueList();
  const Settings& settings = AppSettings();
  if (settings.loggingLevel >= 1) {
    TRef<CLogger> log = CLogger::CreateCommLogNow();
    SetLogs(settings.loggingLevel >= 2 ? log : TRef<CLogger>(), log);
  }
  SaveSettingsFile();
  SetState(WaitLink);
  return 1;
}

void CSensor::SaveSettingsFile() {
  if (SaveAppSettings() < 0) settingsSaveFailed_ = true;
}

int CSensor::Stop() {
  if (state_ != Idle) Finish("");
  return 1;
}

int CSensor::RetryScan() {
  if (state_ != SensorNotFound) return 0;
  SaveSettingsFile();
  SetState(ScanSensor);
  return 1;
}

int CSensor::Connect() {
  if (connection_) return 0;
  pending_.clear();
  completed_.clear();
  const Settings& settings = AppSettings();
  CLogger* relayLog = settings.loggingLevel >= 3 ? trafficLog_.Get() : nullptr;
  TRef<CConnectionBase> connection;
  CSerialConnection* serial = nullptr;  // kept alive by `connection`
  if (factory_) {
    connection = factory_(target_, relayLog);
  } else if (settings.mode == kModeSerial) {
    TRef<CSerialConnection> port = MakeRef<CSerialConnection>(target_);
    serial = port.Get();
    connection = port;
  } else {
    auto server = MakeRef<CConfigServerConnection>(target_, static_cast<uint32_t>(settings.trackerId),
                                                   settings.trackerPassword, relayLog);
    server->SetRelayLogFilter(MaskTrackerLines);
    // A new attempt must not hide why the one before it failed until it fails itself.
    if (std::string failed = LastServerError(); !failed.empty()) previousServerError_ = failed;
    lastServer_ = server;
    connection = server;
  }
  if (!connection) return -1;
  const int result = AttachConnection(connection);
  lastConnectError_ = result < 1 && serial ? serial->OpenError() : 0;
  return result;
}

std::string CSensor::LastServerError() const {
  std::string now = lastServer_ ? lastServer_->FailureText() : std::string();
  return now.empty() ? previousServerError_ : now;
}

std::string CSensor::LastServerRefusal() const { return lastServer_ ? lastServer_->Refusal() : std::string(); }

// --- plumbing ---

void CSensor::Notify(int32_t event, uint32_t parameter) { OnStateEvent(event, parameter); }

void CSensor::SetState(int32_t next) {
  if (next == state_) return;
  int32_t previous = state_;
  state_ = next;
  retryCount_ = 0;
  timeoutLimit_ = 3;
  WriteStateLine(next);
  if (previous == ReadSensorLog && next != Ready) NoteLogInterrupted(next);
  // Commands queued behind a poll belong to the link they were asked on.
  if (next < ReadSettings || next > ReadSensorLog) DropQueuedCommands();
  if (stateObserver_) stateObserver_(next);
  Enter(previous);
}

void CSensor::RepeatStep() {
  WriteStateLine(state_);
  Enter(state_);
}

void CSensor::WriteStateLine(int32_t state) {
  if (trafficLog_) trafficLog_->WriteText("St:%d", state);
}

void CSensor::Enter(int32_t previous) {
  const bool first = previous != state_;
  switch (state_) {
    case Idle:
      StopStepTimer();
      ResetToIdle();
      break;
    case WaitLink: EnterWaitLink(first); break;
    case IdentifyTracker: EnterIdentify(first); break;
    case SetupTracker: EnterSetup(first, previous); break;
    case ScanSensor: EnterScan(first); break;
    case SensorNotFound: EnterNotFound(first); break;
    case PrepareBluetooth: EnterPrepare(first); break;
    case ConnectBle: EnterConnectBle(first); break;
    case DiscoverServices: EnterDiscover(first); break;
    case EnableNotifications: EnterEnableNotify(first); break;
    case ReadSettings: EnterReadSettings(first, previous); break;
    case Ready: EnterReady(first); break;
    case SendSensorCommand: EnterSendCommand(first); break;
    case ReadSensorLog: EnterReadLog(first); break;
    case Finished: EnterFinished(); break;
    default: break;
  }
}

void CSensor::OnStateEvent(int event, uint32_t parameter) {
  switch (state_) {
    case WaitLink: OnWaitLink(event); break;
    case IdentifyTracker: OnIdentify(event); break;
    case SetupTracker: OnSetup(event); break;
    case ScanSensor: OnScan(event); break;
    case SensorNotFound: OnNotFound(event); break;
    case PrepareBluetooth: OnPrepare(event); break;
    case ConnectBle: OnConnectBle(event, parameter); break;
    case DiscoverServices: OnDiscover(event, parameter); break;
    case EnableNotifications: OnEnableNotify(event, parameter); break;
    case ReadSettings: OnReadSettings(event, parameter); break;
    case Ready: OnReady(event, parameter); break;
    case SendSensorCommand: OnSendCommand(event, parameter); break;
    case ReadSensorLog: OnReadLog(event, parameter); break;
    default: break;  // Idle and Finished take no events
  }
}

void CSensor::Finish(std::string_view reason) {
  if (state_ == Idle || state_ == Finished) return;
  statusText_ = reason;
  SetState(Finished);
}

void CSensor::RetryAfterFailure() {
  if (++retryCount_ < 5) {
    RepeatStep();
  } else {
    Finish(kTrackerError);
  }
}

void CSensor::RetryAfterTimeout() {
  if (++retryCount_ < timeoutLimit_) {
    RepeatStep();
  } else {
    Finish(kNoTrackerAnswer);
  }
}

void CSensor::ReconnectSensor() { SetState(IsGatc() ? ConnectBle : SetupTracker); }

void CSensor::ResetToIdle() {
  Reset();
  queued_.clear();
  state_ = Idle;
  resultKind_ = kUserCommandKind;
  resultCode_ = -1;
  ResetPollingAndResult();
}

void CSensor::ResetPollingAndResult() {
  pollPeriod_ = 0;
  pollValue_ = -1;
  pollChanged_ = false;
  resultKind_ = kUserCommandKind;
  resultCode_ = -1;
}

void CSensor::PostNotice(uint32_t bits) {
  if (OwnerWindow()) Loop().PostMessage(OwnerWindow(), OwnerMessage(), bits, 0);
}

void CSensor::SetStatus(std::string_view text, bool post) {
  statusText_ = text;
  if (post) PostNotice(kUpdateStatus);
}

int32_t CSensor::SensorType() const { return SensorTypeFromId(AppSettings().sensorId); }

// The states before the sensor's BLE link talk to the tracker only: a lost link waits for it
// again, a refused or unanswered command is repeated up to its limit. True for those events.
bool CSensor::HandleTrackerFault(int event) {
  switch (event) {
    case LinkLost:
      SetState(WaitLink);
      return true;
    case SomeFailed:
      RetryAfterFailure();
      return true;
    case TimedOut:
      RetryAfterTimeout();
      return true;
    default:
      return false;
  }
}

// The states from service discovery on: failures depend on whether the BLE link still holds.
bool CSensor::HandleShared(int event, uint32_t parameter) {
  switch (event) {
    case LinkLost:
      SetState(WaitLink);
      return true;
    case SomeFailed:
      if (data_.connectionState == kBleConnectedTarget) RetryAfterFailure();
      else ReconnectSensor();
      return true;
    case TimedOut:
      if (data_.connectionState == kBleConnectedTarget) RetryAfterTimeout();
      else SetState(SetupTracker);
      return true;
    case UrcParsed:
    case UrcBad:
      if (parameter == UrcGatcConnection || parameter == UrcCConnection) {
        if (data_.connectionState != kBleConnectedTarget && pending_.empty()) ReconnectSensor();
        return true;
      }
      return false;
    default:
      return false;
  }
}

// --- state 1: wait for the link ---

void CSensor::EnterWaitLink(bool first) {
  if (first) {
    step_ = 0;
    ResetPollingAndResult();
    SetStatus(AppSettings().mode == kModeSerial ? kWaitPort : kWaitServer);
  }
  StartStepTimer(100);
}

void CSensor::OnWaitLink(int event) {
  if (event == LinkLost) {
    // A login refused for the tracker's ID or password fails the same way every time: stop and
    // say why, so the user can enter the right one instead of waiting on retries.
    if (lastServer_ && link_text::LoginRefused(lastServer_->FailureText(), lastServer_->Refusal())) {
      loginRefusal_ = link_text::ServerFailureText(target_, static_cast<uint32_t>(AppSettings().trackerId),
                                                   lastServer_->FailureText(), lastServer_->Refusal());
      Finish(Utf8ToCp1251(loginRefusal_));
      return;
    }
    // The attempt ended (refused, closed by the server, failed): the next one in 3 s, as when
    // opening fails at once; the reason stays readable through LastServerError meanwhile.
    step_ = 0;
    SetStatus(AppSettings().mode == kModeSerial ? kWaitPort : kWaitServer);
    StartStepTimer(kLinkRetryMs);
  } else if (event == ConnectionChanged) {
    if (!connection_) return;
    switch (connection_->GetState()) {
      case CConnectionBase::Connecting: SetStatus(kWaitServer); break;
      case CConnectionBase::LoggingIn: SetStatus(kServerConnected); break;
      case CConnectionBase::WaitingTracker: SetStatus(kWaitTracker); break;
      case CConnectionBase::Connected:
        SetStatus(kTrackerConnected);
        SetState(IdentifyTracker);
        break;
      default: break;
    }
  } else if (event == StepTimer) {
    if (step_ == 0) {
      if (Connect() >= 1) {
        step_ = 1;
        StartStepTimer(300000);
      } else {
        StartStepTimer(kLinkRetryMs);
      }
    } else {
      if (connection_ && connection_->GetState() == CConnectionBase::Connected) {
        SetState(IdentifyTracker);
      } else {
        step_ = 0;
        StartStepTimer(100);
      }
    }
  }
}

// --- state 2: identify the tracker ---

void CSensor::EnterIdentify(bool first) {
  if (first) {
    StopStepTimer();
    identifyAttempts_ = 0;
    ResetPollingAndResult();
    SetStatus(kTrackerInit);
  }
  SendCommand(CmdSoftware, kShort);
  FlushOutput();
  ++identifyAttempts_;
}

void CSensor::OnIdentify(int event) {
  switch (event) {
    case LinkLost:
      SetState(WaitLink);
      break;
    case AllAnswered: {
      const int32_t kind = data_.trackerKind;
      if (kind == kTrackerUnknown || data_.dialect == kDialectNone) {
        Finish(kUnknownTracker);
      } else if (IsKyrrel4(kind) && data_.softwareVersion < 80) {
        Finish(kOldKyrrel4);
      } else if (IsKyrrel3(kind) && data_.softwareVersion < 38) {
        Finish(kOldKyrrel3);
      } else {
        RebuildUrcHandlers();
        SetState(SetupTracker);
      }
      break;
    }
    case SomeFailed:
    case TimedOut:
    case StepTimer:
      if (identifyAttempts_ < 3) RepeatStep();
      else Finish(kNoTrackerAnswer);
      break;
    default:
      break;
  }
}

// --- state 3: set the tracker up ---

void CSensor::EnterSetup(bool first, int32_t previous) {
  if (first) {
    StopStepTimer();
    step_ = 0;
    ResetPollingAndResult();
    SetStatus(previous <= SetupTracker ? kTrackerInit : kTrackerInitAfterLoss);
  }
  switch (step_) {
    case 0:
      SendCommand(CmdStationId, kShort);
      SendCommand(CmdServerIds, kShort);
      SendCommand(CmdBtConfig, kShort);
      SendCommand(CmdBtQuery, kShort);
      break;
    case 1:
      SendCommand(CmdBtQuery, kShort);
      break;
    case 2:
      SendCommandText(CmdBtSwitch, "$BT=0\r", kShort);
      break;
    default:
      return;
  }
  FlushOutput();
}

void CSensor::OnSetup(int event) {
  if (HandleTrackerFault(event)) return;
  switch (event) {
    case AllAnswered:
      if (step_ == 0 && !data_.bluetoothConfigured) {
        Finish(kBluetoothOff);
      } else if (step_ == 0 || step_ == 1) {
        if (data_.bluetoothOn) {
          step_ = 2;
          RepeatStep();
        } else if (data_.bluetoothState == 2) {
          SetState(ScanSensor);
        } else {
          step_ = 1;
          StartStepTimer(3000);
        }
      } else if (step_ == 2) {
        step_ = 1;
        StartStepTimer(3000);
      }
      break;
    case StepTimer: RepeatStep(); break;
    default: break;
  }
}

// --- state 4: scan for the sensor ---

void CSensor::EnterScan(bool first) {
  if (first) {
    StopStepTimer();
    step_ = 0;
    timeMark_ = NowMs();
    ResetPollingAndResult();
    SetStatus(kScanning);
  }
  switch (step_) {
    case 0:
    case 3:
      SendCommand(CmdScanQuery, kShort);
      break;
    case 1:
      data_.scanActive = false;
      data_.targetAddress.clear();
      data_.deviceNumber = 0;
      SendCommandText(CmdScan, "$BLSCN=1,," + AppSettings().sensorId + ",1\r", kShort);
      break;
    case 2:
      SendCommandText(CmdScan, "$BLSCN=0,,,1\r", kShort);
      break;
    default:
      return;
  }
  FlushOutput();
}

void CSensor::OnScan(int event) {
  if (HandleTrackerFault(event)) return;
  switch (event) {
    case StepTimer: RepeatStep(); return;
    case AllAnswered: break;
    default: return;
  }
  const int64_t elapsed = NowMs() - timeMark_;
  switch (step_) {
    case 0:
      step_ = data_.scanActive ? 2 : 1;  // an old scan is stopped first
      StartStepTimer(100);
      break;
    case 1:
      step_ = 3;
      StartStepTimer(3000);
      break;
    case 2:
      if (elapsed < kScanTotalMs) {
        step_ = 0;
        StartStepTimer(1000);
      } else {
        SetState(SensorNotFound);
      }
      break;
    case 3: {
      const bool found = IsGatc() ? !data_.targetAddress.empty() : data_.deviceNumber != 0;
      if (found) {
        SetState(PrepareBluetooth);
      } else if (elapsed < kScanTotalMs) {
        if (!data_.scanActive && elapsed < kRescanWindowMs) {
          step_ = 1;
          StartStepTimer(100);
        } else if (!data_.scanActive) {
          SetState(SensorNotFound);
        } else {
          StartStepTimer(3000);
        }
      } else if (!data_.scanActive) {
        SetState(SensorNotFound);
      } else {
        step_ = 2;
        StartStepTimer(100);
      }
      break;
    }
    default:
      break;
  }
}

// --- state 5: sensor not found; keep the tracker link alive ---

void CSensor::EnterNotFound(bool first) {
  if (first) SetStatus(kNotFound);
  StartStepTimer(10000);
}

void CSensor::OnNotFound(int event) {
  if (HandleTrackerFault(event)) return;
  switch (event) {
    case AllAnswered: StartStepTimer(10000); break;
    case StepTimer:
      SendCommand(CmdSoftware, kShort);
      FlushOutput();
      break;
    default: break;
  }
}

// --- state 6: prepare the tracker's Bluetooth for the connection ---

void CSensor::EnterPrepare(bool first) {
  if (first) {
    StopStepTimer();
    step_ = 0;
    timeMark_ = NowMs() + kBluetoothPrepareMs;
    ResetPollingAndResult();
    SetStatus(kConnecting);
  }
  switch (step_) {
    case 0: SendCommand(CmdBtQuery, kShort); break;
    case 1: SendCommandText(CmdBtSwitch, "$BT=1\r", kShort); break;
    case 2:
      data_.registration = 0;
      QueryRegistration();
      break;
    case 3: Unregister(); break;
    case 4: SetNotifyRouting(false); break;
    default: return;
  }
  FlushOutput();
}

void CSensor::OnPrepare(int event) {
  // A refused registration step has a way of its own; every other fault is the tracker's.
  if (event != SomeFailed && HandleTrackerFault(event)) return;
  switch (event) {
    case AllAnswered:
      switch (step_) {
        case 0:
          if (data_.bluetoothOn && data_.bluetoothState >= 3) {
            step_ = 2;
            RepeatStep();
          } else if (NowMs() >= timeMark_) {
            Finish(kBleTimeout);
          } else if (!data_.bluetoothOn) {
            step_ = 1;
            RepeatStep();
          } else {
            StartStepTimer(3000);
          }
          break;
        case 1: step_ = 0; RepeatStep(); break;
        case 2: step_ = data_.registration != 0 ? 3 : 4; RepeatStep(); break;
        case 3: step_ = 4; RepeatStep(); break;
        case 4: SetState(ConnectBle); break;
        default: break;
      }
      break;
    case SomeFailed:
      if (step_ == 2) {
        step_ = 0;
        StartStepTimer(1000);
      } else if (step_ == 3) {
        SetState(SetupTracker);
      } else {
        RepeatStep();
      }
      break;
    case StepTimer: RepeatStep(); break;
    default: break;
  }
}

// --- state 7: BLE connection to the sensor ---

void CSensor::EnterConnectBle(bool first) {
  uint32_t bits = 0;
  if (first) {
    StopStepTimer();
    step_ = IsGatc() ? 0 : 1;
    ResetPollingAndResult();
    statusText_ = kConnecting;
    bits = kUpdateStatus;
  }
  switch (step_) {
    case 0:
      data_.connectionState = kBleNotConnected;
      data_.peerAddress.clear();
      QueryConnection();
      FlushOutput();
      break;
    case 1:
      data_.connectionState = kBleNotConnected;
      data_.peerAddress.clear();
      data_.BleServiceTable::Reset();
      data_.sensorReply.clear();
      data_.ResetValues();
      commandText_.clear();
      answerText_.clear();
      bits |= kUpdateCommand | kUpdateAnswer | kUpdateValues;
      ConnectSensor();
      FlushOutput();
      break;
    case 3:
      data_.connectionState = kBleNotConnected;
      data_.peerAddress.clear();
      DisconnectSensor();
      FlushOutput();
      break;
    default:
      break;
  }
  if (bits) PostNotice(bits);
}

void CSensor::OnConnectBle(int event, uint32_t parameter) {
  const int32_t restartStep = IsGatc() ? 0 : 1;
  // A refused connect has a way of its own; every other fault is the tracker's.
  if (event != SomeFailed && HandleTrackerFault(event)) return;
  switch (event) {
    case AllAnswered:
      if (step_ == 0) {
        if (data_.connectionState == kBleConnectedTarget) {
          SetState(DiscoverServices);
        } else {
          step_ = data_.connectionState == kBleConnectedOther ? 3 : 1;
          RepeatStep();
        }
      } else if (step_ == 1 || step_ == 3) {
        step_ += 1;
        StartStepTimer(60000);
      }
      break;
    case SomeFailed:
      if ((parameter & 0x10) && (step_ == 1 || step_ == 3)) {
        if (!IsGatc() && step_ == 1) {
          step_ = 3;
          if (data_.connectionHandle == 0) data_.connectionHandle = 1;
          RepeatStep();
        } else {
          SetState(SetupTracker);
        }
      } else {
        RetryAfterFailure();
      }
      break;
    case UrcParsed:
    case UrcBad:
      if (parameter != UrcGatcConnection && parameter != UrcCConnection) break;
      if (step_ == 2) {
        if (data_.connectionState == kBleConnectedTarget) {
          SetState(DiscoverServices);
        } else {
          step_ = restartStep;
          RepeatStep();
        }
      } else if (step_ == 4) {
        step_ = restartStep;
        RepeatStep();
      }
      break;
    case StepTimer:
      if (step_ == 2 || step_ == 4) SetState(SetupTracker);
      else RepeatStep();
      break;
    default:
      break;
  }
}

// --- state 8: discover the sensor's service ---

void CSensor::EnterDiscover(bool first) {
  if (first) {
    StopStepTimer();
    step_ = 0;
    data_.bleStatus = kBleStatusNone;
    data_.BleServiceTable::Reset();
    SetStatus(kDiscovering);
  }
  // Steps 2 and 4 only wait for the answer of what was sent before them. Repeated with nothing
  // pending (after a time-out or a refusal) there is nothing left to wait for, and the machine
  // would sit here for good: discover again from the start instead.
  if ((step_ == 2 || step_ == 4) && pending_.empty()) {
    step_ = 0;
    data_.bleStatus = kBleStatusNone;
    data_.BleServiceTable::Reset();
  }
  if (step_ == 0) {
    SearchServices();
    FlushOutput();
  }
}

void CSensor::OnDiscover(int event, uint32_t parameter) {
  if (HandleShared(event, parameter)) return;
  const uint32_t listWait = IsGatc() ? 30000 : 100;
  switch (event) {
    case AllAnswered:
      if (step_ == 0) {
        step_ = 1;
        StartStepTimer(listWait);
      } else if (step_ == 2) {
        step_ = 3;
        StartStepTimer(listWait);
      } else if (step_ == 4) {
        if (data_.bleStatus == 0) SetState(EnableNotifications);
        else Finish(kUnknownSensor);
      }
      break;
    case UrcParsed:
    case UrcBad:
      if (!IsGatc()) break;
      if (parameter == UrcGatcServices) StartStepTimer(3000);
      else if (parameter == UrcGatcChars) StartStepTimer(100);
      break;
    case StepTimer:
      if (step_ == 0 || step_ == 2) {
        RepeatStep();
      } else if (step_ == 1) {
        if (data_.services.empty()) {
          Finish(kBleTimeout);
        } else if (!data_.FindSensorService()) {
          Finish(kUnknownSensor);
        } else {
          step_ = 2;
          data_.bleStatus = kBleStatusNone;
          GetCharacteristics();
          FlushOutput();
        }
      } else if (step_ == 3) {
        if (data_.bleStatus == 0) {
          if (data_.FindSensorService()) {
            step_ = 2;
            data_.bleStatus = kBleStatusNone;
            GetCharacteristicDetails();
            FlushOutput();
          }
        } else if (!data_.SensorHasUartService()) {
          Finish(kUnknownSensor);
        } else if (IsGatc()) {
          SetState(EnableNotifications);
        } else {
          step_ = 4;
          data_.bleStatus = kBleStatusNone;
          GetDescriptors();
          FlushOutput();
        }
      }
      break;
    default:
      break;
  }
}

// --- state 9: enable the sensor's notifications ---

void CSensor::EnterEnableNotify(bool first) {
  if (first) {
    StopStepTimer();
    step_ = 0;
    SetStatus(kEnablingNotify);
  }
  // Step 1 waits for the descriptor write sent before it; repeated with nothing pending it would
  // wait for ever, so enable the notifications again from the start.
  if (step_ == 1 && pending_.empty()) step_ = 0;
  if (step_ == 0) {
    data_.bleStatus = kBleStatusNone;
    EnableNotify(1);
    FlushOutput();
  }
}

void CSensor::OnEnableNotify(int event, uint32_t parameter) {
  if (HandleShared(event, parameter)) return;
  switch (event) {
    case AllAnswered:
      if (step_ == 0) {
        if (data_.bleStatus == 0) {
          step_ = 1;
          data_.bleStatus = kBleStatusNone;
          WriteDescriptor(1);
          FlushOutput();
        } else {
          Finish(kBleError);
        }
      } else if (step_ == 1) {
        step_ = 2;
        StartStepTimer(30000);
      }
      break;
    case UrcParsed:
    case UrcBad:
      if (parameter == UrcGatcWriteDesc || parameter == UrcCWriteDesc) {
        if (data_.bleStatus == 0) SetState(ReadSettings);
        else Finish(kBleError);
      }
      break;
    case StepTimer:
      if (step_ == 2) Finish(kBleError);
      else RepeatStep();
      break;
    default:
      break;
  }
}

// --- state 14: the link has ended ---

void CSensor::EnterFinished() {
  Disconnect(true);
  AppendSentence(statusText_, kFinished);
  PostNotice(kUpdateStatus);
  SetState(Idle);
}

}  // namespace zentrel
