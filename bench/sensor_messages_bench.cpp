// Answer parsing and log evaluation: the two sensor-language paths that see the most text.
#include <benchmark/benchmark.h>

#include <string>

#include "sensor_data/catalogue.h"
#include "sensor_data/sensor_parameters.h"

namespace zentrel {
namespace {

// An "AGA" answer carrying every parameter of the catalogue once.
std::string FullAnswer() {
  std::string reply = "AGA";
  for (uint32_t i = 0; i < kCatalogueSize; ++i) {
    const ParamDef* row = CatalogueRow(i);
    reply += ',';
    reply += row->name;
    reply += ':' + std::to_string(row->type) + ':';
    reply += row->type == kTypeReal ? "3.625" : std::to_string(1000 + i);
  }
  return reply + "\r";
}

// 30 days: 720 full hourly blocks, newest first, as the tracker delivers them.
std::string ThirtyDayLog() {
  std::string text = "TR:1:0,0:0:720\r\nUTC:190000000\r\nAGA,UT:1:21,TS:1:5000000,VB:2:3.6\r\n";
  uint32_t t = 5000000;
  for (int block = 0; block < 720; ++block, t -= 3600) {
    text += "L:1:0:" + std::to_string(t);
    for (int v = 0; v < 30; ++v) text += "," + std::to_string(800 + (block + v) % 3000);
    text += "\r\n";
  }
  return text;
}

void BM_ParseFullAnswer(benchmark::State& state) {
  const std::string reply = FullAnswer();
  SensorParameters p;
  p.BuildValueList();
  for (auto _ : state) {
    p.ParseAnswer(reply, true, kSensorTypeFuel);
    benchmark::DoNotOptimize(p.values[kParamFirstTable]->intValue);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
  state.counters["tokens"] = kCatalogueSize;
}
BENCHMARK(BM_ParseFullAnswer);

void BM_EvaluateThirtyDayLog(benchmark::State& state) {
  const std::string log = ThirtyDayLog();
  SensorParameters p;
  for (auto _ : state) {
    p.logValidity = kLogUnusable;
    p.EvaluateLog(log, 200000000);
    benchmark::DoNotOptimize(p.log.entries.data());
  }
  if (p.logValidity != kLogValid || p.log.entries.size() != 720u * 30) {
    state.SkipWithError("the benchmark log did not evaluate as valid");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * log.size()));
  state.counters["entries"] = static_cast<double>(p.log.entries.size());
}
BENCHMARK(BM_EvaluateThirtyDayLog)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zentrel
