/*
 * Plans and runs a restore in steps that share one RestoreResult. Prepare compares the target with
 * the sensor's current snapshot and groups the differing settings into commands. AskAll poses
 * every question before anything is sent. Each write then goes through BeginWrite, which loads the
 * target's numbers into the sensor's SensorParameters, then the link's Send, then EndWrite, which
 * records that write's state. Conclude compares again with a fresh snapshot. RunRestore chains
 * these steps. A front end that cannot block must call them in the same order, passing the same
 * result through all of them and stopping at the first false.
 */
#include "sensor_history/restore.h"

#include <algorithm>

#include "foundation/text_codec.h"
#include "sensor_control/settings.h"
#include "sensor_control/write_questions.h"
#include "sensor_history/profile.h"
#include "sensor_history/setting_limits.h"

namespace zentrel::history {
namespace {

// One command and the setting names it carries, in Windows-1251.
struct WriteKind {
  int command;
  std::vector<std::string> names;
};

// The commands a restore may send, each with the settings it carries, in the order they are sent.
std::vector<WriteKind> WriteKindsFor(int32_t sensorType) {
  // A fuel sensor gets a mode write with its four fields, then calibration. A tilt sensor gets
  // mode (WM), then calibration, then times. Any other type gets calibration only.
  std::vector<WriteKind> kinds;
  if (sensorType == kSensorFuel) kinds.push_back({CmdSetMode, {"wm_alg", "wm_rng", "wm_sm", "wm_tc"}});
  if (sensorType == kSensorTilt) kinds.push_back({CmdSetMode, {"WM"}});
  kinds.push_back({CmdSetCalibration, {"LK", "HK"}});
  if (sensorType == kSensorTilt) kinds.push_back({CmdSetTimes, {"TO", "TF"}});
  return kinds;
}

// The page asks before the fuel sensor's calibration levels only; the other writes go at a press.
const char* QuestionFor(int command, int32_t sensorType) {
  return command == CmdSetCalibration && sensorType == kSensorFuel ? kAskManualCalibration : nullptr;
}

// The parsed number is preferred. Otherwise the text must read as a decimal int32 made only of
// digits, minus signs and spaces, so "12 s" or "1.5" give no number.
bool NumberOf(const SnapshotValue& v, int32_t& out) {
  if (v.number) {
    out = static_cast<int32_t>(*v.number);
    return true;
  }
  return ReadDecimalInt32(v.text, out) && v.text.find_first_not_of("-0123456789 ") == std::string::npos;
}

bool HasWritableDifference(const std::vector<Difference>& differences) {
  // Differences that no write carries do not count, so they cannot keep a restore at Remaining.
  return std::any_of(differences.begin(), differences.end(), [](const Difference& d) { return d.writable; });
}

}  // namespace

// Each name is converted to UTF-8 and joined with ", "; no names give an empty string.
std::string JoinNames(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + Cp1251ToUtf8(name);
  return out;
}

// at() throws for an index past the plan. A setting the target lacks, or has no number for, is
// shown as its bare name.
std::vector<std::string> WriteValues(const RestoreResult& result, size_t index, const RestoreTarget& target) {
  const std::vector<SnapshotValue> wanted = ComparableSettings(target.settings);
  std::vector<std::string> out;
  for (const std::string& name : result.writes.at(index).names) {
    auto it = std::find_if(wanted.begin(), wanted.end(), [&](const SnapshotValue& v) { return v.name == name; });
    int32_t number = 0;
    std::string shown = Cp1251ToUtf8(name);
    if (it != wanted.end() && NumberOf(*it, number)) shown += " " + Cp1251ToUtf8(SettingText(name, target.settings.sensorType, number));
    out.push_back(std::move(shown));
  }
  return out;
}

bool PartlyWritten(const RestoreResult& result) {
  // Unknown counts as possibly taken. {Written, Refused} and {Unknown} give true; {Written,
  // Written}, all NotReached, and no states give false.
  const bool some = std::any_of(result.states.begin(), result.states.end(), [](WriteState s) { return s == WriteState::Written || s == WriteState::Unknown; });
  const bool notAll = std::any_of(result.states.begin(), result.states.end(), [](WriteState s) { return s != WriteState::Written; });
  return some && notAll;
}

const char* WriteStateWord(WriteState state) {
  switch (state) {
    case WriteState::NotReached: return "not reached";
    case WriteState::Written: return "written";
    case WriteState::Refused: return "refused";
    case WriteState::Unknown: return "unknown";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

std::vector<RestoreWrite> PlanRestore(const std::vector<Difference>& differences, int32_t sensorType) {
  std::vector<RestoreWrite> writes;
  // The writes follow WriteKindsFor's order, and a command is planned only when some difference
  // falls under it. Differences whose names no command carries go unplanned.
  for (const WriteKind& kind : WriteKindsFor(sensorType)) {
    RestoreWrite write{kind.command, QuestionFor(kind.command, sensorType), {}};
    for (const Difference& d : differences) {
      // A setting the target lacks is not to be written: the sensor's value stays.
      if (d.left && std::find(kind.names.begin(), kind.names.end(), d.name) != kind.names.end()) {
        write.names.push_back(d.name);
      }
    }
    if (!write.names.empty()) writes.push_back(std::move(write));
  }
  return writes;
}

bool StoreWriteValues(const RestoreWrite& write, const Snapshot& target, SensorParameters& values, std::string& error) {
  const std::vector<SnapshotValue> wanted = ComparableSettings(target);
  values.BuildValueList();
  for (const std::string& name : write.names) {
    auto it = std::find_if(wanted.begin(), wanted.end(), [&](const SnapshotValue& v) { return v.name == name; });
    int32_t number = 0;
    // A missing number stops this write before later names are stored, but names earlier in the
    // same write may already be set in values.
    if (it == wanted.end() || !NumberOf(*it, number)) {
      error = "no number for " + Cp1251ToUtf8(name);
      return false;
    }
    const uint32_t index = ParamIndex(name);
    CZentrelValue* value = values.Value(index);
    if (!value) {
      error = "no value " + Cp1251ToUtf8(name);
      return false;
    }
    // The work-mode fields are set as numbers; the word is built from them below, as the page does.
    if (index >= kParamWmAlg && index <= kParamWmTc) value->intValue = number;
    else value->SetInt(number);
  }
  // Runs after every name of this write is stored, so the word is built from all of them, together
  // with the sensor's values for the rest.
  if (write.command == CmdSetMode && target.sensorType == kSensorFuel) values.DecodeWorkMode(values.EncodeWorkMode());
  return true;
}

namespace restore_steps {

bool Prepare(const RestoreTarget& target, const Snapshot& now, bool dryRun, RestoreResult& result) {
  // Reset so that nothing from an earlier run leaks into this one.
  result = RestoreResult();
  if (target.settings.sensorType != now.sensorType) {
    result.outcome = RestoreResult::WrongType;
    result.error = "the settings are for a sensor of type " + SensorTypeName(target.settings.sensorType) +
                   ", the sensor " + Cp1251ToUtf8(now.sensorId) + " is of type " + SensorTypeName(now.sensorType);
    return false;
  }
  // Checked whole before anything is shown: what is shown is then what would be written.
  if (!CheckSettingsToWrite(target.settings, target.Only(), result.setting, result.error)) {
    result.outcome = RestoreResult::Unwritable;
    return false;
  }
  // An empty sensorId, as in a profile's AsSnapshot, names no other sensor.
  if (!target.settings.sensorId.empty() && target.settings.sensorId != now.sensorId) {
    result.otherSensor = Cp1251ToUtf8(target.settings.sensorId);
  }
  result.before = CompareSettings(target.settings, now, target.Only());
  result.remaining = result.before;
  result.writes = PlanRestore(result.before, now.sensorType);
  // One state per planned write, all NotReached until EndWrite reaches them.
  result.states.assign(result.writes.size(), WriteState::NotReached);
  // A non-empty list with no planned writes still goes on. RunRestore then skips Confirm and the
  // loop, and Conclude gives Remaining or Done.
  if (result.before.empty()) {
    result.outcome = RestoreResult::NothingToDo;
    return false;
  }
  // Stops only after the comparison and the plan are filled, so a dry run shows everything a real
  // run would send.
  if (dryRun) {
    result.outcome = RestoreResult::DryRun;
    return false;
  }
  return true;
}

bool AskAll(const std::function<bool(const char*)>& ask, RestoreResult& result) {
  // Every question before the first write: a restore the user stops half way would leave the
  // sensor neither as it was nor as the file says.
  for (const RestoreWrite& write : result.writes) {
    // The first "no" ends the restore and names that write's settings.
    if (write.question && !ask(write.question)) {
      result.setting = JoinNames(write.names);
      result.outcome = RestoreResult::Declined;
      return false;
    }
  }
  return true;
}

bool BeginWrite(size_t index, const RestoreTarget& target, SensorParameters& values, RestoreResult& result) {
  const RestoreWrite& write = result.writes.at(index);
  // Set before storing values, so an Unwritable failure names this write's settings.
  result.setting = JoinNames(write.names);
  if (StoreWriteValues(write, target.settings, values, result.error)) return true;
  result.outcome = RestoreResult::Unwritable;
  return false;
}

bool EndWrite(bool sent, bool refused, RestoreResult& result) {
  // The writes go in order and each accepted one counts, so this is write number `written`.
  WriteState* state = result.written < result.states.size() ? &result.states[result.written] : nullptr;
  if (!sent) {
    if (state) *state = WriteState::Unknown;
    result.outcome = RestoreResult::LinkFailed;
    return false;
  }
  if (refused) {
    if (state) *state = WriteState::Refused;
    result.outcome = RestoreResult::Refused;
    return false;
  }
  if (state) *state = WriteState::Written;
  ++result.written;
  return true;
}

void Conclude(const RestoreTarget& target, const Snapshot& now, RestoreResult& result) {
  // Cleared so that Done and Remaining carry no name left from the last write.
  result.setting.clear();
  result.remaining = CompareSettings(target.settings, now, target.Only());
  // Only a difference a write could change keeps the restore at Remaining; the others leave it
  // Done.
  result.outcome = HasWritableDifference(result.remaining) ? RestoreResult::Remaining : RestoreResult::Done;
}

}  // namespace restore_steps

RestoreResult RunRestore(const RestoreTarget& target, IRestoreLink& link, bool dryRun) {
  RestoreResult result;
  // Now() is read here before any write and again after the last one, when it reflects what the
  // sensor reads back.
  if (!restore_steps::Prepare(target, link.Now(), dryRun, result)) return result;
  // Confirm is skipped when nothing is to be written. A refusal names every planned setting.
  if (!result.writes.empty() && !link.Confirm(result)) {
    result.outcome = RestoreResult::Declined;
    std::vector<std::string> names;
    for (const RestoreWrite& write : result.writes) names.insert(names.end(), write.names.begin(), write.names.end());
    result.setting = JoinNames(names);
    return result;
  }
  if (!restore_steps::AskAll([&](const char* question) { return link.Ask(question); }, result)) return result;
  for (size_t i = 0; i < result.writes.size(); ++i) {
    if (!restore_steps::BeginWrite(i, target, link.Values(), result)) return result;
    const bool sent = link.Send(result.writes[i].command);
    // A refusal is read from refusalFlag only when the link carried the write, so a broken link is
    // reported as LinkFailed.
    if (!restore_steps::EndWrite(sent, sent && link.Values().refusalFlag > 0, result)) return result;
  }
  restore_steps::Conclude(target, link.Now(), result);
  return result;
}

}  // namespace zentrel::history
