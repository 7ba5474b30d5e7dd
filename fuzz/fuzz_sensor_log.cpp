// The sensor log parser and its evaluation, with random text and with valid logs of both sensor
// kinds (made by the simulated sensor) cut, spliced, flipped and stretched. The evaluation must
// always end in one of its validity states, a valid log must hold entries, and every entry's real
// time must be computable.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/message_loop.h"
#include "sensor_data/sensor_log.h"
#include "sensor_data/sensor_parameters.h"
#include "simulator/sim_options.h"
#include "simulator/sim_sensor.h"

namespace zentrel {
namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "sensor log invariant broken: %s\n", what);
  std::abort();
}
#define CHECK(cond)           \
  do {                        \
    if (!(cond)) Fail(#cond); \
  } while (0)

constexpr uint32_t kUtc = 473385600;  // 2025-01-01, seconds since the time base

// Valid logs of both sensor kinds and a few lengths.
std::vector<std::string> MakeValidLogs() {
  TManualClock clock;
  TMessageLoop loop(&clock);
  std::vector<std::string> logs;
  for (const char* id : {"E123456", "EU654321"}) {
    for (uint32_t blocks : {1u, 3u, 48u}) {
      SimSensorOptions o;
      o.id = id;
      o.logBlocks = blocks;
      o.utcSeconds = kUtc;
      CSimSensor sensor(o, loop);
      // As the tracker passes it on: its "UTC:" line, the answer to "GA" that carries the sensor
      // clock, then the log lines.
      std::string log = sensor.LogText(blocks);
      std::string all = sensor.Execute("GA");
      if (all.empty() || all.back() != '\r') all += '\r';
      const size_t utcEnd = log.find('\r') + 1;
      logs.push_back(log.substr(0, utcEnd) + all + log.substr(utcEnd));
    }
  }
  for (const std::string& text : logs) {
    SensorParameters p;
    p.logValidity = kLogUnusable;
    p.EvaluateLog(text, kUtc);
    if (p.logValidity != kLogValid) Fail("a log of the simulated sensor does not evaluate as valid");
  }
  return logs;
}

void CheckEvaluated(const SensorParameters& p) {
  CHECK(p.logValidity >= kLogNone && p.logValidity <= kLogValid);
  if (p.logValidity == kLogValid) CHECK(p.log.valid && !p.log.entries.empty());
  volatile uint32_t sink = 0;
  for (const LogEntry& e : p.log.entries) sink = sink + EntryRealTime(p.log, e);
  (void)sink;
}

}  // namespace
}  // namespace zentrel

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zentrel;
  static const std::vector<std::string> kValid = MakeValidLogs();
  FuzzedDataProvider in(data, size);
  const uint32_t now = in.ConsumeBool() ? kUtc + in.ConsumeIntegralInRange<uint32_t>(0, 86400)
                                        : in.ConsumeIntegral<uint32_t>();
  std::string text;
  if (in.ConsumeBool()) {
    text = in.ConsumeRandomLengthString(20000);
  } else {
    text = kValid[in.ConsumeIntegralInRange<size_t>(0, kValid.size() - 1)];
    for (int edits = in.ConsumeIntegralInRange<int>(0, 8); edits > 0 && !text.empty(); --edits) {
      const size_t at = in.ConsumeIntegralInRange<size_t>(0, text.size() - 1);
      switch (in.ConsumeIntegralInRange<int>(0, 5)) {
        case 0: text.resize(at); break;                                          // cut short
        case 1: text[at] = static_cast<char>(in.ConsumeIntegral<uint8_t>()); break;  // flip a byte
        case 2: text.insert(at, in.ConsumeRandomLengthString(40)); break;          // splice in
        case 3: text.erase(at, in.ConsumeIntegralInRange<size_t>(0, 200)); break;  // drop some
        case 4: text.insert(at, std::string(in.ConsumeIntegralInRange<size_t>(0, 6000), 'x')); break;
        case 5: {  // repeat a piece, as a block sent twice would
          std::string piece = text.substr(at, in.ConsumeIntegralInRange<size_t>(0, 400));
          text.insert(at, piece);
          break;
        }
      }
    }
  }

  SensorLog parsed;
  ParseLog(text, parsed);

  SensorParameters p;
  p.logValidity = kLogUnusable;  // a log was read; what it is worth is the evaluation's call
  p.EvaluateLog(text, now);
  // The evaluation reads the text exactly as the parser does.
  CHECK(p.log.entries.size() == parsed.entries.size() && p.log.blocks == parsed.blocks);
  CheckEvaluated(p);
  // Evaluating again replaces the earlier result instead of adding to it.
  const size_t entries = p.log.entries.size();
  const uint32_t validity = p.logValidity;
  p.EvaluateLog(text, now);
  CHECK(p.log.entries.size() == entries && p.logValidity == validity);
  return 0;
}
