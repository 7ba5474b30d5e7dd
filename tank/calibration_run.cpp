#include "tank/calibration_run.h"

#include <algorithm>

#include "sensor_data/catalogue.h"
#include "tank/session_store.h"

namespace zentrel::tank {
namespace {

constexpr uint32_t kPollTimer = 1;
constexpr uint32_t kWatchTimer = 2;  // follows the link between notices
constexpr int64_t kStartCheckMs = 1000;
constexpr uint32_t kLevelIndex = 1;  // UL, the level "GD" answers with

constexpr const char* kNoLinkStatus = "Нет связи с датчиком — точки сохранены";

bool LinkStands(LinkState link) { return link == LinkState::Ready || link == LinkState::Busy; }

}  // namespace

int SensorRangeTop(const SensorParameters& data) {
  const CZentrelValue* range = data.Value(kParamWmRng);
  return range && range->valid && range->intValue == 0 ? 1023 : 4095;
}

CalibrationRun::CalibrationRun(ILevelSource& source, ICalibrationRunEvents& events)
    : source_(source), events_(events), loop_(TMessageLoop::Current()) {
  window_ = loop_.CreateEventWindow(this);
}

CalibrationRun::~CalibrationRun() { loop_.DestroyEventWindow(window_); }

void CalibrationRun::Attach(TankSession& session, std::string path) {
  session_ = &session;
  path_ = std::move(path);
}

bool CalibrationRun::Begin() {
  if (phase_ != RunPhase::Idle || !session_) return false;
  if (!SendMode()) return false;
  loop_.SetTimer(window_, kWatchTimer, 1000);
  return true;
}

// The sensor has no command of its own for calibration mode; the log command puts it there,
// exactly as the actions menu sends it. Its answer (the log's head) is not what the run needs.
bool CalibrationRun::SendMode() {
  if (source_.Link() != LinkState::Ready || !source_.Send(CmdGetLog)) return false;
  events_.ModeEntered();
  phase_ = RunPhase::Starting;
  awaitingLevel_ = false;
  loop_.SetTimer(window_, kPollTimer, kStartCheckMs);
  events_.Changed();
  return true;
}

void CalibrationRun::Leave() {
  loop_.KillTimer(window_, kPollTimer);
  loop_.KillTimer(window_, kWatchTimer);
  awaitingLevel_ = false;
  const bool inMode = phase_ == RunPhase::Starting || phase_ == RunPhase::Running;
  // Left once: a second leave (the front end's destruction) must not end the mode again.
  if (phase_ != RunPhase::Idle) phase_ = RunPhase::Ended;
  if (inMode) events_.ModeToEnd();
}

bool CalibrationRun::Save() {
  if (!session_) return false;
  std::string error;
  if (SaveSession(path_, *session_, &error)) return true;
  events_.SaveFailed(error);
  return false;
}

bool CalibrationRun::SensorSilent() const {
  if (phase_ != RunPhase::Running || !lastLevelMs_) return false;
  const int64_t limitMs =
      std::max<int64_t>(10000, 3000 * static_cast<int64_t>(session_->Params().pollSeconds));
  return Now() - *lastLevelMs_ > limitMs;
}

std::string CalibrationRun::StatusText() const {
  switch (phase_) {
    case RunPhase::Idle:
      return {};
    case RunPhase::Starting:
      return linkLost_ ? kNoLinkStatus : "Включение режима тарировки";
    case RunPhase::Running:
      return LinkGone() ? kNoLinkStatus : session_->StatusText(Now());
    case RunPhase::Ended:
      return "Связь завершена. Точек сохранено: " + std::to_string(session_->Points().size());
  }
  return {};
}

void CalibrationRun::OnTimerExpired(uint32_t timerId) {
  if (timerId == kWatchTimer) {
    FollowLink();
    if (phase_ == RunPhase::Starting || phase_ == RunPhase::Running)
      loop_.SetTimer(window_, kWatchTimer, 1000);
    return;
  }
  if (timerId != kPollTimer) return;
  FollowLink();
  if (phase_ == RunPhase::Starting) {
    if (source_.Link() != LinkState::Ready) {
      loop_.SetTimer(window_, kPollTimer, kStartCheckMs);
      return;
    }
    phase_ = RunPhase::Running;
    events_.Changed();
  }
  if (phase_ != RunPhase::Running) return;
  Poll();
  loop_.SetTimer(window_, kPollTimer, static_cast<uint32_t>(session_->Params().pollSeconds * 1000));
}

void CalibrationRun::Poll() {
  // A read still under way (or another's command) is left to finish; the next period asks again.
  if (source_.Link() != LinkState::Ready) return;
  if (source_.Send(CmdGetData)) awaitingLevel_ = true;
}

// A link that ended for good ends the run (the session stays stored); a lost one pauses it, and
// when it is back the mode goes again.
void CalibrationRun::FollowLink() {
  if (phase_ != RunPhase::Running && phase_ != RunPhase::Starting) return;
  const LinkState link = source_.Link();
  if (link == LinkState::Ended) {
    phase_ = RunPhase::Ended;
    awaitingLevel_ = false;
    loop_.KillTimer(window_, kPollTimer);
    loop_.KillTimer(window_, kWatchTimer);
    events_.Changed();
    return;
  }
  if (!LinkStands(link)) {
    if (!linkLost_) {
      linkLost_ = true;
      events_.Changed();
    }
    gapOpen_ = true;
    awaitingLevel_ = false;
    return;
  }
  if (linkLost_ && link == LinkState::Ready) {
    linkLost_ = false;
    SendMode();
  }
}

void CalibrationRun::OnNotice(bool values) {
  if (!session_) return;
  FollowLink();
  if (values && awaitingLevel_ && phase_ == RunPhase::Running) TakeLevel();
}

void CalibrationRun::TakeLevel() {
  awaitingLevel_ = false;
  const CZentrelValue* level = source_.Data().Value(kLevelIndex);
  if (!level || !level->valid) return;
  const int64_t now = Now();
  const bool afterGap = gapOpen_ || SensorSilent();
  if (afterGap) {
    // The level may have moved unseen: the settle starts afresh.
    session_->OnGap();
    gapOpen_ = false;
  }
  lastLevelMs_ = now;
  if (session_->OnReading(now, level->intValue)) {
    Save();
    events_.PointTaken();
  }
  events_.LevelRead(now, level->intValue, afterGap);
}

}  // namespace zentrel::tank
