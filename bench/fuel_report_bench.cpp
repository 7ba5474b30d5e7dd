// The fuel report of a 30-day log (720 blocks, 21 600 entries) from the simulated sensor with a
// month's story: from the parsed log, from the text of its measurements file (parse included), and
// the most heap the report holds at once (counter peak_bytes).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "sensor_data/log_export.h"
#include "sensor_data/log_import.h"
#include "tank/fuel_report.h"
#include "tests/support/story_log.h"

namespace {

// Heap in use and its peak while counting is on; off, the allocator only pays one load.
std::atomic<bool> g_counting{false};
std::atomic<long long> g_inUse{0}, g_peak{0};

void Count(long long bytes) {
  const long long now = g_inUse.fetch_add(bytes, std::memory_order_relaxed) + bytes;
  long long peak = g_peak.load(std::memory_order_relaxed);
  while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

}  // namespace

// Each block carries its size ahead of it, so that a delete knows what it gives back.
void* operator new(std::size_t size) {
  void* block = std::malloc(size + 16);
  if (!block) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  if (g_counting.load(std::memory_order_relaxed)) Count(static_cast<long long>(size));
  return static_cast<char*>(block) + 16;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  void* block = static_cast<char*>(p) - 16;
  if (g_counting.load(std::memory_order_relaxed)) Count(-static_cast<long long>(*static_cast<std::size_t*>(block)));
  std::free(block);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace zentrel {
namespace {

const std::string kStory =
    "rate=7,autofill=140:560,refuel@3/13:10=200,drain@5/02:30=40,drain@12/18:40=30,drain@14/03:10=80,"
    "refuel@18/12:00=120,drain@22/01:00=25,gap@7/10:00=180,7000@20/09:00=100";

const testing::StoryLog& Month() {
  static const testing::StoryLog month = [] {
    testing::StoryLog s;
    std::string error;
    if (!testing::MakeStoryLog(kStory, 1, 720, s, error)) std::abort();
    return s;
  }();
  return month;
}

std::string MeasurementsText(const SensorLog& log) {
  std::string all, line;
  for (size_t i = 0; FormatLogEntry(log, i, line) > 0; ++i) all += line;
  return all;
}

void BM_FuelReportFromParsedLog(benchmark::State& state) {
  const testing::StoryLog& month = Month();
  for (auto _ : state) {
    tank::FuelReport r = tank::MakeFuelReport(month.log, month.table, {});
    benchmark::DoNotOptimize(r);
  }
  state.counters["entries"] = static_cast<double>(month.log.entries.size());
}
BENCHMARK(BM_FuelReportFromParsedLog)->Unit(benchmark::kMillisecond);

void BM_FuelReportFromMeasurementsFile(benchmark::State& state) {
  const testing::StoryLog& month = Month();
  const std::string text = MeasurementsText(month.log);
  for (auto _ : state) {
    SensorLog log;
    if (!ParseMeasurements(text, log).ok) state.SkipWithError("the measurements text does not read back");
    tank::FuelReport r = tank::MakeFuelReport(log, month.table, {});
    benchmark::DoNotOptimize(r);
  }
  state.counters["file_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_FuelReportFromMeasurementsFile)->Unit(benchmark::kMillisecond);

// The most heap in use at once while a report is made from the file's text (the text itself,
// held by the caller, not counted).
void BM_FuelReportPeakMemory(benchmark::State& state) {
  const testing::StoryLog& month = Month();
  const std::string text = MeasurementsText(month.log);
  long long peak = 0;
  for (auto _ : state) {
    g_inUse = 0;
    g_peak = 0;
    g_counting = true;
    {
      SensorLog log;
      ParseMeasurements(text, log);
      tank::FuelReport r = tank::MakeFuelReport(log, month.table, {});
      benchmark::DoNotOptimize(r);
    }
    g_counting = false;
    peak = std::max(peak, g_peak.load());
  }
  state.counters["peak_bytes"] = static_cast<double>(peak);
}
BENCHMARK(BM_FuelReportPeakMemory)->Unit(benchmark::kMillisecond);

// 200,000 entries sharing one time stamp (a log pieced together from two streams gone wrong): one
// reading per time stamp keeps the report linear (it took 19 s when each entry searched the others).
void BM_FuelReportSharedTimeStamps(benchmark::State& state) {
  SensorLog log;
  log.valid = true;
  log.utcTime = log.sensorTime = 500000000;
  log.entries.assign(static_cast<size_t>(state.range(0)), LogEntry{log.sensorTime, 1000});
  for (auto _ : state) {
    tank::FuelReport r = tank::MakeFuelReport(log, Month().table, {});
    benchmark::DoNotOptimize(r);
  }
  state.counters["entries"] = static_cast<double>(log.entries.size());
}
BENCHMARK(BM_FuelReportSharedTimeStamps)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zentrel
