/*
 * Runs the history commands: backup, history, diff, restore and make-profile. History,
 * make-profile and a diff of two files work on snapshot and profile files alone. Backup, restore
 * and a one-file diff use the connected sensor through CliSession, reading a fuel sensor's
 * calibration table first where it is compared or kept. Restore hands the loaded target to
 * RunRestore together with CliRestoreLink, which sends commands over the session, asks for
 * confirmation and keeps the last link code; RestoreExit then turns the result into an exit code.
 * Results go to stdout as text, or as one JSON document with --json; messages go to stderr.
 */
#include "apps/zentrel-cli/cli_history.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "apps/zentrel-cli/cli_session.h"
#include "apps/zentrel-cli/cli_tank.h"
#include "foundation/data_folder.h"
#include "foundation/file.h"
#include "foundation/json_value.h"
#include "foundation/text_codec.h"
#include "foundation/utc_time.h"
#include "sensor_control/settings.h"
#include "sensor_history/history_hook.h"
#include "sensor_history/history_store.h"
#include "sensor_history/profile.h"
#include "sensor_history/restore.h"
#include "sensor_history/setting_limits.h"

namespace zentrel::cli {
namespace {

// Flushed at once so that stdout output is written before any later stderr message.
void PrintOut(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// Prints the message prefixed with the program name and returns the code, so callers can write
// `return Fail(...)`; the default code is kExitRefused.
int Fail(const std::string& message, int code = kExitRefused) {
  std::fprintf(stderr, "zentrel-cli: %s\n", message.c_str());
  return code;
}

// An absent value shows as a fixed placeholder; a present one is converted from CP1251 to UTF-8.
std::string Shown(const std::optional<std::string>& text) { return text ? Cp1251ToUtf8(*text) : "нд"; }

// A snapshot or a profile, whichever the file holds.
bool LoadTarget(const std::string& path, history::RestoreTarget& target, bool& isProfile, std::string& error) {
  std::string text;
  if (!history::ReadTextFile(path, text, error)) return false;
  std::string snapshotError;
  // The snapshot form is tried first, and the profile form only when that does not parse. A
  // snapshot that parses but fails the check is therefore refused without falling back to the
  // profile form.
  if (history::SnapshotFromJson(text, target.settings, snapshotError)) {
    isProfile = false;
    // A snapshot covers every setting, so its restriction list is emptied.
    target.only.clear();
    // A snapshot edited by hand in one of a setting's two forms is refused, not half believed.
    std::string setting;
    if (history::CheckSettingsToWrite(target.settings, nullptr, setting, error)) return true;
    error = path + ": " + error;
    return false;
  }
  history::Profile profile;
  std::string profileError;
  if (history::ProfileFromJson(text, profile, profileError)) {
    isProfile = true;
    // A profile limits the target to the setting names it holds.
    target = {profile.AsSnapshot(), profile.Names()};
    return true;
  }
  // Say what was wrong as the kind of file it claims to be.
  error = path + ": " + (text.find("zentrel-settings-profile") != std::string::npos ? profileError : snapshotError);
  return false;
}

// Unlike LoadTarget, accepts only a snapshot and does not run the write check; failures get the
// path prefixed.
bool LoadSnapshot(const std::string& path, history::Snapshot& out, std::string& error) {
  std::string text;
  if (!history::ReadTextFile(path, text, error)) return false;
  if (history::SnapshotFromJson(text, out, error)) return true;
  error = path + ": " + error;
  return false;
}

// Identifying fields only; the setting values themselves are left out.
void SnapshotSummaryJson(json::Writer& json, const history::Snapshot& s) {
  json.BeginObject();
  json.Field("sensor", Cp1251ToUtf8(s.sensorId));
  json.Field("type", static_cast<int64_t>(s.sensorType));
  json.Field("serial", Cp1251ToUtf8(s.serial));
  json.Field("firmware", Cp1251ToUtf8(s.firmware));
  json.Field("time", s.time);
  json.Field("table", s.hasTable);
  json.EndObject();
}

// The sensor's current parameters as a snapshot stamped with the system time. The ID comes from
// the app settings, and the type is derived from that ID rather than from the sensor's answer.
history::Snapshot SensorNow(CliSession& session) {
  const Settings& s = AppSettings();
  return history::TakeSnapshot(session.Sensor().Data(), s.sensorId, SensorTypeFromId(s.sensorId), history::SystemUnixTime());
}

// Prints the message for a link-ended, time-out or usage code and returns the code unchanged; any
// other code prints nothing.
int LinkEnded(CliSession& session, int code) {
  if (code == kExitLinkEnded) std::fprintf(stderr, "zentrel-cli: %s\n", session.Reason().c_str());
  if (code == kExitTimeout) std::fprintf(stderr, "zentrel-cli: time-out\n");
  if (code == kExitUsage) std::fprintf(stderr, "zentrel-cli: the sensor is not ready for this command\n");
  return code;
}

// A fuel sensor's table, for a backup or a diff of a snapshot that has one. A refusal (the table
// needs the sensor password) leaves the snapshot without it.
int ReadTableIfFuel(CliSession& session) {
  // A sensor of any other type returns kExitDone without sending any operation.
  if (SensorTypeFromId(AppSettings().sensorId) != kSensorFuel) return kExitDone;
  int code = session.RunOperation([&] { return session.Sensor().SendParameterCommand(CmdGetTable, false); });
  if (code != kExitDone) return code;
  // A refusal still ends with kExitDone, so the caller goes on and takes its snapshot anyway.
  if (session.Sensor().Data().refusalFlag > 0) {
    std::fprintf(stderr, "zentrel-cli: the sensor refused to send its calibration table; it is left out\n");
  }
  return kExitDone;
}

std::string DefaultBackupName(const history::Snapshot& s) {
  std::string stamp = UtcTimeText(s.time, history::kSnapshotTimePattern);  // "2026-12-13 17:05:09"
  std::string compact;
  for (char c : stamp) {
    // Only digits are kept and the space becomes '-'. A stamp of the form "YYYY-MM-DD hh:mm:ss"
    // yields "YYYYMMDD-hhmmss", and the file name becomes "<sensor>-YYYYMMDD-hhmmss.json".
    if (c >= '0' && c <= '9') compact += c;
    if (c == ' ') compact += '-';
  }
  return Cp1251ToUtf8(s.sensorId) + "-" + compact + ".json";
}

// --- offline ---

// The settings each stored snapshot changed against the one before it.
int History(const Options& o) {
  // --sensor takes precedence over the settings file; the ID is converted to CP1251, the form the
  // history store is searched with.
  const std::string id = Utf8ToCp1251(o.sensorId.value_or(Cp1251ToUtf8(AppSettings().sensorId)));
  if (!history::UsableSensorId(id)) return Fail("history needs a sensor ID (--sensor ID)", kExitUsage);
  const std::vector<history::HistoryEntry> entries = history::ListHistory(history::HistoryFolder(), id);
  json::Writer w;
  w.BeginObject().Field("sensor", Cp1251ToUtf8(id)).Field("folder", history::HistoryFolder() + Cp1251ToUtf8(id));
  w.Key("snapshots").BeginArray();
  std::string text;
  std::optional<history::Snapshot> previous;
  for (const history::HistoryEntry& e : entries) {
    history::Snapshot s;
    std::string error;
    const bool read = LoadSnapshot(e.path, s, error);
    std::vector<std::string> changed;
    // Each readable snapshot is compared with the last readable one before it; the first readable
    // one has nothing to compare with.
    if (read && previous) {
      for (const history::Difference& d : CompareSettings(*previous, s)) changed.push_back(d.name);
    }
    w.BeginObject().Field("file", e.path);
    if (read) w.Field("time", UtcTimeText(s.time, history::kSnapshotTimePattern) + " UTC");
    else w.Field("error", error);
    w.Key("changed").BeginArray();
    for (const std::string& name : changed) w.Value(Cp1251ToUtf8(name));
    w.EndArray().EndObject();
    text += (read ? UtcTimeText(s.time, history::kSnapshotTimePattern) + " UTC" : std::string("unreadable")) + "  " + e.path;
    if (!read) text += "  (" + error + ")";
    else if (!previous) text += "  (first)";
    else text += "  changed: " + history::JoinNames(changed);
    text += "\n";
    // An unreadable entry never becomes `previous`, so the next readable snapshot is compared with
    // the one before the gap.
    if (read) previous = std::move(s);
  }
  w.EndArray().EndObject();
  // The JSON and the text are both built, and only one is printed. With no entries, the text names
  // the folder that was searched instead of printing nothing.
  if (o.json) PrintOut(w.Text() + "\n");
  else PrintOut(entries.empty() ? "no snapshots of " + Cp1251ToUtf8(id) + " in " + history::HistoryFolder() + "\n" : text);
  return kExitDone;
}

// `sides` writes the fields naming the two sides ahead of "differs". The exit code is kExitRefused
// when anything differs and kExitDone when nothing does.
int PrintDiff(const Options& o, const std::vector<history::Difference>& d, const std::function<void(json::Writer&)>& sides) {
  if (o.json) {
    json::Writer w;
    w.BeginObject();
    sides(w);
    w.Field("differs", !d.empty());
    w.Key("differences");
    DifferencesJson(w, d);
    w.EndObject();
    PrintOut(w.Text() + "\n");
  } else {
    PrintOut(d.empty() ? "no differences\n" : DifferencesText(d));
  }
  return d.empty() ? kExitDone : kExitRefused;
}

// files[0] may be a snapshot or a profile, but files[1] must be a snapshot. A different sensor
// type only prints a note: the comparison still runs, limited to the profile's names when the left
// file is a profile.
int DiffFiles(const Options& o) {
  history::RestoreTarget left;
  bool leftIsProfile = false;
  history::Snapshot right;
  std::string error;
  if (!LoadTarget(o.files[0], left, leftIsProfile, error)) return Fail(error, kExitUsage);
  if (!LoadSnapshot(o.files[1], right, error)) return Fail(error, kExitUsage);
  if (left.settings.sensorType != right.sensorType) {
    std::fprintf(stderr, "zentrel-cli: note: the files are of different sensor types (%s, %s)\n",
                 history::SensorTypeName(left.settings.sensorType).c_str(), history::SensorTypeName(right.sensorType).c_str());
  }
  const std::vector<history::Difference> d = history::CompareSettings(left.settings, right, left.Only());
  return PrintDiff(o, d, [&](json::Writer& w) {
    w.Field("left_file", o.files[0]).Field("right_file", o.files[1]);
    w.Key("right");
    SnapshotSummaryJson(w, right);
  });
}

// Keeps the settings named in o.keep. *o.out is dereferenced unchecked, so --out must be set
// before this runs; the file is written atomically with mode 0644.
int MakeProfileFile(const Options& o) {
  history::Snapshot snapshot;
  std::string error;
  if (!LoadSnapshot(o.files[0], snapshot, error)) return Fail(error, kExitUsage);
  history::Profile profile;
  if (!history::MakeProfile(snapshot, o.keep, profile, error)) return Fail(error, kExitUsage);
  if (!WriteFileAtomically(*o.out, history::ProfileToJson(profile), 0644)) return Fail("cannot write " + *o.out);
  if (o.json) {
    json::Writer w;
    w.BeginObject().Field("file", *o.out).Field("sensor_type", static_cast<int64_t>(profile.sensorType));
    w.Key("settings").BeginArray();
    for (const std::string& name : profile.Names()) w.Value(Cp1251ToUtf8(name));
    w.EndArray().EndObject();
    PrintOut(w.Text() + "\n");
  } else {
    PrintOut("profile for " + history::SensorTypeName(profile.sensorType) + " sensors: " + history::JoinNames(profile.Names()) + "\n" +
             "written to " + *o.out + "\n");
  }
  return kExitDone;
}

// --- on the connected sensor ---

int Backup(const Options& o, CliSession& session) {
  // The table is read before the snapshot is taken so the backup can hold it; a link failure is
  // reported and its code returned.
  if (int code = ReadTableIfFuel(session); code != kExitDone) return LinkEnded(session, code);
  const history::Snapshot s = SensorNow(session);
  // Without --out, the file goes into the current directory under DefaultBackupName.
  const std::string path = o.out.value_or(DefaultBackupName(s));
  if (!WriteFileAtomically(path, history::SnapshotToJson(s), 0644)) return Fail("cannot write " + path);
  if (o.json) {
    json::Writer w;
    w.BeginObject().Field("file", path).Key("snapshot");
    SnapshotSummaryJson(w, s);
    w.Field("values", static_cast<int64_t>(s.values.size())).EndObject();
    PrintOut(w.Text() + "\n");
  } else {
    PrintOut(std::to_string(s.values.size()) + " values" + (s.hasTable ? " and the table" : "") + " written to " +
             path + "\n");
  }
  return kExitDone;
}

int DiffSensor(const Options& o, CliSession& session) {
  history::RestoreTarget target;
  bool isProfile = false;
  std::string error;
  if (!LoadTarget(o.files[0], target, isProfile, error)) return Fail(error, kExitUsage);
  // The table is read only when the file holds one to compare with.
  if (target.settings.hasTable) {
    if (int code = ReadTableIfFuel(session); code != kExitDone) return LinkEnded(session, code);
  }
  const history::Snapshot now = SensorNow(session);
  // A type mismatch is only a note; the comparison still runs.
  if (target.settings.sensorType != now.sensorType) {
    std::fprintf(stderr, "zentrel-cli: note: the file is for %s sensors, the sensor is of type %s\n",
                 history::SensorTypeName(target.settings.sensorType).c_str(), history::SensorTypeName(now.sensorType).c_str());
  }
  const std::vector<history::Difference> d = history::CompareSettings(target.settings, now, target.Only());
  return PrintDiff(o, d, [&](json::Writer& w) {
    w.Field("left_file", o.files[0]).Field("profile", isProfile);
    w.Key("right");
    SnapshotSummaryJson(w, now);
  });
}

// "would write: wm_sm 5, wm_tc выключена" a line per write: the values the commands carry.
std::string PlanText(const history::RestoreResult& r, const history::RestoreTarget& target, const char* head = "to write: ") {
  // One line per planned write, with its values joined by ", ". Used for the confirmation prompt,
  // and with the head "would write: " for --dry-run.
  std::string text;
  for (size_t i = 0; i < r.writes.size(); ++i) {
    std::string line;
    for (const std::string& value : history::WriteValues(r, i, target)) line += (line.empty() ? "" : ", ") + value;
    text += head + line + "\n";
  }
  return text;
}

// The restore engine's handle on the sensor: Values and Now read the session's sensor data, and
// Send runs one parameter command and keeps its code for RestoreExit. SetTarget must be called
// before Confirm prints a plan, because target_ starts as null.
class CliRestoreLink : public history::IRestoreLink {
public:
  CliRestoreLink(CliSession& session, bool yes) : session_(session), yes_(yes) {}
  SensorParameters& Values() override { return session_.Sensor().Data(); }
  history::Snapshot Now() override { return SensorNow(session_); }
  bool Send(int command) override {
    // Only the latest command's code is kept, so a later success replaces an earlier failure code.
    code_ = session_.RunOperation([&] { return session_.Sensor().SendParameterCommand(command, false); });
    return code_ == kExitDone;
  }
  // --yes answers; on a terminal the user does; a script without --yes is told how.
  bool Ask(const char* question) override {
    if (yes_) return true;
    if (!isatty(STDIN_FILENO)) {
      std::fprintf(stderr, "zentrel-cli: %s — not confirmed (give --yes)\n", question);
      return false;
    }
    std::fprintf(stderr, "%s [y/N] ", question);
    std::fflush(stderr);
    std::string answer;
    std::getline(std::cin, answer);
    // Accepts y, Y, yes and the three Cyrillic answers listed; anything else, an empty line
    // included, means no.
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "д" || answer == "Д" || answer == "да";
  }
  // One question for the whole plan, naming each value as it will be written; another sensor's
  // snapshot is written only with --yes.
  bool Confirm(const history::RestoreResult& plan) override {
    // A snapshot of another sensor is refused without --yes before anything else is checked, even
    // on a terminal.
    if (!plan.otherSensor.empty() && !yes_) {
      std::fprintf(stderr, "zentrel-cli: the file is a snapshot of sensor %s, not of %s: give --yes to write it anyway\n",
                   plan.otherSensor.c_str(), Cp1251ToUtf8(AppSettings().sensorId).c_str());
      return false;
    }
    if (yes_) return true;
    if (!StdinIsTerminal()) return false;  // refused before the link; kept for any other caller
    std::fprintf(stderr, "%s", PlanText(plan, *target_).c_str());
    return Ask("Записать эти значения в датчик?");
  }
  void SetTarget(const history::RestoreTarget& target) { target_ = &target; }
  int Code() const { return code_; }

private:
  CliSession& session_;
  bool yes_;
  const history::RestoreTarget* target_ = nullptr;
  int code_ = kExitDone;
};

// "?" covers a value outside the enumeration.
const char* OutcomeWord(history::RestoreResult::Outcome outcome) {
  switch (outcome) {
    case history::RestoreResult::Done: return "done";
    case history::RestoreResult::NothingToDo: return "nothing to do";
    case history::RestoreResult::WrongType: return "wrong sensor type";
    case history::RestoreResult::Declined: return "not confirmed";
    case history::RestoreResult::Refused: return "refused";
    case history::RestoreResult::LinkFailed: return "link failed";
    case history::RestoreResult::Unwritable: return "cannot write";
    case history::RestoreResult::Remaining: return "differences remain";
    case history::RestoreResult::DryRun: return "dry run";
  }
  return "?";
}

// Each planned setting with what became of it, as "wm_sm 5: written".
void WriteStatesText(const history::RestoreResult& r, const history::RestoreTarget& target) {
  // Only a restore cut short: then the user must know which settings the sensor now has.
  auto all = [&](history::WriteState state) { return std::all_of(r.states.begin(), r.states.end(), [&](history::WriteState s) { return s == state; }); };
  // all_of is true for an empty list, so a result with no states prints nothing.
  if (all(history::WriteState::NotReached) || all(history::WriteState::Written)) return;
  // Stops at the shorter of the writes and states lists.
  for (size_t i = 0; i < r.writes.size() && i < r.states.size(); ++i) {
    for (const std::string& value : history::WriteValues(r, i, target)) {
      std::fprintf(stderr, "zentrel-cli: %s: %s\n", value.c_str(), WriteStateWord(r.states[i]));
    }
  }
}

void WriteStatesJson(json::Writer& w, const history::RestoreResult& r, const history::RestoreTarget& target) {
  w.Key("settings").BeginArray();
  // Each name's wanted text and number are looked up in the target's comparable settings. Both are
  // null when the name is missing there, and the number is also null when the setting has none.
  const std::vector<history::SnapshotValue> wanted = history::ComparableSettings(target.settings);
  for (size_t i = 0; i < r.writes.size(); ++i) {
    for (const std::string& name : r.writes[i].names) {
      auto it = std::find_if(wanted.begin(), wanted.end(), [&](const history::SnapshotValue& v) { return v.name == name; });
      w.BeginObject().Field("name", Cp1251ToUtf8(name));
      w.Key("text");
      it != wanted.end() ? w.Value(Cp1251ToUtf8(it->text)) : w.Null();
      w.Key("value");
      it != wanted.end() && it->number ? w.Value(*it->number) : w.Null();
      // A write with no recorded state is reported as "not reached".
      w.Field("state", i < r.states.size() ? WriteStateWord(r.states[i]) : "not reached");
      w.EndObject();
    }
  }
  w.EndArray();
}

// snapshot_of, setting and error are written only when non-empty.
void RestoreJson(const Options& o, const history::RestoreResult& r, const history::RestoreTarget& target, bool isProfile) {
  json::Writer w;
  w.BeginObject().Field("file", o.files[0]).Field("profile", isProfile).Field("outcome", OutcomeWord(r.outcome));
  w.Field("partly_written", history::PartlyWritten(r));
  if (!r.otherSensor.empty()) w.Field("snapshot_of", r.otherSensor);
  if (!r.setting.empty()) w.Field("setting", r.setting);
  if (!r.error.empty()) w.Field("error", r.error);
  w.Field("written", static_cast<int64_t>(r.written));
  WriteStatesJson(w, r, target);
  w.Key("before");
  DifferencesJson(w, r.before);
  w.Key("remaining");
  DifferencesJson(w, r.remaining);
  w.EndObject();
  PrintOut(w.Text() + "\n");
}

// Only the outcomes handled here print a result on stdout; the others leave their message to
// RestoreExit on stderr.
void RestoreText(const Options& o, const history::RestoreResult& r, const history::RestoreTarget& target) {
  if (!r.before.empty()) PrintOut("differences before:\n" + DifferencesText(r.before));
  // The plan is printed only when a dry run actually reached the dry-run outcome.
  if (o.dryRun && r.outcome == history::RestoreResult::DryRun) PrintOut(PlanText(r, target, "would write: "));
  if (r.outcome == history::RestoreResult::Done) {
    PrintOut(r.remaining.empty() ? "written and read back: no setting differs\n"
                                 : "written and read back; differing settings no restore writes:\n" +
                                       DifferencesText(r.remaining));
  }
  if (r.outcome == history::RestoreResult::NothingToDo) PrintOut("no differences: nothing written\n");
  if (r.outcome == history::RestoreResult::Remaining) PrintOut("still differing:\n" + DifferencesText(r.remaining));
}

// A link failure is checked first: its message is printed, then kExitPartlyWritten is returned
// when some setting was already written, otherwise the link's own code.
int RestoreExit(const history::RestoreResult& r, CliSession& session, int linkCode) {
  if (r.outcome == history::RestoreResult::LinkFailed) {
    LinkEnded(session, linkCode);
    return history::PartlyWritten(r) ? kExitPartlyWritten : linkCode;
  }
  switch (r.outcome) {
    case history::RestoreResult::Done:
    case history::RestoreResult::NothingToDo: return kExitDone;
    case history::RestoreResult::WrongType: return Fail("restore refused: " + r.error);
    case history::RestoreResult::Refused:
      Fail("the sensor refused to write " + r.setting + "; nothing further written");
      return history::PartlyWritten(r) ? kExitPartlyWritten : kExitRefused;
    case history::RestoreResult::Declined:
      // Without a setting name it returns kExitRefused silently; with one, Fail reports that
      // setting and returns its default kExitRefused.
      return r.setting.empty() ? kExitRefused : Fail(r.setting + " not written: not confirmed");
    case history::RestoreResult::Unwritable:
      Fail("cannot write " + r.setting + ": " + r.error);
      return PartlyWritten(r) ? kExitPartlyWritten : kExitRefused;
    case history::RestoreResult::DryRun:
    case history::RestoreResult::Remaining:
    // A dry run and remaining differences both exit with kExitRefused.
    default: return kExitRefused;
  }
}

int Restore(const Options& o, CliSession& session) {
  history::RestoreTarget target;
  bool isProfile = false;
  std::string error;
  if (!LoadTarget(o.files[0], target, isProfile, error)) return Fail(error, kExitUsage);
  CliRestoreLink link(session, o.yes);
  link.SetTarget(target);
  const history::RestoreResult r = RunRestore(target, link, o.dryRun);
  // The other-sensor note is printed only with --yes or --dry-run; without them, Confirm has
  // already refused with its own message.
  if (!r.otherSensor.empty() && (o.yes || o.dryRun)) {
    std::fprintf(stderr, "zentrel-cli: note: the file is a snapshot of sensor %s, not of this one\n", r.otherSensor.c_str());
  }
  // The per-setting states go to stderr in both output modes.
  WriteStatesText(r, target);
  if (o.json) RestoreJson(o, r, target, isProfile);
  else RestoreText(o, r, target);
  return RestoreExit(r, session, link.Code());
}

}  // namespace

// Checks only restore and diff; other commands pass. A restore needs --yes, --dry-run or a
// terminal on stdin. The file must then load, so a bad file fails as a usage error before any link
// is opened.
int CheckBeforeLink(const Options& o) {
  if (o.command != Command::Restore && o.command != Command::Diff) return kExitDone;
  if (o.command == Command::Restore && !o.yes && !o.dryRun && !StdinIsTerminal()) {
    return Fail("restore writes to the sensor and there is no terminal to ask on: give --yes (or --dry-run to see "
                "what it would write)", kExitUsage);
  }
  history::RestoreTarget target;
  bool isProfile = false;
  std::string error;
  if (o.files.empty() || !LoadTarget(o.files[0], target, isProfile, error)) return Fail(error, kExitUsage);
  return kExitDone;
}

// Returns false only when the file cannot be loaded. Otherwise it returns true, with wrongType set
// (and names left empty) on a sensor-type mismatch, or names set to the differing settings.
bool SettingsDifferNow(const Options& o, CliSession& session, std::string& names, std::string& wrongType) {
  history::RestoreTarget target;
  bool isProfile = false;
  std::string error;
  names.clear();
  wrongType.clear();
  if (o.files.empty() || !LoadTarget(o.files[0], target, isProfile, error)) return false;
  const history::Snapshot now = SensorNow(session);
  if (target.settings.sensorType != now.sensorType) {
    wrongType = std::string(isProfile ? "the profile" : "the snapshot") + " is for " +
                history::SensorTypeName(target.settings.sensorType) + " sensors, the sensor " + Cp1251ToUtf8(now.sensorId) +
                " is of type " + history::SensorTypeName(now.sensorType);
    return true;
  }
  std::vector<std::string> differing;
  // Every difference counts for diff; restore counts only writable ones.
  for (const history::Difference& d : CompareSettings(target.settings, now, target.Only())) {
    // A restore counts only what it could write; the rest (a serial number) is no drift.
    if (o.command == Command::Diff || d.writable) differing.push_back(d.name);
  }
  names = history::JoinNames(differing);
  return true;
}

std::string DifferencesText(const std::vector<history::Difference>& differences) {
  std::string out;
  for (const history::Difference& d : differences) {
    char head[64];
    // Writable settings are marked "*" and names are padded to 7 columns; snprintf cuts the head
    // at 63 bytes, so a very long name is truncated.
    std::snprintf(head, sizeof head, "%s %-7s ", d.writable ? "*" : " ", Cp1251ToUtf8(d.name).c_str());
    out += head + Shown(d.left) + " -> " + Shown(d.right);
    if (!d.description.empty()) out += "    # " + Cp1251ToUtf8(d.description);
    out += "\n";
  }
  return out;
}

// A missing side of a difference becomes JSON null.
void DifferencesJson(json::Writer& json, const std::vector<history::Difference>& differences) {
  json.BeginArray();
  for (const history::Difference& d : differences) {
    json.BeginObject();
    json.Field("name", Cp1251ToUtf8(d.name));
    json.Field("description", Cp1251ToUtf8(d.description));
    json.Key("left");
    d.left ? json.Value(Cp1251ToUtf8(*d.left)) : json.Null();
    json.Key("right");
    d.right ? json.Value(Cp1251ToUtf8(*d.right)) : json.Null();
    json.Field("writable", d.writable);
    json.EndObject();
  }
  json.EndArray();
}

bool IsHistoryCommand(Command c) {
  return c == Command::Backup || c == Command::History || c == Command::Diff || c == Command::Restore ||
         c == Command::MakeProfile;
}

// A diff with one file compares against the connected sensor, so it needs a session.
bool RunsOffline(const Options& o) {
  return o.command == Command::History || o.command == Command::MakeProfile ||
         (o.command == Command::Diff && o.files.size() == 2);
}

int RunOfflineHistoryCommand(const Options& o) {
  // The data folder override is set before InitSettings so that settings are read from that
  // folder.
  if (o.dataDir) SetDataDirOverride(*o.dataDir);
  InitSettings();
  switch (o.command) {
    case Command::History: return History(o);
    case Command::MakeProfile: return MakeProfileFile(o);
    // Any command other than history or make-profile is run as a diff of two files.
    default: return DiffFiles(o);
  }
}

int RunHistoryOnSession(const Options& o, CliSession& session) {
  switch (o.command) {
    case Command::Backup: return Backup(o, session);
    case Command::Diff: return DiffSensor(o, session);
    // Any command other than backup or diff is run as a restore.
    default: return Restore(o, session);
  }
}

}  // namespace zentrel::cli
