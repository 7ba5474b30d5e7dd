// The automatic history on the simulated sensor: a snapshot after each settings read, only when a
// setting changed, pruned past the limit, and a failed write reported once.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "sensor_history/history_hook.h"
#include "sensor_history/history_store.h"
#include "tests/sensor_history/history_fixture.h"

namespace zentrel {
namespace {

using testing::HistorySession;

class HistoryStore : public ::testing::Test {
protected:
  // The store's root inside the harness's private data folder.
  std::string Root(HistorySession& s) const { return s.h.Dir() + "/History/"; }
  // Wires the sensor to the store with a clock that moves a minute per read.
  void Record(HistorySession& s, history::HistoryStore& store) {
    history::RecordSettingsReads(*s.h.sensor, store, [this] { return time_ += 60; });
  }
  std::vector<std::string> Stored(HistorySession& s, history::HistoryStore& store) {
    store.WaitIdle();
    std::vector<std::string> names;
    for (const history::HistoryEntry& e : history::ListHistory(Root(s), s.h.options.sensor.id)) names.push_back(e.name);
    return names;
  }
  int64_t time_ = 1'765'645'200;  // 2025-12-13 17:00:00 UTC
};

TEST_F(HistoryStore, FirstReadStoredAndUnchangedReadsAddNothing) {
  HistorySession s("E123456");
  history::HistoryStore store(Root(s), 10);
  s.h.Start();
  Record(s, store);
  ASSERT_TRUE(s.h.RunUntilState(CSensor::Ready));
  EXPECT_EQ(Stored(s, store), std::vector<std::string>{"20251213-170100-00.json"});
  s.h.loop.RunFor(300'000);  // readings move on
  ASSERT_TRUE(s.ReadAgain());
  EXPECT_EQ(Stored(s, store).size(), 1u);
  // The stored file is a snapshot of this sensor.
  std::string text, error;
  history::Snapshot read;
  ASSERT_TRUE(history::ReadTextFile(Root(s) + "E123456/20251213-170100-00.json", text, error)) << error;
  ASSERT_TRUE(history::SnapshotFromJson(text, read, error)) << error;
  EXPECT_EQ(read.sensorId, "E123456");
  EXPECT_EQ(read.time, 1'765'645'260);
}

// The window's way: the store is asked for at each read and may not be there yet (history off).
TEST_F(HistoryStore, AStoreAskedForAtEachReadRecordsOnlyWhileThereIsOne) {
  HistorySession s("EU123456");
  history::HistoryStore store(Root(s), 10);
  history::HistoryStore* current = nullptr;
  s.h.Start();
  history::RecordSettingsReads(*s.h.sensor, [&current] { return current; }, [this] { return time_ += 60; });
  ASSERT_TRUE(s.h.RunUntilState(CSensor::Ready));
  EXPECT_TRUE(Stored(s, store).empty());
  current = &store;
  s.ChangeBehindTheProgram("ST,TO:1:30,TF:1:45");
  ASSERT_TRUE(s.ReadAgain());
  EXPECT_EQ(Stored(s, store).size(), 1u);
}

TEST_F(HistoryStore, ReconnectWithoutChangeAddsNothingAndAChangeIsStored) {
  HistorySession s("EU123456");
  history::HistoryStore store(Root(s), 10);
  s.h.Start();
  Record(s, store);
  ASSERT_TRUE(s.h.RunUntilState(CSensor::Ready));
  s.h.sensor->Stop();
  s.h.loop.RunFor(100);
  s.h.sensor->Start();
  ASSERT_TRUE(s.h.RunUntilState(CSensor::Ready));
  EXPECT_EQ(Stored(s, store).size(), 1u);

  s.ChangeBehindTheProgram("ST,TO:1:30,TF:1:45");
  ASSERT_TRUE(s.ReadAgain());
  EXPECT_EQ(Stored(s, store).size(), 2u);
  EXPECT_EQ(store.StoredCount(), 2u);
}

TEST_F(HistoryStore, OldestPrunedPastTheLimit) {
  HistorySession s("EU123456");
  history::HistoryStore store(Root(s), 2);
  s.h.Start();
  Record(s, store);
  ASSERT_TRUE(s.h.RunUntilState(CSensor::Ready));
  for (int on : {11, 12, 13}) {
    s.ChangeBehindTheProgram("ST,TO:1:" + std::to_string(on) + ",TF:1:45");
    ASSERT_TRUE(s.ReadAgain());
  }
  const std::vector<std::string> names = Stored(s, store);
  ASSERT_EQ(names.size(), 2u);
  // The two newest stay: the reads of TO 12 and 13 (third and fourth minute).
  EXPECT_EQ(names[0], "20251213-170300-00.json");
  EXPECT_EQ(names[1], "20251213-170400-00.json");
}

TEST_F(HistoryStore, SnapshotsOfOneSecondKeepTheirOrder) {
  history::Snapshot s;
  s.sensorId = "EU123456";
  s.sensorType = 4;
  s.time = 1'765'645'200;
  const std::string root = ::testing::TempDir() + "history-order/";
  std::filesystem::remove_all(root);
  std::string error;
  for (int on : {1, 2, 3}) {
    s.values = {{"TO", kTypeInt, std::to_string(on), on, ""}};
    ASSERT_EQ(history::StoreSnapshot(root, s, 10, error), history::StoreOutcome::Stored) << error;
  }
  s.time -= 3600;  // the clock was set back
  s.values = {{"TO", kTypeInt, "4", 4, ""}};
  ASSERT_EQ(history::StoreSnapshot(root, s, 10, error), history::StoreOutcome::Stored) << error;
  std::vector<std::string> names;
  for (const history::HistoryEntry& e : history::ListHistory(root, "EU123456")) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"20251213-170000-00.json", "20251213-170000-01.json",
                                             "20251213-170000-02.json", "20251213-170000-03.json"}));
  std::filesystem::remove_all(root);
}

TEST_F(HistoryStore, ANameInTheFutureDoesNotBlockLaterSaves) {
  const std::string root = ::testing::TempDir() + "history-future/";
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root + "EU123456");
  history::Snapshot s;
  s.sensorId = "EU123456";
  s.sensorType = 4;
  s.time = 1'765'645'200;
  // A file copied in from a machine whose clock ran far ahead, with its second's numbers used up.
  s.values = {{"TO", kTypeInt, "0", 0, ""}};
  std::ofstream(root + "EU123456/20991231-235959-99.json") << history::SnapshotToJson(s);
  std::string error;
  for (int on : {1, 2}) {
    s.values = {{"TO", kTypeInt, std::to_string(on), on, ""}};
    ASSERT_EQ(history::StoreSnapshot(root, s, 10, error), history::StoreOutcome::Stored) << error;
  }
  std::vector<std::string> names;
  for (const history::HistoryEntry& e : history::ListHistory(root, "EU123456")) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"20991231-235959-99.json", "21000101-000000-00.json",
                                             "21000101-000000-01.json"}));
  std::filesystem::remove_all(root);
}

TEST_F(HistoryStore, AnOverfullFolderIsPrunedAPartAtATime) {
  const std::string root = ::testing::TempDir() + "history-overfull/";
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root + "EU123456");
  const size_t planted = history::kMaxPrunedPerStore + 500;
  for (size_t i = 0; i < planted; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "20250101-%02zu%02zu%02zu-00.json", i / 3600, i / 60 % 60, i % 60);
    std::ofstream(root + "EU123456/" + name);
  }
  history::Snapshot s;
  s.sensorId = "EU123456";
  s.sensorType = 4;
  s.time = 1'765'645'200;
  std::string error;
  s.values = {{"TO", kTypeInt, "1", 1, ""}};
  ASSERT_EQ(history::StoreSnapshot(root, s, 10, error), history::StoreOutcome::Stored) << error;
  // One save removes a bounded part, the oldest first; the next brings the folder to its limit.
  std::vector<history::HistoryEntry> left = history::ListHistory(root, "EU123456");
  EXPECT_EQ(left.size(), planted + 1 - history::kMaxPrunedPerStore);
  EXPECT_EQ(left.front().name, "20250101-001640-00.json");  // the 1001st planted
  s.values = {{"TO", kTypeInt, "2", 2, ""}};
  s.time += 60;
  ASSERT_EQ(history::StoreSnapshot(root, s, 10, error), history::StoreOutcome::Stored) << error;
  EXPECT_EQ(history::ListHistory(root, "EU123456").size(), 10u);
  std::filesystem::remove_all(root);
}

TEST_F(HistoryStore, FailedWriteIsReportedOnceAndTheSessionGoesOn) {
  HistorySession s("EU123456");
  // A file where the sensor's folder should be: every write fails.
  std::filesystem::create_directories(Root(s));
  std::ofstream(Root(s) + "EU123456") << "in the way";
  history::HistoryStore store(Root(s), 10);
  s.h.Start();
  Record(s, store);
  ASSERT_TRUE(s.h.RunUntilState(CSensor::Ready));
  store.WaitIdle();
  std::optional<std::string> failure = store.TakeFailure();
  ASSERT_TRUE(failure.has_value());
  EXPECT_NE(failure->find("EU123456"), std::string::npos) << *failure;
  s.ChangeBehindTheProgram("ST,TO:1:30,TF:1:45");
  ASSERT_TRUE(s.ReadAgain());
  store.WaitIdle();
  EXPECT_FALSE(store.TakeFailure().has_value());  // the same failure again is not news
  EXPECT_EQ(s.h.sensor->State(), CSensor::Ready);
}

TEST_F(HistoryStore, LimitZeroStoresNothing) {
  HistorySession s("E123456");
  history::HistoryStore store(Root(s), 0);
  s.h.Start();
  Record(s, store);
  ASSERT_TRUE(s.h.RunUntilState(CSensor::Ready));
  EXPECT_TRUE(Stored(s, store).empty());
}

// The sensors a shell offers after --sensor: those with a stored snapshot, not every folder.
TEST_F(HistoryStore, TheSensorsWithSnapshotsAreListedInOrder) {
  const std::string root = ::testing::TempDir() + "history-sensors/";
  std::filesystem::remove_all(root);
  history::Snapshot s;
  s.sensorType = 4;
  s.time = 1'765'645'200;
  s.values = {{"TO", kTypeInt, "1", 1, ""}};
  std::string error;
  for (const char* id : {"EU123456", "E654321"}) {
    s.sensorId = id;
    ASSERT_EQ(history::StoreSnapshot(root, s, 10, error), history::StoreOutcome::Stored) << error;
  }
  std::filesystem::create_directories(root + "E111111");    // emptied by a limit of 0
  std::filesystem::create_directories(root + "notes/x");   // no sensor's folder
  std::ofstream(root + "notes/20251213-170000-00.json") << "{}";
  EXPECT_EQ(history::HistorySensorIds(root), (std::vector<std::string>{"E654321", "EU123456"}));
  EXPECT_TRUE(history::HistorySensorIds(root + "missing/").empty());
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace zentrel
