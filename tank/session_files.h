#pragma once
// Finding a sensor's stored calibration sessions again, to go on with the newest.
#include <optional>
#include <string>

#include "foundation/file_lock.h"
#include "tank/tank_session.h"

namespace zentrel::tank {

// The newest session file of the sensor in the data folder's Tank/ (by the time in its name),
// or nullopt when there is none.
std::optional<std::string> NewestSessionPath(const std::string& sensorId);

// The data folder's Tank/ with a trailing separator, where every session is stored.
std::string SessionFolder();

// A stored session goes on only with the sensor it was started with: the ID in the file counts,
// not the file's name.
bool SessionIsFor(const SessionParams& stored, const std::string& sensorId);

// Takes a session file for writing by this process alone. A symbolic link given as the path leads
// to its target, which is then the file written (the link stays a link); the lock is a
// "<target>.lock" beside it, held until `lock` goes. HeldElsewhere: `detail` is the holder's
// process ID ("" when unknown); Failed: why.
FileLock::Result ClaimSessionFile(const std::string& path, FileLock& lock, std::string& target, std::string& detail);

}  // namespace zentrel::tank
