/*
 * Drives the tank calibration window. It turns the view's entries and actions into a
 * tank::CalibrationRun over a TankSession, and turns the run's events back into texts, control
 * states and chart data on the view. A session is opened in one of three ways: new from the parsed
 * entries, resumed from this sensor's newest session file after locking it, or shown from a stored
 * file without the sensor. After each change to the points, the session is saved through the run
 * and Refresh redraws the status, the point list, the controls and the charts. A one-second timer
 * keeps the status and controls current until OnClose stops it.
 */
#include "ui/behaviour/tank_window_controller.h"

#include <algorithm>
#include <ctime>

#include "documents/certificate.h"
#include "documents/certificate_from_session.h"
#include "foundation/text_codec.h"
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

// OnTimerExpired ignores any other id.
constexpr uint32_t kSecondTimer = 2;  // the settle countdown and the capture notice
// Two hours of readings at the shortest period; older ones leave the chart.
constexpr size_t kMaxReadings = 7200;

// Used by Facts: once the window is past Setup, a sensor state in this range still counts as a
// ready link.
bool LinkStands(int32_t state) { return state >= kStateReadSettings && state <= kStateReadSensorLog; }

}  // namespace

// On a load failure, StoredSessionFaultText turns the reader's error into the message and nothing
// is returned.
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
  // Empty when the sessions folder does not exist yet.
  return PathExists(folder) ? folder : std::string();
}

TankWindowController::TankWindowController(ISensorBackend& sensor, ITankWindowView& view, TankWindowOptions options)
    : sensor_(sensor), view_(view), options_(std::move(options)), loop_(TMessageLoop::Current()) {
  // When no clock is given, new session files are named from the system time in seconds.
  if (!options_.unixNow) options_.unixNow = [] { return static_cast<int64_t>(std::time(nullptr)); };
  // The timer is set on this event window, and the destructor destroys it.
  window_ = loop_.CreateEventWindow(this);
}

TankWindowController::~TankWindowController() { loop_.DestroyEventWindow(window_); }

void TankWindowController::Start() {
  // A stored session is shown and then released from the options. No resumable lookup is made and
  // no timer is started for it.
  if (options_.stored) {
    ShowStored(std::move(*options_.stored));
    options_.stored.reset();
    return;
  }
  ShowEntries(DefaultTankEntries());
  // Only the newest session file of this sensor is offered for resuming.
  resumable_ = tank::NewestSessionPath(options_.sensorId);
  if (resumable_) view_.SetText(kIdTankSessionPath, "Сохранённая сессия: " + ShownPath(*resumable_));
  Refresh();
  // This sets the first timer, and each expiry sets the next one.
  loop_.SetTimer(window_, kSecondTimer, 1000);
}

TankPhase TankWindowController::Phase() const {
  // Stored takes precedence over the run's phase. An idle run means the entries are still being
  // set up.
  if (stored_) return TankPhase::Stored;
  switch (run_.Phase()) {
    case tank::RunPhase::Idle:
      break;
    case tank::RunPhase::Starting:
      return TankPhase::Starting;
    case tank::RunPhase::Running:
      return TankPhase::Running;
    case tank::RunPhase::Ended:
      return TankPhase::Ended;
  }
  return TankPhase::Setup;
}

TankFacts TankWindowController::Facts() const {
  TankFacts f;
  f.phase = Phase();
  f.points = session_ ? session_->Points().size() : 0;
  // In Setup only the ready state counts. Later, the states that LinkStands accepts also keep the
  // link ready.
  f.linkReady =
      sensor_.State() == kStateReady || (f.phase != TankPhase::Setup && LinkStands(sensor_.State()));
  // Capturing pauses while no level comes: the newest one is stale.
  if (run_.SensorSilent()) f.linkReady = false;
  f.resumable = resumable_.has_value();
  f.demo = static_cast<bool>(options_.demoPour);
  // A selection past the end of the points, as left after a delete, does not count.
  f.pointSelected = selected_.has_value() && *selected_ < f.points;
  return f;
}

bool TankWindowController::Allowed(int id) const {
  // An id that has no rule is never allowed.
  for (const TankControlRule& r : TankControlsFor(Facts()))
    if (r.id == id) return r.enabled;
  return false;
}

// ---- starting ---------------------------------------------------------------------------------

void TankWindowController::OnBegin() {
  // This check also guards against keys and stale clicks: a session begins only from Setup with a
  // ready sensor.
  if (Phase() != TankPhase::Setup || sensor_.State() != kStateReady) return;
  TankEntries e;
  e.portion = view_.Text(kIdTankPortion);
  e.start = view_.Text(kIdTankStart);
  e.volume = view_.Text(kIdTankVolume);
  e.poll = view_.Text(kIdTankPoll);
  e.rise = view_.Text(kIdTankRise);
  e.seconds = view_.Text(kIdTankSeconds);
  e.band = view_.Text(kIdTankBand);
  std::string error;
  // On a bad entry, the first error found is shown and nothing is opened.
  std::optional<tank::SessionParams> params = ParseTankEntries(e, error);
  if (!params) {
    view_.Inform(error);
    return;
  }
  params->sensorId = options_.sensorId;
  // The sensor id and the range top come from the connected sensor, not from the entries.
  params->rangeTop = tank::SensorRangeTop(sensor_.Params());
  // A new session file is named after this sensor and the current Unix time.
  Open(std::make_unique<tank::TankSession>(*params), tank::DefaultSessionPath(options_.sensorId, options_.unixNow()));
}

void TankWindowController::OnResume() {
  if (Phase() != TankPhase::Setup || !resumable_ || sensor_.State() != kStateReady) return;
  // Locked before it is read, so no other program adds points between the reading and the run.
  std::string target;
  // Claim tells the user when it fails. target may differ from the offered path when that path is
  // a link.
  if (!Claim(*resumable_, target)) return;
  std::string error;
  std::optional<tank::StoredSession> stored = tank::LoadSession(target, &error);
  if (!stored) {
    // Each failure after a successful claim releases the lock, so the file can be claimed again.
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
  // The entries show the stored settings, and the session continues with the points from the file.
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
  // The steps run in order: make the folder, lock the file (unless OnResume already holds it),
  // write the session, and only then make it current and begin the run. A failure at any step
  // leaves session_ unchanged.
  if (!tank::EnsureSessionFolder(path)) {
    view_.Inform("Не удалось сохранить сессию в файл " + ShownPath(path));
    return false;
  }
  if (!lock_.Held()) {
    const std::string given = path;
    // Claim may rewrite path to the link's target, and that target is then the file saved and
    // shown.
    if (!Claim(given, path)) return false;
  }
  if (!tank::SaveSession(path, *session)) {
    // This also releases a lock that OnResume took.
    lock_.Unlock();
    view_.Inform("Не удалось сохранить сессию в файл " + ShownPath(path));
    return false;
  }
  session_ = std::move(session);
  path_ = std::move(path);
  view_.SetText(kIdTankSessionPath, "Сессия: " + ShownPath(path_));
  // The run is attached to the session and its path before Begin, because its saves go to path_.
  run_.Attach(*session_, path_);
  run_.Begin();
  return true;
}

// Nothing goes to the sensor: the session is only shown, corrected and exported.
void TankWindowController::ShowStored(StoredTankSession stored) {
  ShowEntries(EntriesOf(stored.session.params));
  stored_ = true;
  // The points are moved out of the stored copy, which is not used again.
  session_ = std::make_unique<tank::TankSession>(stored.session.params, std::move(stored.session.points));
  path_ = std::move(stored.path);
  // The run is attached so that Save writes corrections back to the same file. Begin is never
  // called.
  run_.Attach(*session_, path_);
  // The earliest point's time becomes the chart's zero, so the first point sits at 0 seconds.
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

// ---- the run --------------------------------------------------------------------------------

void TankWindowController::OnTimerExpired(uint32_t timerId) {
  // The timer is set again on each expiry, so it keeps running until OnClose kills it.
  if (timerId != kSecondTimer) return;
  ShowStatus();
  ShowControls();
  loop_.SetTimer(window_, kSecondTimer, 1000);
}

void TankWindowController::OnNotice(uint32_t bits) {
  // Before a session exists, a notice only updates the controls.
  if (!session_) {
    ShowControls();
    return;
  }
  // The run is told whether this notice carries new values.
  run_.OnNotice((bits & kNoticeValues) != 0);
  ShowStatus();
  ShowControls();
}

void TankWindowController::ModeEntered() {
  if (options_.calibrationMode) options_.calibrationMode(true);
}

void TankWindowController::ModeToEnd() {
  if (options_.calibrationMode) options_.calibrationMode(false);
}

void TankWindowController::LevelRead(int64_t nowMs, int32_t level, bool afterGap) {
  // The first reading fixes the chart's zero, and later times are counted in seconds from it.
  if (!originMs_) originMs_ = nowMs;
  // After a gap: no line across it.
  if (afterGap) breaksMs_.push_back(nowMs);
  readings_.push_back({nowMs, level});
  // Once the list passes 7200 readings, one reading leaves from the front for each new one.
  if (readings_.size() > kMaxReadings) readings_.erase(readings_.begin());
  Refresh();
}

void TankWindowController::SaveFailed(const std::string&) {
  // Once: a full disk would otherwise ask after every reading.
  if (saveFailureShown_) return;
  saveFailureShown_ = true;
  view_.Inform("Не удалось сохранить сессию в файл " + ShownPath(path_));
}

// ---- the points -------------------------------------------------------------------------------

void TankWindowController::OnCapture() {
  // Space reaches here whatever the button shows: without a link the newest reading is stale.
  if (!Allowed(kIdTankCapture) || !session_->CaptureNow(Now())) return;
  // Every change to the points is saved first and then redrawn.
  Save();
  Refresh();
}

void TankWindowController::OnDeleteLast() {
  // Delete and redo work like capture: they act only while their rule allows it and the session
  // reports a change.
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
  // The index is kept even when it is out of range; Facts ignores such an index and ShowPoints
  // clears it.
  selected_ = index;
  // The litres of the selected point fill the correction field.
  if (session_ && index && *index < session_->Points().size())
    view_.SetText(kIdTankPointLitres, tank::NumberText(session_->Points()[*index].litres));
  ShowControls();
}

void TankWindowController::OnCorrectLitres() {
  if (!session_ || !selected_ || *selected_ >= session_->Points().size()) return;
  std::string text = view_.Text(kIdTankPointLitres);
  // A decimal comma is replaced with a point before parsing.
  for (char& c : text)
    if (c == ',') c = '.';
  const std::optional<double> litres = ParseNumber(text, kLooseNumber);
  // Values above 100000 are refused too, with the same message.
  if (!litres || *litres < 0 || *litres > 100000) {
    view_.Inform("Литры точки — число не меньше нуля");
    return;
  }
  // Nothing is saved or redrawn when the session refuses the correction.
  if (!session_->CorrectLitres(*selected_, *litres)) return;
  Save();
  Refresh();
}

void TankWindowController::OnExport() {
  // Export needs at least two points, as the export button's rule does.
  if (!session_ || session_->Points().size() < 2) return;
  size_t type = 0;
  std::string shownPath;
  // A stored session may be another sensor's than the one linked now.
  const std::string path = view_.AskTableFileName(TableFileName("tank-" + session_->Params().sensorId, 0), type, shownPath);
  // An empty path means the dialog was cancelled.
  if (path.empty()) return;
  const TableExportResult result = ExportTableFile(path, shownPath, session_->Table(), type);
  // A written file gets the information icon, and a failure gets the warning icon.
  if (result.written)
    view_.InformDone(result.text);
  else
    view_.Inform(result.text);
}

void TankWindowController::OnCertificate() {
  if (!Allowed(kIdTankCertificate) || !session_) return;
  // This is a copy edited in the dialog; the session receives it only inside the lambda given to
  // SaveDocument.
  tank::TankIdentity identity = session_->Params().identity;
  if (!view_.AskCertificateFields(identity)) return;
  // The file name comes from the vehicle, or from the sensor id when no vehicle was typed.
  const std::string& subject = identity.vehicle.empty() ? session_->Params().sensorId : identity.vehicle;
  DocumentSaveSteps steps;
  steps.askFileName = [this](const std::string& name, std::string& shown) { return view_.AskDocumentFileName(name, shown); };
  // Run later, when a button is pressed; the renderer runs them only while the window exists.
  steps.inform = [this](const std::string& text) { view_.Inform(text); };
  steps.offerToOpen = [this](const std::string& text, std::function<void()> open) { view_.OfferToOpen(text, std::move(open)); };
  // This is the opener set by SetDocumentOpener, or the system browser by default.
  steps.open = openDocument_;
  // The lambda captures identity by reference, so SaveDocument has to run it before this method
  // returns. It fills the sensor fields, stores them in the session, saves, and returns the
  // certificate's HTML.
  SaveDocument(steps, CertificateFileName(subject, options_.unixNow()), "Акт тарировки", [&] {
    FillSensorIdentity(identity);
    // The fields belong to the session: a later certificate, or one from the command line, has them.
    session_->SetIdentity(identity);
    Save();
    return documents::CertificateHtml(
        documents::CertificateFromSession(session_->Params(), session_->Points(), options_.unixNow(), ShownPath(path_)));
  });
}

void TankWindowController::FillSensorIdentity(tank::TankIdentity& identity) const {
  // Only a live session of the connected sensor takes the sensor's values; a stored session, or
  // another sensor's, keeps what was typed.
  if (stored_ || session_->Params().sensorId != options_.sensorId) return;
  const auto text = [this](uint32_t index) {
    const CZentrelValue* v = sensor_.Params().Value(index);
    std::string t;
    // An absent or invalid value gives empty text. The sensor's text is CP1251 and is converted to
    // UTF-8.
    if (v && v->valid) v->ToText(t);
    return Cp1251ToUtf8(t);
  };
  // Fields that are already filled are not overwritten.
  if (identity.sensorSerial.empty()) identity.sensorSerial = text(kParamSerial);
  if (identity.sensorFirmware.empty()) identity.sensorFirmware = text(kParamFirmware);
}

void TankWindowController::OnDemoPour() {
  if (!Allowed(kIdTankDemoPour) || !session_) return;
  // Each press pours one portion of the session.
  options_.demoPour(session_->Params().portion);
}

bool TankWindowController::OnKey(uint32_t code, bool focusInEdit) {
  // Enter is consumed, and Space captures only while running and when focus is not in an edit
  // field.
  const TankKeyOutcome outcome = TankWindowKey(code, focusInEdit, Phase());
  if (outcome.capture) OnCapture();
  return outcome.consumed;
}

void TankWindowController::OnClose() {
  loop_.KillTimer(window_, kSecondTimer);
  // A stored session was saved at each correction; a file only viewed stays untouched.
  if (session_ && !stored_) Save();
  // Closed once: a second close (the view's destruction) does not end the mode again.
  run_.Leave();
}

// ---- what the window shows --------------------------------------------------------------------

void TankWindowController::Refresh() {
  // ShowPoints clears a selection past the end before the view shows it.
  ShowStatus();
  ShowPoints();
  ShowControls();
  // Until an origin is set, the current time is used, so points taken before it are left off the
  // time chart.
  view_.ShowCharts(MakeTankChartData(readings_, session_ ? session_->Points() : std::vector<tank::CapturedPoint>{},
                                     originMs_.value_or(Now()), breaksMs_));
}

void TankWindowController::ShowStatus() {
  std::string text;
  switch (Phase()) {
    case TankPhase::Setup:
      text = sensor_.State() == kStateReady ? "Задайте порцию и нажмите «Начать»" : "Датчик не готов: дождитесь связи с ним";
      break;
    case TankPhase::Starting:
    case TankPhase::Running:
    case TankPhase::Ended:
      text = run_.StatusText();
      break;
    case TankPhase::Stored:
      text = kStoredSessionStatus;
      break;
  }
  // The view is written only when the text changes, because the timer calls this every second.
  if (text == shownStatus_) return;
  shownStatus_ = text;
  view_.SetText(kIdTankStatus, text);
}

void TankWindowController::ShowControls() {
  for (const TankControlRule& r : TankControlsFor(Facts())) {
    // Each pass sets both visibility and the enabled state for every rule.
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
    // A selection left past the end, after a deletion shortened the list, is cleared here.
    if (selected_ && *selected_ >= points.size()) selected_.reset();
  }
  view_.ShowPoints(rows, selected_);
  view_.ShowChecks(checks);
}

}  // namespace zentrel
