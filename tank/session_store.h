#pragma once
// A calibration session on disk: a small JSON file in the user's data folder, written whole
// (atomically) after every point, so a dropped link, a crash or a closed window loses nothing.
// The reader takes any bytes: a file it cannot use gives nullopt and an error text, never a
// crash; points it cannot read make the whole file unusable rather than silently shorter.
#include <optional>
#include <string>
#include <string_view>

#include "tank/tank_session.h"

namespace zentrel::tank {

struct StoredSession {
  SessionParams params;
  std::vector<CapturedPoint> points;
};

// The file's text.
std::string SessionText(const TankSession& session);
std::optional<StoredSession> ParseSession(std::string_view text, std::string* error = nullptr);

// Writes atomically (0600); false, with the file left as it was, when it could not be replaced or
// when the text would not read back as this session (the last good file is never replaced by one
// that cannot be resumed).
bool SaveSession(const std::string& path, const TankSession& session, std::string* error = nullptr);
std::optional<StoredSession> LoadSession(const std::string& path, std::string* error = nullptr);

// "<state folder>Tank/<sensor>-<YYYYmmdd-HHMMSS>.json" for a session started at unixSeconds (UTC);
// the sensor ID keeps only letters and digits, so it never leaves the folder.
std::string DefaultSessionPath(const std::string& sensorId, int64_t unixSeconds);
// Creates the folder of a session path when missing; false when that failed.
bool EnsureSessionFolder(const std::string& path);

// Files larger than this are not sessions of ours.
constexpr size_t kMaxSessionFileBytes = 1 << 20;

}  // namespace zentrel::tank
