#include "sensor_history/history_store.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "foundation/data_folder.h"
#include "foundation/file.h"
#include "foundation/utc_time.h"
#include "sensor_history/compare.h"

namespace zentrel::history {
namespace {

namespace fs = std::filesystem;

bool IsSnapshotFileName(const std::string& name) {
  // YYYYMMDD-HHMMSS-NN.json
  if (name.size() != 23 || name.substr(18) != ".json") return false;
  for (size_t i = 0; i < 18; ++i) {
    const bool dash = i == 8 || i == 15;
    if (dash ? name[i] != '-' : (name[i] < '0' || name[i] > '9')) return false;
  }
  return true;
}

std::string TimeStem(int64_t unixTime) { return UtcTimeText(unixTime, "%Y%m%d-%H%M%S"); }

// The UTC time a stored name's "YYYYMMDD-HHMMSS" stands for.
int64_t StemTime(const std::string& name) {
  const auto field = [&](size_t at, size_t length) { return std::atoi(name.substr(at, length).c_str()); };
  return DaysFromCivil(field(0, 4), static_cast<unsigned>(field(4, 2)), static_cast<unsigned>(field(6, 2))) * 86400 +
         field(9, 2) * 3600 + field(11, 2) * 60 + field(13, 2);
}

// A name after every stored one: the time, and a number that keeps two snapshots of one second
// (or a clock set back) in the order they were taken. When the newest name is not before now (the
// clock was set back, or a file came named in the future) the new one follows it, into the next
// second once its numbers are used up, so such a name never stops the history.
std::string NextFileName(const std::vector<HistoryEntry>& entries, int64_t unixTime) {
  const std::string stem = TimeStem(unixTime);
  if (entries.empty() || entries.back().name.substr(0, 15) < stem) return stem + "-00.json";
  const std::string& last = entries.back().name;
  const int number = std::atoi(last.substr(16, 2).c_str()) + 1;
  if (number <= 99) return last.substr(0, 15) + "-" + (number < 10 ? "0" : "") + std::to_string(number) + ".json";
  const std::string next = TimeStem(StemTime(last) + 1);
  return next.size() == 15 ? next + "-00.json" : std::string();  // past the year 9999
}

bool Unchanged(const HistoryEntry& newest, const Snapshot& snapshot) {
  std::string text, error;
  Snapshot last;
  // An unreadable newest file says nothing about the sensor: store the new one.
  if (!ReadTextFile(newest.path, text, error) || !SnapshotFromJson(text, last, error)) return false;
  return CompareSettings(last, snapshot).empty();
}

// Removes the oldest past the limit, at most kMaxPrunedPerStore at a time: a folder filled by other
// means (or a limit lowered a lot) is brought down over several saves, none of which waits long.
void Prune(std::vector<HistoryEntry>& entries, size_t limit) {
  if (entries.size() <= limit) return;
  const size_t count = std::min(entries.size() - limit, kMaxPrunedPerStore);
  for (size_t i = 0; i < count; ++i) {
    std::error_code ec;
    fs::remove(FsPath(entries[i].path), ec);
  }
  entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(count));
}

}  // namespace

std::string HistoryFolder() { return StateFolder() + "History" + platform::PathSeparator(); }

size_t HistoryLimitSetting() {
  const char* text = std::getenv(kHistoryLimitVariable);
  if (!text || !*text) return kDefaultHistoryLimit;
  char* end = nullptr;
  unsigned long value = std::strtoul(text, &end, 10);
  if (*end || value > 100000) return kDefaultHistoryLimit;
  return value;
}

std::vector<HistoryEntry> ListHistory(const std::string& root, std::string_view sensorId) {
  std::vector<HistoryEntry> entries;
  if (!UsableSensorId(sensorId)) return entries;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(FsPath(root) / std::string(sensorId), ec)) {
    const std::string name = Utf8Path(e.path().filename());
    if (IsSnapshotFileName(name) && e.is_regular_file(ec)) entries.push_back({Utf8Path(e.path()), name});
  }
  std::sort(entries.begin(), entries.end(), [](const HistoryEntry& a, const HistoryEntry& b) { return a.name < b.name; });
  return entries;
}

std::vector<std::string> HistorySensorIds(const std::string& root) {
  std::vector<std::string> ids;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(FsPath(root), ec)) {
    const std::string id = Utf8Path(e.path().filename());
    if (!ListHistory(root, id).empty()) ids.push_back(id);
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

StoreOutcome StoreSnapshot(const std::string& root, const Snapshot& snapshot, size_t limit, std::string& error) {
  if (limit == 0 || !UsableSensorId(snapshot.sensorId) || snapshot.values.empty()) return StoreOutcome::Unchanged;
  std::vector<HistoryEntry> entries = ListHistory(root, snapshot.sensorId);
  if (!entries.empty() && Unchanged(entries.back(), snapshot)) return StoreOutcome::Unchanged;
  const fs::path folder = FsPath(root) / snapshot.sensorId;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    error = Utf8Path(folder) + ": " + ec.message();
    return StoreOutcome::Failed;
  }
  const std::string name = NextFileName(entries, snapshot.time);
  const std::string path = Utf8Path(folder / name);
  if (name.empty() || !WriteFileAtomically(path, SnapshotToJson(snapshot), 0600)) {
    error = path + ": cannot be written";
    return StoreOutcome::Failed;
  }
  entries.push_back({path, name});
  Prune(entries, limit);
  return StoreOutcome::Stored;
}

// --- the store ---

HistoryStore::HistoryStore(std::string root, size_t limit) : root_(std::move(root)), limit_(limit) {}

HistoryStore::~HistoryStore() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void HistoryStore::Submit(Snapshot snapshot) {
  if (limit_ == 0 || !UsableSensorId(snapshot.sensorId) || snapshot.values.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(snapshot));
    if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
  }
  wake_.notify_one();
}

void HistoryStore::WaitIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [&] { return queue_.empty() && !busy_; });
}

std::optional<std::string> HistoryStore::TakeFailure() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(failure_, std::nullopt);
}

size_t HistoryStore::StoredCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stored_;
}

void HistoryStore::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // Queued snapshots are stored even when stopping: they were handed over to be kept.
    wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;
    Snapshot snapshot = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    lock.unlock();
    std::string error;
    const StoreOutcome outcome = StoreSnapshot(root_, snapshot, limit_, error);
    lock.lock();
    busy_ = false;
    if (outcome == StoreOutcome::Stored) {
      ++stored_;
      failureReported_ = false;
    } else if (outcome == StoreOutcome::Failed && !failureReported_) {
      // One message for a run of failures (a full disk fails every write the same way).
      failure_ = error;
      failureReported_ = true;
    }
    if (queue_.empty()) idle_.notify_all();
  }
}

}  // namespace zentrel::history
