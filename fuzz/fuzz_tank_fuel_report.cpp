// The measurements-file reader (a file from anywhere) and the fuel report of what it read, with
// random text and with well-formed files cut, flipped and spliced. A file that reads must give a
// valid log whose entries write back to the same lines, and every report on it must hold
// together: events inside the log's time and in order.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sensor_data/log_export.h"
#include "sensor_data/log_import.h"
#include "tank/fuel_report.h"

namespace zentrel {
namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "measurements invariant broken: %s\n", what);
  std::abort();
}
#define CHECK(cond)           \
  do {                        \
    if (!(cond)) Fail(#cond); \
  } while (0)

// A well-formed file of `count` entries with a refuel and specials in it.
std::string WellFormed(size_t count) {
  SensorLog log;
  log.utcTime = 473385600;
  log.sensorTime = 1000000;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t value = i % 17 == 5 ? 6500 : i < count / 2 ? 2000 : 1000;
    log.entries.push_back({static_cast<uint32_t>(log.sensorTime - i * 120), value});
  }
  std::string all, line;
  for (size_t i = 0; FormatLogEntry(log, i, line) != 0; ++i) all += line;
  return all;
}

void CheckReport(const SensorLog& log, const tank::CalibrationTable& table, const tank::FuelReportParameters& p) {
  const tank::FuelReport r = tank::MakeFuelReport(log, table, p);
  CHECK(r.first <= r.last);
  CHECK(r.readings + r.unread == log.entries.size());
  uint32_t previousEnd = r.first;
  for (const tank::FuelEvent& e : r.events) {
    CHECK(e.start <= e.end && e.start >= previousEnd && e.end <= r.last);
    CHECK(e.first <= e.last && e.last <= e.settled);
    previousEnd = e.end;
  }
}

}  // namespace
}  // namespace zentrel

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zentrel;
  FuzzedDataProvider in(data, size);
  std::string text;
  if (in.ConsumeBool()) {
    text = in.ConsumeRandomLengthString(20000);
  } else {
    text = WellFormed(in.ConsumeIntegralInRange<size_t>(1, 400));
    for (int edits = in.ConsumeIntegralInRange<int>(0, 6); edits > 0 && !text.empty(); --edits) {
      const size_t at = in.ConsumeIntegralInRange<size_t>(0, text.size() - 1);
      switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: text.resize(at); break;
        case 1: text[at] = static_cast<char>(in.ConsumeIntegral<uint8_t>()); break;
        case 2: text.insert(at, in.ConsumeRandomLengthString(40)); break;
        case 3: text.erase(at, in.ConsumeIntegralInRange<size_t>(0, 200)); break;
      }
    }
  }
  SensorLog log;
  const MeasurementsResult r = ParseMeasurements(text, log);
  if (!r.ok) {
    CHECK(log.entries.empty() && !log.valid);
    return 0;
  }
  CHECK(log.valid && !log.entries.empty() && r.line == 0);
  // What was read writes back as lines that read again to the same entries.
  std::string again, line;
  for (size_t i = 0; FormatLogEntry(log, i, line) != 0; ++i) again += line;
  SensorLog back;
  CHECK(ParseMeasurements(again, back).ok && back.entries.size() == log.entries.size());
  for (size_t i = 0; i < log.entries.size(); ++i)
    CHECK(EntryRealTime(back, back.entries[i]) == EntryRealTime(log, log.entries[i]));

  tank::CalibrationTable table;
  for (int points = in.ConsumeIntegralInRange<int>(0, 6); points > 0; --points)
    table.push_back({static_cast<double>(in.ConsumeIntegralInRange<int>(0, 5000)),
                     static_cast<double>(in.ConsumeIntegralInRange<int>(0, 1000))});
  tank::FuelReportParameters p;
  p.window = 1 + 2 * in.ConsumeIntegralInRange<int>(0, 15);
  p.minVolume = in.ConsumeIntegralInRange<int>(1, 500);
  CheckReport(log, table, p);
  return 0;
}
