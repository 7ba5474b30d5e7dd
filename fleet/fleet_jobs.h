#pragma once
// The jobs file of a fleet run: CSV with a header naming "tracker_id", "tracker_password",
// "sensor_id" and optionally "sensor_password"; any other column is carried into the summary, so
// another column named like a password ("sensor_pwd", "Пароль") makes the file unusable rather
// than leak it. Comma- or semicolon-separated (the header tells which), quoted fields
// ("a, ""b""") and CR LF line ends are understood. Tracker IDs are numbers: 0100001 is 100001. A row that cannot be a job is
// kept with its line number and the reason, so the run can report it and go on with the others.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zentrel::fleet {

// What the server's login line holds of a tracker password (as the single command allows).
inline constexpr size_t kMaxTrackerPasswordLength = 200;

using Columns = std::vector<std::pair<std::string, std::string>>;  // name, value; in file order

struct FleetJob {
  int line = 0;       // where the row starts in the file (1 is the header)
  size_t index = 0;   // the row's position among all rows, for --shard
  std::string trackerId;
  std::string trackerPassword;
  std::string sensorId;
  std::string sensorPassword;  // empty: none given
  Columns extra;
  std::string error;  // a bad row: why

  // The job's folder under the output folder: tracker and sensor, unique within a file.
  std::string Key() const;
};

struct JobsFile {
  std::vector<std::string> extraColumns;
  std::vector<FleetJob> jobs;
  std::string error;  // the file as a whole is unusable (no header, a required column missing)
};

JobsFile ParseJobsFile(std::string_view text);

// --shard K/N: rows K, K+N, K+2N, … (K from 1).
struct Shard {
  size_t index = 1;
  size_t count = 1;
  bool Takes(size_t rowIndex) const { return rowIndex % count == index - 1; }
};
// "K/N" with 1 <= K <= N; false for anything else.
bool ParseShard(std::string_view text, Shard& shard);

}  // namespace zentrel::fleet
