#pragma once
// The automatic settings history: after every settings read the front end hands the store a
// snapshot; a worker thread compares it with the sensor's newest stored one and writes it only
// when a setting changed, then prunes the oldest past the limit. The session never waits for the
// disk. A failed write is kept for the front end to report, once.
//
// Layout: <root>/<sensor ID>/<YYYYMMDD-HHMMSS>-<NN>.json, names in time order.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sensor_history/snapshot.h"

namespace zentrel::history {

inline constexpr size_t kDefaultHistoryLimit = 100;
inline constexpr char kHistoryLimitVariable[] = "ZENTREL_HISTORY_LIMIT";
// The oldest snapshots one save removes at most; the rest past the limit go with later saves.
inline constexpr size_t kMaxPrunedPerStore = 1000;

// The data folder's "History" folder (below the state folder, beside "Logs"), ending with a separator.
std::string HistoryFolder();
// Snapshots kept per sensor: ZENTREL_HISTORY_LIMIT when it is a number (0 turns the history off),
// else kDefaultHistoryLimit.
size_t HistoryLimitSetting();

struct HistoryEntry {
  std::string path;  // UTF-8
  std::string name;  // the file name
};
// The sensor's stored snapshots, oldest first; empty for an unusable ID or no folder.
std::vector<HistoryEntry> ListHistory(const std::string& root, std::string_view sensorId);

// The sensors with stored snapshots, by ID in order.
std::vector<std::string> HistorySensorIds(const std::string& root);

enum class StoreOutcome { Stored, Unchanged, Failed };
// The work itself, on the caller's thread: compare with the newest stored snapshot, write, prune.
StoreOutcome StoreSnapshot(const std::string& root, const Snapshot& snapshot, size_t limit, std::string& error);

class HistoryStore {
public:
  HistoryStore(std::string root, size_t limit);
  // Finishes the snapshots already handed over.
  ~HistoryStore();
  HistoryStore(const HistoryStore&) = delete;
  HistoryStore& operator=(const HistoryStore&) = delete;

  // Queues the snapshot and returns; a snapshot with an unusable ID or no values is dropped.
  void Submit(Snapshot snapshot);
  // Waits until every snapshot handed over is stored or skipped.
  void WaitIdle();
  // The first failure since the last success: the path and why (UTF-8); given out once.
  std::optional<std::string> TakeFailure();
  // Outcomes so far (diagnostics and tests).
  size_t StoredCount() const;

private:
  void Work();

  const std::string root_;
  const size_t limit_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Snapshot> queue_;
  bool busy_ = false;
  bool stopping_ = false;
  bool failureReported_ = false;
  std::optional<std::string> failure_;
  size_t stored_ = 0;
  std::thread worker_;
};

}  // namespace zentrel::history
