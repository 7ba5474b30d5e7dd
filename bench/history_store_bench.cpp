// The settings history's save into a sensor's folder that holds N snapshots past its limit of 100
// (filled by other means, or the limit lowered): the time one save takes, pruning included.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/file.h"
#include "sensor_history/history_store.h"

namespace zentrel {
namespace {

namespace fs = std::filesystem;

// N empty snapshot files named a second apart; only the newest is ever read, and it is absent.
void Fill(const std::string& folder, int64_t count) {
  fs::create_directories(folder);
  for (int64_t i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "2025%02d%02d-%02d%02d%02d-00.json", static_cast<int>(1 + i / 2678400 % 12),
                  static_cast<int>(1 + i / 86400 % 28), static_cast<int>(i / 3600 % 24), static_cast<int>(i / 60 % 60),
                  static_cast<int>(i % 60));
    std::ofstream(folder + "/" + name);
  }
}

void BM_SaveIntoAnOverfullHistory(benchmark::State& state) {
  const std::string root = MakeTemporaryFolder("zentrel-history-bench-");
  history::Snapshot s;
  s.sensorId = "E123456";
  s.sensorType = 1;
  s.time = 1'900'000'000;
  s.values = {{"TO", kTypeInt, "1", 1, ""}};
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(root + "/E123456");
    Fill(root + "/E123456", state.range(0));
    state.ResumeTiming();
    std::string error;
    benchmark::DoNotOptimize(history::StoreSnapshot(root, s, 100, error));
  }
  fs::remove_all(root);
}
BENCHMARK(BM_SaveIntoAnOverfullHistory)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace zentrel
