#include "apps/zentrel-cli/cli_session.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "connections/port_discovery.h"
#include "connections/serial_connection.h"
#include "foundation/data_folder.h"
#include "foundation/file.h"
#include "foundation/logger.h"
#include "foundation/text_codec.h"
#include "sensor_control/sensor_notice.h"
#include "sensor_control/settings.h"
#include "sensor_history/history_hook.h"
#include "simulator/in_process_connection.h"
#include "simulator/sim_tracker.h"

namespace zentrel::cli {
namespace {

constexpr char kDemoSensorId[] = "E100234";
constexpr int64_t kLogoutWaitMs = 3000;  // for the server's "$DISCONNECTED"
constexpr uint32_t kProgressTimer = 1;
constexpr int kProgressBarWidth = 20;

bool StartsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// ZENTREL_TEST_PACE=N, set only by the end-to-end tests (tests/e2e/process.h): sensor control's
// clock runs N times as fast, so a session against a simulator that answers at once does not sit
// out the polls and quiet times a real tracker needs. Anything unreadable is real time.
uint32_t TestPace() {
  const char* text = std::getenv("ZENTREL_TEST_PACE");
  if (text == nullptr) return 1;
  char* end = nullptr;
  const unsigned long pace = std::strtoul(text, &end, 10);
  return end != text && *end == 0 && pace >= 1 && pace <= 1000 ? static_cast<uint32_t>(pace) : 1;
}

}  // namespace

CliSession::CliSession(const Options& options)
    : options_(options), loop_(TMessageLoop::Current()), tty_(isatty(STDERR_FILENO) != 0) {}

CliSession::~CliSession() {
  if (history_) {
    history_->WaitIdle();
    ReportHistoryFailure();
  }
  if (sensor_) sensor_->Shutdown();
  sensor_.Reset();
  demo_.reset();
  if (window_) loop_.DestroyEventWindow(window_);
  if (!demoDir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(FsPath(demoDir_), ec);
  }
}

int CliSession::Prepare(std::string& error) {
  if (options_.dataDir) {
    SetDataDirOverride(*options_.dataDir);
  } else if (options_.demo && !std::getenv("ZENTREL_DATA_DIR")) {
    // The demo must not overwrite the user's real settings with simulated ones.
    demoDir_ = MakeTemporaryFolder("zentrel-demo-");
    if (!demoDir_.empty()) SetDataDirOverride(demoDir_);
  }
  InitSettings();
  Settings& s = AppSettings();
  if (options_.sensorId) s.sensorId = Utf8ToCp1251(*options_.sensorId);
  if (options_.sensorPassword) {
    if (options_.sensorPasswordTransient) s.keptSensorPassword = s.sensorPassword;
    s.sensorPassword = static_cast<int32_t>(std::stoul(*options_.sensorPassword));
  }
  if (options_.logLevel) s.loggingLevel = *options_.logLevel;
  if (options_.logLimitMb) CLogger::SetFileSizeLimit(uint64_t{*options_.logLimitMb} << 20);
  if (options_.trackerId) s.trackerId = static_cast<int32_t>(*options_.trackerId);
  if (options_.trackerPassword) {
    if (options_.trackerPasswordTransient) s.keptTrackerPassword = s.trackerPassword;
    s.trackerPassword = Utf8ToCp1251(*options_.trackerPassword);
  }

  sensor_ = TRef<CSensor>(new CSensor);
  sensor_->SetPace(TestPace());
  if (options_.demo) {
    s.mode = kModeSerial;
    SetUpDemo();
  } else if (options_.port) {
    s.mode = kModeSerial;
    sensor_->SetTarget(*options_.port);
  } else if (options_.server) {
    s.mode = kModeServer;
    // A bare host name means the configuration server's own port.
    std::string server = *options_.server;
    if (server.find(':') == std::string::npos) server += ":" + std::to_string(kConfigServerPort);
    sensor_->SetTarget(server);
  } else if (s.mode == kModeSerial) {
    std::string port = FirstTrackerPort();
    if (port.empty()) {
      error = "no tracker port found (USB 0483:5740); give --port DEV, --server HOST:PORT or --demo";
      return kExitUsage;
    }
    sensor_->SetTarget(port);
  } else {
    sensor_->SetTarget(ConfigServerAddress(s));
  }
  s.sensorType = SensorTypeFromId(s.sensorId);
  if (s.sensorType == 0) {
    error = "the sensor ID \"" + Cp1251ToUtf8(s.sensorId) +
            "\" is not valid: a sensor ID is E, ET, EL, EU or EH followed by six or more digits "
            "(e.g. E123456); give --sensor ID";
    return kExitUsage;
  }
  updateMessage_ = SensorNoticeMessage();
  window_ = loop_.CreateEventWindow(this);
  sensor_->SetStateObserver([this](int32_t state) {
    if (state == CSensor::Ready) ++readyEntries_;
  });
  sensor_->Initialise();
  sensor_->SetOwner(window_, updateMessage_);
  if (ProgressOnTerminal()) loop_.SetTimer(window_, kProgressTimer, 1000);
  StartHistory();
  deadline_ = loop_.NowMs() + static_cast<int64_t>(options_.timeoutSeconds * 1000);
  return kExitDone;
}

void CliSession::SetUpDemo() {
  Settings& s = AppSettings();
  if (!options_.sensorId && SensorTypeFromId(s.sensorId) == 0) s.sensorId = kDemoSensorId;
  SimOptions sim;
  sim.sensor.id = Cp1251ToUtf8(s.sensorId);
  sim.sensor.password = static_cast<uint32_t>(s.sensorPassword);
  sim.sensor.logBlocks = 24 * 90;
  demo_ = std::make_unique<CSimTracker>(sim, loop_);
  sensor_->SetTarget("demo");
  sensor_->SetConnectionFactory([this](const std::string&, CLogger*) {
    return TRef<CConnectionBase>(new CInProcessConnection(*demo_));
  });
}

void CliSession::StartHistory() {
  const size_t limit = options_.historyLimit.value_or(history::HistoryLimitSetting());
  if (limit == 0) return;
  history_ = std::make_unique<history::HistoryStore>(history::HistoryFolder(), limit);
  history::RecordSettingsReads(*sensor_, *history_);
}

void CliSession::ReportHistoryFailure() {
  // Not an end of the run either: the sensor's settings are on stdout; only the history lacks them.
  if (std::optional<std::string> failure = history_ ? history_->TakeFailure() : std::nullopt) {
    std::fprintf(stderr, "zentrel-cli: the settings history could not be saved: %s\n", failure->c_str());
  }
}

void CliSession::OnMessage(uint32_t msg, uintptr_t wParam, intptr_t) {
  if (msg != updateMessage_) return;
  if (sensor_ && sensor_->TakeSettingsSaveFailure()) ReportSettingsNotSaved();
  ReportHistoryFailure();
  if (wParam & CSensor::kUpdateStatus) ShowStatus();
  if (noticeObserver_) noticeObserver_(static_cast<uint32_t>(wParam));
}

void ReportSettingsNotSaved() {
  // Not an end of the run: the link goes on with the settings given; only the file is stale.
  std::fprintf(stderr, "zentrel-cli: the settings could not be saved to %s\n",
               SettingsFilePath(AppSettings().programFolder).c_str());
}

void CliSession::ShowStatus() {
  if (options_.quiet || !showStatus_ || !sensor_) return;
  std::string status = Cp1251ToUtf8(sensor_->StatusText());
  if (status != lastStatus_) {
    lastStatus_ = status;
    // Counts of the log download rewrite one line on a terminal instead of scrolling; where the
    // progress line runs, it shows them.
    const bool counting = StartsWith(status, "Ожидание лога датчика... (") ||
                          StartsWith(status, "Чтения лога из памяти трекера... (");
    if (tty_ && counting) {
      if (!ProgressOnTerminal()) {
        std::fprintf(stderr, "\r\033[K%s", status.c_str());
        progressLine_ = true;
      }
    } else {
      if (progressLine_) std::fputs(ProgressOnTerminal() ? "\r\033[K" : "\n", stderr);
      progressLine_ = false;
      std::fprintf(stderr, "%s\n", status.c_str());
    }
  }
  ShowProgress();
  std::fflush(stderr);
}

void CliSession::ShowProgress() {
  if (!ProgressOnTerminal() || !sensor_) return;
  const WaitProgress progress = DescribeWait(sensor_->Wait());
  if (!progress.shown) {
    if (progressLine_) std::fputs("\r\033[K", stderr);
    progressLine_ = false;
    return;
  }
  std::fprintf(stderr, "\r\033[K%s", ProgressLine(progress, kProgressBarWidth).c_str());
  progressLine_ = true;
}

void CliSession::OnTimerExpired(uint32_t timerId) {
  if (timerId != kProgressTimer) return;
  // The time left moves on between notices.
  ShowProgress();
  std::fflush(stderr);
  loop_.SetTimer(window_, kProgressTimer, 1000);
}

int CliSession::Connect() {
  rescansLeft_ = options_.rescans;
  sensor_->Start();
  // A port that cannot be opened is reported at the first failure: the state machine would retry
  // it every 3 s until the time-out, and the reason (no device, no permission, busy) seldom
  // changes by itself in a scripted run.
  int code = WaitFor([&] { return sensor_->State() == CSensor::Ready || sensor_->LastConnectError() != 0; });
  ShowStatus();
  if (code != kExitDone) return code;
  return sensor_->State() == CSensor::Ready ? kExitDone : kExitLinkEnded;
}

int CliSession::RunOperation(const std::function<int()>& start) {
  if (sensor_->State() != CSensor::Ready) return kExitLinkEnded;
  const int before = readyEntries_;
  if (start() == 0) return kExitUsage;
  int code = WaitFor([&] { return readyEntries_ > before; });
  loop_.RunUntilIdle();  // deliver the notices the last step posted
  ShowStatus();
  return code;
}

int CliSession::Wait(const std::function<bool()>& until) { return WaitFor(until); }

// The link went and the tracker's port no longer opens (pulled, or the device vanished): the
// state machine would try it every 3 s until the time-out, but a scripted run ends now, as when
// the port does not open at the start.
bool CliSession::PortGone() const {
  return sensor_->State() == CSensor::WaitLink && sensor_->LastConnectError() != 0;
}

int CliSession::WaitFor(const std::function<bool()>& done) {
  for (;;) {
    const bool settled = loop_.RunUntil(
        [&] {
          return done() || sensor_->State() == CSensor::Idle || sensor_->State() == CSensor::SensorNotFound ||
                 GivingUp() || PortGone();
        },
        deadline_ - loop_.NowMs());
    if (!settled) return kExitTimeout;
    if (!done() && GivingUp()) return kExitStopped;
    if (!done() && PortGone()) return kExitLinkEnded;  // Reason() names the port and why
    if (done() || sensor_->State() != CSensor::SensorNotFound) break;
    ShowStatus();
    if (rescansLeft_ == 0) {
      endReason_ = Cp1251ToUtf8(sensor_->StatusText());
      return kExitLinkEnded;
    }
    --rescansLeft_;
    sensor_->RetryScan();
  }
  return sensor_->State() == CSensor::Idle ? kExitLinkEnded : kExitDone;
}

void CliSession::Disconnect() {
  if (!sensor_) return;
  LogOut();
  sensor_->Stop();
  loop_.RunFor(20);  // lets the retired connection go
  if (progressLine_) std::fputc('\n', stderr), progressLine_ = false;
}

void CliSession::LogOut() {
  const TRef<CConnectionBase>& link = sensor_->Connection();
  if (!link || link->ConnectionType() != CConnectionBase::kConfigServer) return;
  const int state = link->GetState();
  if (state != CConnectionBase::WaitingTracker && state != CConnectionBase::Connected) return;
  // Without the logout the server would hold the tracker's relay until it noticed the closed
  // connection, and the next session for that tracker (a fleet's retry) would find it busy.
  sensor_->Disconnect(false);
  loop_.RunUntil([&] { return !sensor_->Connection() || sensor_->Connection()->GetState() == CConnectionBase::Closed; },
                 kLogoutWaitMs);
}

std::string CliSession::Reason() const {
  if (!endReason_.empty()) return endReason_;
  if (const uint32_t error = sensor_->LastConnectError(); error != 0) {
    std::string path;
    uint32_t baud = 0;
    CSerialConnection::ParseTarget(sensor_->Target(), path, baud);
    return DescribeOpenError(path, error);
  }
  return Cp1251ToUtf8(sensor_->StatusText());
}

}  // namespace zentrel::cli
