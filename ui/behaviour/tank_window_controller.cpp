#include "ui/behaviour/tank_window_controller.h"

#include <algorithm>
#include <ctime>

#include "sensor_data/catalogue.h"
#include "sensor_data/sensor_parameters.h"
#include "foundation/file.h"
#include "tank/number_text.h"
#include "tank/session_files.h"
#include "tank/session_store.h"
#include "ui/behaviour/port_reason.h"
#include "ui/behaviour/table_export.h"

namespace zentrel {
namespace {

constexpr uint32_t kPollTimer = 1;
constexpr uint32_t kSecondTimer = 2;  // the settle countdown and the capture notice
constexpr uint32_t kLevelIndex = 1;   // UL, the level "GD" answers with
// Two hours of readings at the shortest period; older ones leave the chart.
constexpr size_t kMaxReadings = 7200;

bool LinkStands(int32_t state) { return state >= kStateReadSettings && state <= kStateReadSensorLog; }

// Capturing pauses with it (the capture button greys); the points so far are on disk.
constexpr const char* kTankNoLinkStatus = "Нет связи с датчиком — точки сохранены";

}  // namespace

std::optional<StoredTankSession> ReadStoredTankSession(const std::string& path, const std::string& shownPath,
                                                       std::string& message) {
  std::string error;
  std::optional<tank::StoredSession> stored = tank::LoadSession(path, &error);
  if (!stored) {
    message = StoredSessionFaultText(shownPath, error);
    return std::nullopt;
  }
  return StoredTankSession{path, std::move(*stored)};
}

std::string TankSessionStartFolder() {
  const std::string folder = tank::SessionFolder();
  return PathExists(folder) ? folder : std::string();
}

TankWindowController::TankWindowController(ISensorBackend& sensor, ITankWindowView& view, TankWindowOptions options)
    : sensor_(sensor), view_(view), options_(std::move(options)), loop_(TMessageLoop::Current()) {
  if (!options_.unixNow) options_.unixNow = [] { return static_cast<int64_t>(std::time(nullptr)); };
  window_ = loop_.CreateEventWindow(this);
}

TankWindowController::~TankWindowController() { loop_.DestroyEventWindow(window_); }

void TankWindowController::Start() {
  if (options_.stored) {
    ShowStored(std::move(*options_.stored));
    options_.stored.reset();
    return;
  }
  ShowEntries(DefaultTankEntries());
  resumable_ = tank::NewestSessionPath(options_.sensorId);
  if (resumable_) view_.SetText(kIdTankSessionPath, "Сохранённая сессия: " + ShownPath(*resumable_));
  Refresh();
  loop_.SetTimer(window_, kSecondTimer, 1000);
}

TankFacts TankWindowController::Facts() const {
  TankFacts f;
  f.phase = phase_;
  f.points = session_ ? session_->Points().size() : 0;
  f.linkReady = sensor_.State() == kStateReady || (phase_ != TankPhase::Setup && LinkStands(sensor_.State()));
  // Capturing pauses while no level comes: the newest one is stale.
  if (SensorSilent()) f.linkReady = false;
  f.resumable = resumable_.has_value();
  f.demo = static_cast<bool>(options_.demoPour);
  f.pointSelected = selected_.has_value() && *selected_ < f.points;
  return f;
}

bool TankWindowController::SensorSilent() const {
  if (phase_ != TankPhase::Running || !lastLevelMs_ || !session_) return false;
  const int64_t limitMs = std::max<int64_t>(10000, 3000 * static_cast<int64_t>(session_->Params().pollSeconds));
  return Now() - *lastLevelMs_ > limitMs;
}

bool TankWindowController::Allowed(int id) const {
  for (const TankControlRule& r : TankControlsFor(Facts()))
    if (r.id == id) return r.enabled;
  return false;
}

int TankWindowController::RangeTop() const {
  const CZentrelValue* range = sensor_.Params().Value(kParamWmRng);
  return range && range->valid && range->intValue == 0 ? 1023 : 4095;
}

// ---- starting ---------------------------------------------------------------------------------

void TankWindowController::OnBegin() {
  if (phase_ != TankPhase::Setup || sensor_.State() != kStateReady) return;
  TankEntries e;
  e.portion = view_.Text(kIdTankPortion);
  e.start = view_.Text(kIdTankStart);
  e.volume = view_.Text(kIdTankVolume);
  e.poll = view_.Text(kIdTankPoll);
  e.rise = view_.Text(kIdTankRise);
  e.seconds = view_.Text(kIdTankSeconds);
  e.band = view_.Text(kIdTankBand);
  std::string error;
  std::optional<tank::SessionParams> params = ParseTankEntries(e, error);
  if (!params) {
    view_.Inform(error);
    return;
  }
  params->sensorId = options_.sensorId;
  params->rangeTop = RangeTop();
  Open(std::make_unique<tank::TankSession>(*params), tank::DefaultSessionPath(options_.sensorId, options_.unixNow()));
}

void TankWindowController::OnResume() {
  if (phase_ != TankPhase::Setup || !resumable_ || sensor_.State() != kStateReady) return;
  // Locked before it is read, so no other program adds points between the reading and the run.
  std::string target;
  if (!Claim(*resumable_, target)) return;
  std::string error;
  std::optional<tank::StoredSession> stored = tank::LoadSession(target, &error);
  if (!stored) {
    lock_.Unlock();
    view_.Inform(StoredSessionFaultText(ShownPath(*resumable_), error));
    return;
  }
  // The file name says whose session it is; the file itself is what counts.
  if (!tank::SessionIsFor(stored->params, options_.sensorId)) {
    lock_.Unlock();
    view_.Inform("Сессия записана для датчика " + stored->params.sensorId + ", а подключён " + options_.sensorId);
    return;
  }
  ShowEntries(EntriesOf(stored->params));
  Open(std::make_unique<tank::TankSession>(stored->params, stored->points), target);
}

bool TankWindowController::Claim(const std::string& path, std::string& target) {
  std::string detail;
  switch (tank::ClaimSessionFile(path, lock_, target, detail)) {
    case FileLock::Result::Locked: return true;
    case FileLock::Result::HeldElsewhere:
      view_.Inform("Сессия " + ShownPath(path) + " уже открыта в другой программе" +
                   (detail.empty() ? "" : " (процесс " + detail + ")"));
      return false;
    case FileLock::Result::Failed: break;
  }
  view_.Inform("Не удалось открыть сессию " + ShownPath(path) + " для записи");
  return false;
}

bool TankWindowController::Open(std::unique_ptr<tank::TankSession> session, std::string path) {
  if (!tank::EnsureSessionFolder(path)) {
    view_.Inform("Не удалось сохранить сессию в файл " + ShownPath(path));
    return false;
  }
  if (!lock_.Held()) {
    const std::string given = path;
    if (!Claim(given, path)) return false;
  }
  if (!tank::SaveSession(path, *session)) {
    lock_.Unlock();
    view_.Inform("Не удалось сохранить сессию в файл " + ShownPath(path));
    return false;
  }
  session_ = std::move(session);
  path_ = std::move(path);
  view_.SetText(kIdTankSessionPath, "Сессия: " + ShownPath(path_));
  SendCalibrationMode();
  return true;
}

// Nothing goes to the sensor: the session is only shown, corrected and exported.
void TankWindowController::ShowStored(StoredTankSession stored) {
  ShowEntries(EntriesOf(stored.session.params));
  phase_ = TankPhase::Stored;
  session_ = std::make_unique<tank::TankSession>(stored.session.params, std::move(stored.session.points));
  path_ = std::move(stored.path);
  const auto& points = session_->Points();
  // The level chart has no readings to draw, only the points on the session's own time.
  if (!points.empty())
    originMs_ = std::min_element(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.timeMs < b.timeMs; })
                    ->timeMs;
  view_.SetText(kIdTankSessionPath, "Датчик " + session_->Params().sensorId + ", сессия: " + ShownPath(path_));
  Refresh();
}

void TankWindowController::ShowEntries(const TankEntries& e) {
  view_.SetText(kIdTankPortion, e.portion);
  view_.SetText(kIdTankStart, e.start);
  view_.SetText(kIdTankVolume, e.volume);
  view_.SetText(kIdTankPoll, e.poll);
  view_.SetText(kIdTankRise, e.rise);
  view_.SetText(kIdTankSeconds, e.seconds);
  view_.SetText(kIdTankBand, e.band);
}

void TankWindowController::SendCalibrationMode() {
  // The sensor has no command of its own for calibration mode; the log command puts it there,
  // exactly as the actions menu sends it.
  if (!sensor_.SendParameterCommand(CmdGetLog, false)) return;
  if (options_.calibrationMode) options_.calibrationMode(true);
  phase_ = TankPhase::Starting;
  awaitingLevel_ = false;
  loop_.SetTimer(window_, kPollTimer, 1000);
  Refresh();
}

// ---- polling ----------------------------------------------------------------------------------

void TankWindowController::OnTimerExpired(uint32_t timerId) {
  if (timerId == kSecondTimer) {
    FollowLink();
    ShowStatus();
    ShowControls();
    loop_.SetTimer(window_, kSecondTimer, 1000);
    return;
  }
  if (timerId != kPollTimer || !session_) return;
  FollowLink();
  if (phase_ == TankPhase::Starting) {
    if (sensor_.State() == kStateReady) phase_ = TankPhase::Running;
    else loop_.SetTimer(window_, kPollTimer, 1000);
  }
  if (phase_ != TankPhase::Running) return;
  Poll();
  loop_.SetTimer(window_, kPollTimer, static_cast<uint32_t>(session_->Params().pollSeconds * 1000));
}

void TankWindowController::Poll() {
  // A read still under way (or the main window's own command) is left to finish; the next
  // period asks again.
  if (sensor_.State() != kStateReady) return;
  if (sensor_.SendParameterCommand(CmdGetData, false)) awaitingLevel_ = true;
}

// Reconnection leaves the sensor in its normal mode, so the calibration mode goes again; a link
// that ended for good ends the session here (it stays stored).
void TankWindowController::FollowLink() {
  if (phase_ != TankPhase::Running && phase_ != TankPhase::Starting) return;
  const int32_t state = sensor_.State();
  if (state == kStateIdle || state == kStateFinished) {
    phase_ = TankPhase::Ended;
    awaitingLevel_ = false;
    loop_.KillTimer(window_, kPollTimer);
    Refresh();
    return;
  }
  if (!LinkStands(state)) {
    linkLost_ = true;
    gapOpen_ = true;
    awaitingLevel_ = false;
    return;
  }
  if (linkLost_ && state == kStateReady) {
    linkLost_ = false;
    SendCalibrationMode();
  }
}

void TankWindowController::OnNotice(uint32_t bits) {
  if (!session_) {
    ShowControls();
    return;
  }
  FollowLink();
  if ((bits & kNoticeValues) && awaitingLevel_ && phase_ == TankPhase::Running) TakeLevel();
  ShowStatus();
  ShowControls();
}

void TankWindowController::TakeLevel() {
  awaitingLevel_ = false;
  const CZentrelValue* level = sensor_.Params().Value(kLevelIndex);
  if (!level || !level->valid) return;
  const int64_t now = Now();
  if (!originMs_) originMs_ = now;
  if (gapOpen_ || SensorSilent()) {
    // After the gap: no line across it, and the settle starts afresh.
    breaksMs_.push_back(now);
    session_->OnGap();
    gapOpen_ = false;
  }
  lastLevelMs_ = now;
  readings_.push_back({now, level->intValue});
  if (readings_.size() > kMaxReadings) readings_.erase(readings_.begin());
  if (session_->OnReading(now, level->intValue)) {
    Save();
    view_.CaptureCue();
  }
  Refresh();
}

// ---- the points -------------------------------------------------------------------------------

void TankWindowController::OnCapture() {
  // Space reaches here whatever the button shows: without a link the newest reading is stale.
  if (!Allowed(kIdTankCapture) || !session_->CaptureNow(Now())) return;
  Save();
  Refresh();
}

void TankWindowController::OnDeleteLast() {
  if (!Allowed(kIdTankDelete) || !session_->DeleteLast()) return;
  Save();
  Refresh();
}

void TankWindowController::OnRedoLast() {
  if (!Allowed(kIdTankRedo) || !session_->RedoLast()) return;
  Save();
  Refresh();
}

void TankWindowController::OnPointSelected(std::optional<size_t> index) {
  selected_ = index;
  if (session_ && index && *index < session_->Points().size())
    view_.SetText(kIdTankPointLitres, tank::NumberText(session_->Points()[*index].litres));
  ShowControls();
}

void TankWindowController::OnCorrectLitres() {
  if (!session_ || !selected_ || *selected_ >= session_->Points().size()) return;
  std::string text = view_.Text(kIdTankPointLitres);
  for (char& c : text)
    if (c == ',') c = '.';
  const std::optional<double> litres = tank::ParseNumber(text);
  if (!litres || *litres < 0 || *litres > 100000) {
    view_.Inform("Литры точки — число не меньше нуля");
    return;
  }
  if (!session_->CorrectLitres(*selected_, *litres)) return;
  Save();
  Refresh();
}

void TankWindowController::OnExport() {
  if (!session_ || session_->Points().size() < 2) return;
  size_t type = 0;
  std::string shownPath;
  // A stored session may be another sensor's than the one linked now.
  const std::string path = view_.AskTableFileName(TableFileName("tank-" + session_->Params().sensorId, 0), type, shownPath);
  if (path.empty()) return;
  const TableExportResult result = ExportTableFile(path, shownPath, session_->Table(), type);
  if (result.written)
    view_.InformDone(result.text);
  else
    view_.Inform(result.text);
}

void TankWindowController::OnDemoPour() {
  if (!Allowed(kIdTankDemoPour) || !session_) return;
  options_.demoPour(session_->Params().portion);
}

bool TankWindowController::OnKey(uint32_t code, bool focusInEdit) {
  const TankKeyOutcome outcome = TankWindowKey(code, focusInEdit, phase_);
  if (outcome.capture) OnCapture();
  return outcome.consumed;
}

void TankWindowController::OnClose() {
  loop_.KillTimer(window_, kPollTimer);
  loop_.KillTimer(window_, kSecondTimer);
  // A stored session was saved at each correction; a file only viewed stays untouched.
  if (session_ && phase_ != TankPhase::Stored) Save();
  awaitingLevel_ = false;
  const bool inMode = phase_ == TankPhase::Starting || phase_ == TankPhase::Running;
  if (inMode && options_.calibrationMode) options_.calibrationMode(false);
  // Closed once: a second close (the view's destruction) must not end the mode again.
  if (inMode) phase_ = TankPhase::Ended;
}

void TankWindowController::Save() {
  if (tank::SaveSession(path_, *session_) || saveFailureShown_) return;
  // Once: a full disk would otherwise ask after every reading.
  saveFailureShown_ = true;
  view_.Inform("Не удалось сохранить сессию в файл " + ShownPath(path_));
}

// ---- what the window shows --------------------------------------------------------------------

void TankWindowController::Refresh() {
  ShowStatus();
  ShowPoints();
  ShowControls();
  view_.ShowCharts(MakeTankChartData(readings_, session_ ? session_->Points() : std::vector<tank::CapturedPoint>{},
                                     originMs_.value_or(Now()), breaksMs_));
}

void TankWindowController::ShowStatus() {
  std::string text;
  switch (phase_) {
    case TankPhase::Setup:
      text = sensor_.State() == kStateReady ? "Задайте порцию и нажмите «Начать»" : "Датчик не готов: дождитесь связи с ним";
      break;
    case TankPhase::Starting:
      text = linkLost_ ? kTankNoLinkStatus : "Включение режима тарировки";
      break;
    case TankPhase::Running:
      text = LinkGone() ? kTankNoLinkStatus : session_->StatusText(Now());
      break;
    case TankPhase::Ended:
      text = "Связь завершена. Точек сохранено: " + std::to_string(session_->Points().size());
      break;
    case TankPhase::Stored:
      text = kStoredSessionStatus;
      break;
  }
  if (text == shownStatus_) return;
  shownStatus_ = text;
  view_.SetText(kIdTankStatus, text);
}

void TankWindowController::ShowControls() {
  for (const TankControlRule& r : TankControlsFor(Facts())) {
    view_.SetVisible(r.id, r.visible);
    view_.SetEnabled(r.id, r.enabled);
  }
}

void TankWindowController::ShowPoints() {
  std::vector<std::string> rows, checks;
  if (session_) {
    const auto& points = session_->Points();
    for (size_t i = 0; i < points.size(); ++i) rows.push_back(PointRowText(i, points[i]));
    for (const tank::Check& c : session_->Checks()) checks.push_back(c.text);
    if (selected_ && *selected_ >= points.size()) selected_.reset();
  }
  view_.ShowPoints(rows, selected_);
  view_.ShowChecks(checks);
}

}  // namespace zentrel
