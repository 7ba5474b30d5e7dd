#pragma once
// Restore: writes the writable settings of a snapshot or a profile that differ from the sensor —
// the work mode ("SW"), the calibration levels ("SD"), a tilt sensor's on and off times ("ST") —
// each after the question the parameter pages ask before that write (all asked before the first
// write, so a "no" leaves the sensor untouched), then compares again with
// what the sensor reads back. Refused for a sensor of another type, and for a file whose settings
// a window would not send (CheckSettingsToWrite); never writes a password; a write the sensor
// refuses stops the restore and names the setting, and every setting's fate is kept.
#include <functional>
#include <string>
#include <vector>

#include "sensor_data/sensor_parameters.h"
#include "sensor_history/compare.h"
#include "sensor_history/snapshot.h"

namespace zentrel::history {

// What to restore: a snapshot (all its settings) or a profile (only its names).
struct RestoreTarget {
  Snapshot settings;
  std::vector<std::string> only;  // empty: every setting of the snapshot
  const std::vector<std::string>* Only() const { return only.empty() ? nullptr : &only; }
};

// One write: the command kind and the settings it carries.
struct RestoreWrite {
  int command = -1;                // CmdSetMode, CmdSetCalibration or CmdSetTimes
  const char* question = nullptr;  // UTF-8; nullptr when the page asks nothing before it
  std::vector<std::string> names;  // Windows-1251
};

// The writes that bring the sensor (as `now`) to the target, in order; differences that no write
// can change are left to the caller to show.
std::vector<RestoreWrite> PlanRestore(const std::vector<Difference>& differences, int32_t sensorType);

// Puts the target's values for the write into the sensor's values, as the page does before it
// sends; the others a command carries keep the sensor's values. False with a reason when the
// target has no number for a setting.
bool StoreWriteValues(const RestoreWrite& write, const Snapshot& target, SensorParameters& values, std::string& error);

struct RestoreResult;

// The front end's part: the sensor link and the user.
class IRestoreLink {
public:
  virtual ~IRestoreLink() = default;
  virtual SensorParameters& Values() = 0;
  // The sensor's settings now, as a snapshot.
  virtual Snapshot Now() = 0;
  // Sends the command and waits until its answer and the read back are in; false when the link
  // ended or timed out on the way.
  virtual bool Send(int command) = 0;
  // Asks the question (UTF-8); true to go on.
  virtual bool Ask(const char* question) = 0;
  // Before any question and write, with the plan (its writes, the values they carry, and whose
  // snapshot it is): true to go on. A window has shown all of it already.
  virtual bool Confirm(const RestoreResult&) { return true; }
};

// What became of one setting of the plan.
enum class WriteState {
  NotReached,  // the restore ended before its write
  Written,     // the sensor accepted it
  Refused,     // the sensor refused it
  Unknown,     // the link ended during its write: it may or may not have been taken
};

struct RestoreResult {
  enum Outcome { Done, NothingToDo, WrongType, Declined, Refused, LinkFailed, Unwritable, Remaining, DryRun };
  Outcome outcome = Done;
  std::string setting;                  // UTF-8: the settings of the refused or declined write
  std::string error;                    // UTF-8, for WrongType, LinkFailed and Unwritable
  std::vector<Difference> before;       // what differed before any write
  std::vector<Difference> remaining;    // what differs after the writes (or without them)
  std::vector<RestoreWrite> writes;     // the writes planned
  size_t written = 0;                   // writes the sensor accepted
  std::vector<WriteState> states;       // per write, in the order of `writes`
  std::string otherSensor;              // UTF-8: the snapshot's sensor when it is not this one
};

// The value write `index` carries for each of its settings, as "wm_sm 5" (UTF-8): the number the
// command sends, in the text the window shows for it.
std::vector<std::string> WriteValues(const RestoreResult& result, size_t index, const RestoreTarget& target);
// Some writes taken and some not: the sensor is neither as it was nor as the file says.
bool PartlyWritten(const RestoreResult& result);
const char* WriteStateWord(WriteState state);

RestoreResult RunRestore(const RestoreTarget& target, IRestoreLink& link, bool dryRun);

// The same restore in its steps, for a front end that cannot wait inside Send (a window, whose
// message loop must go on): RunRestore is these steps in a row.
namespace restore_steps {
// Compares and plans. False when the restore ends here (WrongType, NothingToDo, DryRun).
bool Prepare(const RestoreTarget& target, const Snapshot& now, bool dryRun, RestoreResult& result);
// Every question before the first write. False (Declined) when one is not confirmed.
bool AskAll(const std::function<bool(const char*)>& ask, RestoreResult& result);
// Puts write `index`'s values into the sensor's values. False (Unwritable) when it cannot.
bool BeginWrite(size_t index, const RestoreTarget& target, SensorParameters& values, RestoreResult& result);
// The write's end: whether the link carried it, whether the sensor refused. False when it stops
// the restore (LinkFailed, Refused).
bool EndWrite(bool sent, bool refused, RestoreResult& result);
// After the last write: compare again with what the sensor reads back.
void Conclude(const RestoreTarget& target, const Snapshot& now, RestoreResult& result);
}  // namespace restore_steps

// "wm_alg, wm_sm" (UTF-8) for a message.
std::string JoinNames(const std::vector<std::string>& names);

}  // namespace zentrel::history
