// Downloading the sensor's log: the tracker collects the sensor's notifications in its memory,
// and once its record count stops growing the whole collection is read as one raw block.
#include <algorithm>
#include <cstdio>

#include "sensor_control/sensor.h"
#include "sensor_control/kept_logs.h"
#include "sensor_control/sensor_texts.h"
#include "sensor_control/settings.h"
#include "sensor_data/log_export.h"

namespace zentrel {

using namespace sensor_texts;

namespace {
constexpr int64_t kShort = CBrdCommandProcessor::kShortTimeoutMs;
constexpr uint32_t kCountPollMs = 5000;

std::string WithCount(std::string_view text, uint64_t count) {
  char number[32];
  std::snprintf(number, sizeof number, " (%llu)", static_cast<unsigned long long>(count));
  return std::string(text) + number;
}
}  // namespace

int CSensor::StartLogRead(uint32_t parameter) {
  if (PollInFlight()) {
    QueueBehindPoll([this, parameter] { StartLogRead(parameter); });
    return 1;
  }
  if (state_ != Ready) return 0;
  SaveSettingsFile();
  data_.password = static_cast<uint32_t>(AppSettings().sensorPassword);
  data_.logRequestBlocks = parameter;
  std::string getAll, request;
  data_.BuildCommand(CmdGetAll, getAll);
  data_.BuildCommand(CmdGetLog, request);
  commandText_ = getAll + "\r" + request;
  if (commandText_.back() != '\r') commandText_.push_back('\r');
  commandKind_ = CmdGetLog;
  resultKind_ = kUserCommandKind;
  resultCode_ = -1;
  // Only the receiving buffer is emptied: the last complete log stays until this one is complete.
  data_.trackerLog.clear();
  SetState(ReadSensorLog);
  return 1;
}

int CSensor::SaveLogEntries(const std::string& path) const { return WriteLogEntries(data_.log, path); }

int CSensor::SaveRawLog(const std::string& path) const { return WriteRawLog(completeRaw_, path); }

WaitFacts CSensor::Wait() const {
  WaitFacts f;
  f.nowMs = NowMs();
  if (state_ == ScanSensor) {
    f.kind = WaitKind::Search;
    f.startMs = timeMark_;
    f.total = static_cast<uint64_t>(kScanTotalMs);
    f.done = static_cast<uint64_t>(std::max<int64_t>(0, f.nowMs - timeMark_));
  } else if (state_ == ReadSensorLog && step_ == 3) {
    f.kind = WaitKind::SensorLog;
    f.startMs = waitStartMs_;
    f.total = RecordsForBlocks(data_.logRequestBlocks);
    f.done = static_cast<uint64_t>(std::max(0, data_.logRecordCount));
  } else if (state_ == ReadSensorLog && step_ == 5) {
    f.kind = WaitKind::TrackerLog;
    f.startMs = waitStartMs_;
    f.total = data_.trackerLogSize;
    f.done = data_.trackerLog.size();
  }
  return f;
}

void CSensor::KeepCompleteLog() {
  keptLogPath_.clear();
  if (keptLogFolder_.empty() || (data_.logValidity != kLogPartly && data_.logValidity != kLogValid)) return;
  const KeptLogFiles kept =
      KeepLog(keptLogFolder_, data_.log, completeRaw_, static_cast<uint32_t>(data_.stationId), AppSettings().sensorId);
  keptLogPath_ = kept.entries;
}

void CSensor::NoteLogInterrupted(int32_t next) {
  if (next == WaitLink) {
    logInterruption_ = kLogLostTracker;
  } else if (next == Finished) {
    // Finish left its reason ("Нет ответа трекера. ") in the status; a plain stop has none.
    std::string reason = statusText_;
    while (!reason.empty() && (reason.back() == ' ' || reason.back() == '.')) reason.pop_back();
    logInterruption_ = reason.empty() ? std::string(kLogStopped) : reason;
  } else {
    logInterruption_ = kLogLostSensor;
  }
}

void CSensor::EnterReadLog(bool first) {
  if (first) BeginSensorConversation(kLogInit);
  switch (step_) {
    case 0: SendCommand(CmdDeleteLog, kShort); break;
    case 1: SetNotifyRouting(true); break;
    case 2: SensorCommandStep(); return;  // flushes itself
    case 3: SendCommand(CmdBtQuery, kShort); break;
    case 4: SetNotifyRouting(false); break;
    case 5: SendCommand(CmdReadLog, kShort); break;
    default: return;
  }
  FlushOutput();
}

void CSensor::OnReadLog(int event, uint32_t parameter) {
  if (HandleShared(event, parameter)) return;
  switch (event) {
    case AllAnswered:
      switch (step_) {
        case 0:
          step_ = 1;
          RepeatStep();
          break;
        case 1:
          step_ = 2;
          SetStatus(kLogRequest);
          RepeatStep();
          break;
        case 2:
          step_ = 3;
          waitStartMs_ = NowMs();
          lastLogCount_ = -1;
          StartStepTimer(30000);
          break;
        case 3:
          SetStatus(WithCount(kLogWaiting, static_cast<uint32_t>(data_.logRecordCount)));
          if (data_.logRecordCount == lastLogCount_) {
            step_ = 4;
            StopStepTimer();
            RepeatStep();
          } else {
            StartStepTimer(kCountPollMs);
            lastLogCount_ = data_.logRecordCount;
          }
          break;
        case 4:
          step_ = 5;
          waitStartMs_ = NowMs();
          SetStatus(kLogReadingTracker);
          StartStepTimer(kCountPollMs);
          RepeatStep();
          break;
        case 5:
          statusText_ = kLogDone;
          data_.logValidity = kLogUnusable;
          data_.EvaluateLog(data_.trackerLog);
          completeRaw_ = data_.trackerLog;
          KeepCompleteLog();
          PostNotice(kUpdateStatus | kUpdateLog);
          SetState(Ready);
          break;
        default:
          break;
      }
      break;
    case UrcParsed:
    case UrcBad:
      if (parameter == UrcGatcWriteChar || parameter == UrcCWriteChar) {
        if (step_ != 3) waitStartMs_ = NowMs();
        step_ = 3;
        SetStatus(kLogWaiting);
        lastLogCount_ = -1;
        StartStepTimer(kCountPollMs);
      }
      break;
    case StepTimer:
      if (step_ == 3) {
        RepeatStep();
      } else if (step_ == 5) {
        SetStatus(WithCount(kLogReadingTracker, data_.trackerLog.size()));
        StartStepTimer(kCountPollMs);
      }
      break;
    default:
      break;
  }
}

}  // namespace zentrel
