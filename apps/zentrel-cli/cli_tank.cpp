#include "apps/zentrel-cli/cli_tank.h"

#include <cctype>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "apps/zentrel-cli/cli_documents.h"
#include "apps/zentrel-cli/cli_session.h"
#include "foundation/file_lock.h"
#include "foundation/json_value.h"
#include "foundation/message_loop.h"
#include "foundation/text_codec.h"
#include "sensor_control/settings.h"
#include "tank/calibration_mode_exit.h"
#include "tank/calibration_run.h"
#include "tank/level_source.h"
#include "tank/number_text.h"
#include "tank/sensor_table.h"
#include "tank/session_files.h"
#include "tank/session_store.h"
#include "tank/table_formats.h"
#include "tank/table_loader.h"
#include "tank/tank_session.h"

namespace zentrel::cli {
namespace {

using tank::TankSession;

// Ctrl+C during a calibration: the handler only counts; the session's loop sees the count and
// ends the session the way "q" does, so the sensor still leaves its calibration mode.
volatile std::sig_atomic_t g_interrupts = 0;

extern "C" void CountInterrupt(int) {
  g_interrupts = g_interrupts + 1;
  std::signal(SIGINT, CountInterrupt);  // some platforms reset the handler on delivery
}

class InterruptCount {
public:
  InterruptCount() {
    g_interrupts = 0;
    previous_ = std::signal(SIGINT, CountInterrupt);
  }
  ~InterruptCount() { std::signal(SIGINT, previous_ == SIG_ERR ? SIG_DFL : previous_); }
  InterruptCount(const InterruptCount&) = delete;
  InterruptCount& operator=(const InterruptCount&) = delete;
  static int Count() { return g_interrupts; }

private:
  void (*previous_)(int) = SIG_DFL;
};

void Out(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void Progress(const Options& o, const std::string& text) {
  if (o.quiet) return;
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

const char* KindName(tank::CheckKind kind) {
  switch (kind) {
    case tank::CheckKind::NotRising: return "not_rising";
    case tank::CheckKind::SmallRise: return "small_rise";
    case tank::CheckKind::RangeEnd: return "range_end";
    case tank::CheckKind::TooMany: return "too_many";
  }
  return "";
}

// Writes every export; the files written go to `written`. False when one failed (said on stderr).
// Writes the exports; what was done to the points on the way goes to stderr and `notes`.
bool Export(const Options& o, const tank::CalibrationTable& table, std::vector<std::string>& written,
            std::vector<std::string>& notes) {
  bool ok = true;
  for (const auto& [format, path] : o.tank.exports) {
    std::string error;
    std::vector<std::string> said;
    if (tank::WriteTableFile(path, table, format, error, o.tank.exportOptions, &said)) {
      written.push_back(path);
      for (const std::string& note : said) {
        std::fprintf(stderr, "zentrel-cli: %s: %s\n", path.c_str(), note.c_str());
        notes.push_back(path + ": " + note);
      }
    } else {
      std::fprintf(stderr, "zentrel-cli: %s: %s\n", path.c_str(), error.c_str());
      ok = false;
    }
  }
  return ok;
}

void WriteStrings(json::Writer& w, std::string_view key, const std::vector<std::string>& texts) {
  w.Key(key).BeginArray();
  for (const std::string& text : texts) w.Value(text);
  w.EndArray();
}

std::string ResultJson(const tank::CalibrationTable& table, const std::vector<tank::Check>& checks,
                       const std::vector<bool>& manual, const std::string& sessionPath,
                       const std::vector<std::string>& written, const std::vector<std::string>& notes,
                       const std::string& saveError) {
  json::Writer w;
  w.BeginObject().Key("points").BeginArray();
  for (size_t i = 0; i < table.size(); ++i) {
    w.BeginObject().Key("level").Number(tank::NumberText(table[i].level));
    w.Key("litres").Number(tank::NumberText(table[i].litres));
    if (i < manual.size()) w.Field("manual", static_cast<bool>(manual[i]));
    w.EndObject();
  }
  w.EndArray().Key("checks").BeginArray();
  for (const tank::Check& c : checks) {
    w.BeginObject().Field("point", static_cast<int64_t>(c.point)).Field("kind", KindName(c.kind)).Field("text", c.text);
    w.EndObject();
  }
  w.EndArray();
  if (!sessionPath.empty()) w.Field("session", sessionPath);
  if (!saveError.empty()) w.Field("session_saved", false).Field("session_error", saveError);
  WriteStrings(w, "files", written);
  WriteStrings(w, "notes", notes);
  return w.EndObject().Text() + "\n";
}

// saveError: why the session file could not be kept up to date ("" when it is).
std::string ResultText(const Options& o, const tank::CalibrationTable& table, const std::vector<tank::Check>& checks,
                       const std::vector<bool>& manual, const std::string& sessionPath,
                       const std::vector<std::string>& written, const std::vector<std::string>& notes,
                       const std::string& saveError = "") {
  if (o.json) return ResultJson(table, checks, manual, sessionPath, written, notes, saveError);
  std::string s = "point  level  litres\n";
  for (size_t i = 0; i < table.size(); ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "%5zu  %5s  %6s%s\n", i + 1, tank::NumberText(table[i].level, 1).c_str(),
                  tank::NumberText(table[i].litres).c_str(), i < manual.size() && manual[i] ? "  (by hand)" : "");
    s += line;
  }
  for (const tank::Check& c : checks) s += "check: " + c.text + "\n";
  if (!sessionPath.empty()) s += "session: " + sessionPath + (saveError.empty() ? "" : " (not saved: " + saveError + ")") + "\n";
  for (const std::string& path : written) s += "written: " + path + "\n";
  return s;
}

std::string SensorText(CliSession& session, uint32_t index) {
  const CZentrelValue* v = session.Sensor().Data().Value(index);
  if (!v || !v->valid) return {};
  std::string text;
  v->ToText(text);
  return Cp1251ToUtf8(text);
}

// The certificate when asked for; false when it could not be written.
bool Certificate(const Options& o, const tank::SessionParams& params, const std::vector<tank::CapturedPoint>& points,
                 const std::string& sessionPath, std::vector<std::string>& written) {
  if (!o.tank.certificate) return true;
  if (!WriteCertificate(*o.tank.certificate, params, points, sessionPath)) return false;
  written.push_back(*o.tank.certificate);
  return true;
}

// A stored session to go on with: the connected sensor's own, locked for this run.
std::unique_ptr<TankSession> ResumeSession(const Options& o, const std::string& path, const std::string& sensorId,
                                           int& code) {
  std::string error;
  auto stored = tank::LoadSession(path, &error);
  if (!stored) {
    std::fprintf(stderr, "zentrel-cli: %s: %s\n", path.c_str(), error.c_str());
    code = kExitUsage;
    return nullptr;
  }
  if (!tank::SessionIsFor(stored->params, sensorId)) {
    std::fprintf(stderr, "zentrel-cli: %s: the session is of sensor %s, the sensor linked is %s\n", path.c_str(),
                 stored->params.sensorId.c_str(), sensorId.c_str());
    code = kExitRefused;
    return nullptr;
  }
  ApplyIdentityOptions(o.tank, stored->params.identity);
  return std::make_unique<TankSession>(stored->params, stored->points);
}

// A new session from the options and the sensor's range.
std::unique_ptr<TankSession> NewSession(const Options& o, CliSession& session) {
  tank::SessionParams p;
  p.sensorId = AppSettings().sensorId;
  p.portion = *o.tank.portion;
  p.start = o.tank.start;
  p.tankVolume = o.tank.tankVolume;
  if (o.tank.rise) p.rule.rise = *o.tank.rise;
  if (o.tank.band) p.rule.band = *o.tank.band;
  if (o.tank.settleSeconds) p.rule.seconds = *o.tank.settleSeconds;
  p.pollSeconds = o.tank.pollSeconds;
  ApplyIdentityOptions(o.tank, p.identity);
  p.identity.sensorSerial = SensorText(session, kParamSerial);
  p.identity.sensorFirmware = SensorText(session, kParamFirmware);
  p.rangeTop = tank::SensorRangeTop(session.Sensor().Data());
  return std::make_unique<TankSession>(p);
}

// The session to run, its file claimed for this run alone (a second run of one session ends at
// once); `path` is the file written. nullptr with the exit status in `code` when it cannot run.
std::unique_ptr<TankSession> MakeSession(const Options& o, CliSession& link, FileLock& lock, std::string& path, int& code) {
  const std::string sensorId = AppSettings().sensorId;
  const std::string given = o.tank.resume ? *o.tank.resume
                            : o.out       ? *o.out
                                          : tank::DefaultSessionPath(sensorId, static_cast<int64_t>(std::time(nullptr)));
  std::string detail;
  if (!o.tank.resume && !tank::EnsureSessionFolder(given)) {
    detail = "cannot make the folder of " + given;
  } else {
    switch (tank::ClaimSessionFile(given, lock, path, detail)) {
      case FileLock::Result::Locked: return o.tank.resume ? ResumeSession(o, path, sensorId, code) : NewSession(o, link);
      case FileLock::Result::HeldElsewhere:
        detail = "the session " + path + " is in use by another program" + (detail.empty() ? "" : " (process " + detail + ")");
        break;
      case FileLock::Result::Failed: break;
    }
  }
  std::fprintf(stderr, "zentrel-cli: %s\n", detail.c_str());
  code = kExitRefused;
  return nullptr;
}

// The CLI's state machine as a calibration run's level source.
class CliLevelSource : public tank::ILevelSource {
public:
  explicit CliLevelSource(CSensor& sensor) : sensor_(sensor) {}
  tank::LinkState Link() const override { return tank::LinkStateOf(sensor_.State()); }
  bool Send(int commandKind) override { return sensor_.SendParameterCommand(commandKind, false) != 0; }
  SensorParameters& Data() override { return sensor_.Data(); }

private:
  CSensor& sensor_;
};

// The run's prompts, progress and ending rules on the terminal; the run itself is tank/'s.
struct Run : tank::ICalibrationRunEvents {
  const Options& o;
  CliSession& link;
  TankSession& session;
  std::string path;
  tank::CalibrationModeExit& exit;
  bool interactive;
  tank::CalibrationRun* run = nullptr;
  int64_t lastRiseMs = 0;
  std::string shownStatus;
  size_t shownChecks = 0;
  std::string saveError;  // the first save that failed: the run then fails, whatever else it did
  bool quit = false;

  Run(const Options& options, CliSession& l, TankSession& s, std::string file, tank::CalibrationModeExit& e,
      bool typing)
      : o(options), link(l), session(s), path(std::move(file)), exit(e), interactive(typing) {}

  void ModeEntered() override { exit.ModeEntered(); }
  void ModeToEnd() override { exit.Request(); }
  void LevelRead(int64_t nowMs, int32_t, bool) override {
    if (session.Rising()) lastRiseMs = nowMs;
    ShowStatus();
  }
  void PointTaken() override {
    if (interactive) std::fputc('\a', stderr);  // the cue that a point was taken
  }
  void Changed() override { ShowStatus(); }
  void SaveFailed(const std::string& error) override {
    std::fprintf(stderr, "zentrel-cli: cannot save the session to %s: %s\n", path.c_str(), error.c_str());
    if (saveError.empty()) saveError = error;
  }

  void ShowStatus() {
    const std::string status = run->StatusText();
    if (status != shownStatus) Progress(o, status);
    shownStatus = status;
    const auto checks = session.Checks();
    for (size_t i = shownChecks; i < checks.size(); ++i) Progress(o, "Проверка: " + checks[i].text);
    shownChecks = checks.size();
  }
  // What the person typed: false when the session is to end.
  bool Typed(const std::string& line, int64_t now) {
    if (line == "q" || line == "Q") return false;
    const bool edit = line.empty() || line == "u" || line == "U";
    if (edit && !run->Capturing()) {
      // Without a fresh level the newest reading is stale, as in the window.
      Progress(o, run->StatusText());
      return true;
    }
    if (line == "u" || line == "U") {
      if (session.DeleteLast()) Progress(o, "Последняя точка удалена");
      run->Save();
    } else if (line.empty()) {
      if (session.CaptureNow(now)) {
        run->Save();
        Progress(o, session.StatusText(now));
      }
    } else {
      Progress(o, "Enter — записать точку, u — удалить последнюю, q — закончить");
    }
    return true;
  }
  bool Done(int64_t now) const {
    if (session.Full()) return true;
    if (o.tank.points && static_cast<int>(session.Points().size()) >= *o.tank.points) return true;
    return o.tank.automatic && now - lastRiseMs >= static_cast<int64_t>(o.tank.idleSeconds * 1000);
  }
  // Checked at least every 100 ms while the loop waits.
  bool Over(int64_t now) {
    std::string line;
    if (interactive && TypedLine(line) && !Typed(line, now)) quit = true;
    return quit || Done(now) || run->Phase() == tank::RunPhase::Ended;
  }

  int Go(tank::CalibrationRun& calibration) {
    run = &calibration;
    TMessageLoop& loop = TMessageLoop::Current();
    lastRiseMs = loop.NowMs();
    if (!run->Begin()) return link.Sensor().State() == CSensor::Ready ? kExitUsage : kExitLinkEnded;
    if (interactive) Progress(o, "Enter — записать точку, u — удалить последнюю, q — закончить");
    const int code = link.Wait([&] { return Over(loop.NowMs()); });
    // A link ended for good ends the run without an end of the wait's own.
    if (code == kExitDone && run->Phase() == tank::RunPhase::Ended) return kExitLinkEnded;
    return code;
  }
};

// Takes the sensor out of the calibration mode and reads the flag back: on every way out of the
// session. A read that Ctrl+C broke off is let finish first; a second Ctrl+C gives up.
int LeaveCalibrationMode(const Options& o, CliSession& link, tank::CalibrationModeExit& exit) {
  if (!exit.Needed()) return kExitDone;
  link.SetGiveUp([] { return InterruptCount::Count() > 1; });
  exit.Request();
  Progress(o, "Выключение режима тарировки");
  using Outcome = tank::CalibrationModeExit::Outcome;
  Outcome outcome = Outcome::Nothing;
  const int code = link.Wait([&] {
    if (outcome == Outcome::Nothing) outcome = exit.Advance();
    return outcome != Outcome::Nothing;
  });
  if (outcome == Outcome::Left) {
    Progress(o, "Режим тарировки выключен (TT = 0)");
    return kExitDone;
  }
  if (outcome == Outcome::Failed) {
    std::fprintf(stderr, "zentrel-cli: the calibration mode was not switched off: %s\n",
                 exit.Failure().c_str());
    return kExitRefused;
  }
  std::fprintf(
      stderr,
      "zentrel-cli: the sensor may still be in its calibration mode (TT): no link to switch it back\n");
  return code == kExitDone ? kExitLinkEnded : code;
}

std::vector<bool> ManualFlags(const TankSession& s) {
  std::vector<bool> manual;
  for (const auto& p : s.Points()) manual.push_back(p.manual);
  return manual;
}

}  // namespace

int RunTankCalibrate(const Options& o, CliSession& link) {
  if (SensorTypeFromId(AppSettings().sensorId) != kSensorTypeFuel) {
    std::fprintf(stderr, "zentrel-cli: tank calibration is for fuel-level sensors (IDs E followed by six or more digits)\n");
    return kExitUsage;
  }
  FileLock lock;
  std::string path;
  int code = kExitDone;
  std::unique_ptr<TankSession> session = MakeSession(o, link, lock, path, code);
  if (!session) return code;
  std::string error;
  if (!tank::SaveSession(path, *session, &error)) {
    std::fprintf(stderr, "zentrel-cli: cannot save the session to %s: %s\n", path.c_str(), error.c_str());
    return kExitRefused;
  }
  Progress(o, "Сессия: " + path);
  // From here the session's own status line says what matters; the state machine's texts for a
  // poll every 2 s would bury it.
  link.ShowStatusTexts(false);
  const InterruptCount interrupts;
  link.SetGiveUp([] { return InterruptCount::Count() > 0; });
  CliLevelSource source(link.Sensor());
  tank::CalibrationModeExit exit(source);
  Run run(o, link, *session, path, exit, !o.tank.automatic && StdinIsTerminal());
  tank::CalibrationRun calibration(source, run);
  calibration.Attach(*session, path);
  link.SetNoticeObserver([&](uint32_t bits) { calibration.OnNotice((bits & CSensor::kUpdateValues) != 0); });
  code = run.Go(calibration);
  if (calibration.Phase() != tank::RunPhase::Idle) calibration.Save();
  // Whatever ended the session, the mode goes; a link that is gone for good cannot be told.
  calibration.Leave();
  link.SetNoticeObserver({});
  const int left = LeaveCalibrationMode(o, link, exit);
  if (code == kExitStopped) Progress(o, "Прервано (Ctrl+C); сессия сохранена: " + path);
  std::vector<std::string> written;
  std::vector<std::string> notes;
  bool exported = Export(o, session->Table(), written, notes);
  exported = Certificate(o, session->Params(), session->Points(), path, written) && exported;
  Out(ResultText(o, session->Table(), session->Checks(), ManualFlags(*session), path, written, notes,
                 run.saveError));
  if (code != kExitDone) {
    if (code == kExitLinkEnded) std::fprintf(stderr, "zentrel-cli: %s; the session is kept in %s\n", link.Reason().c_str(), path.c_str());
    return code;
  }
  if (left != kExitDone) return left;
  return exported && run.saveError.empty() ? kExitDone : kExitRefused;
}

int RunTableExport(const Options& o, CliSession& link) {
  const int code = link.RunOperation([&] { return link.Sensor().SendParameterCommand(CmdGetTable, false); });
  if (code != kExitDone) return code;
  const tank::CalibrationTable table = tank::SensorOwnTable(link.Sensor().Data());
  std::vector<std::string> written;
  std::vector<std::string> notes;
  const bool exported = Export(o, table, written, notes);
  Out(ResultText(o, table, {}, {}, "", written, notes));
  return exported ? kExitDone : kExitRefused;
}

// A stored calibration session, re-opened without its sensor: its points, checks and exports.
int RunStoredSession(const Options& o, tank::StoredSession stored) {
  ApplyIdentityOptions(o.tank, stored.params.identity);
  const TankSession session(stored.params, stored.points);
  std::vector<std::string> written;
  std::vector<std::string> notes;
  bool exported = Export(o, session.Table(), written, notes);
  exported = Certificate(o, stored.params, stored.points, o.tank.input, written) && exported;
  Out(ResultText(o, session.Table(), session.Checks(), ManualFlags(session), o.tank.input, written, notes));
  return exported ? kExitDone : kExitRefused;
}

int RunConvertTable(const Options& o) {
  std::string error;
  auto loaded = tank::LoadTableFile(o.tank.input, &error);
  if (!loaded) {
    std::fprintf(stderr, "zentrel-cli: %s: %s\n", o.tank.input.c_str(), error.c_str());
    return kExitRefused;
  }
  if (loaded->session) return RunStoredSession(o, *loaded->session);
  if (o.tank.certificate) {
    std::fprintf(stderr, "zentrel-cli: a certificate is made from a calibration session (SESSION.json), not a table\n");
    return kExitUsage;
  }
  std::vector<std::string> written;
  std::vector<std::string> notes;
  const bool exported = Export(o, loaded->table, written, notes);
  Out(ResultText(o, loaded->table, tank::CheckTable(loaded->table, 4095), {}, "", written, notes));
  return exported ? kExitDone : kExitRefused;
}

}  // namespace zentrel::cli
