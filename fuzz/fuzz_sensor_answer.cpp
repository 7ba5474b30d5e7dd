// The sensor's answer parser with random replies, with and without the reply taken as ended, for
// both sensor kinds, keeping earlier values or not. Every outcome must stay inside the answer-code
// table and the value list's bounds; parsing must not depend on what an earlier parse left behind;
// a reply taken as ended early may only know less, never more; and every command text must still
// build from whatever values the reply gave.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sensor_data/catalogue.h"
#include "sensor_data/sensor_parameters.h"

namespace zentrel {
namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "sensor answer invariant broken: %s\n", what);
  std::abort();
}
#define CHECK(cond)           \
  do {                        \
    if (!(cond)) Fail(#cond); \
  } while (0)

// The values a parse left; the answer code is the caller's to reset before each command, so it
// is compared apart.
std::string Snapshot(const SensorParameters& p) {
  std::string s;
  for (const auto& v : p.values) {
    if (!v || !v->valid) continue;
    s += v->name + ":" + std::to_string(v->type) + ":" + std::to_string(v->intValue) + ":" + v->text + "\n";
  }
  return s;
}

size_t ValidCount(const SensorParameters& p) {
  size_t n = 0;
  for (const auto& v : p.values) n += v && v->valid;
  return n;
}

void CheckBounds(const SensorParameters& p) {
  CHECK(p.answerCode <= kAnswerCodeCount);
  CHECK(p.refusalFlag >= -1 && p.refusalFlag <= 1);
  CHECK(p.values.size() <= kCatalogueSize + kMaxAddedParams);
  for (const auto& v : p.values) {
    CHECK(v);
    CHECK(v->name.size() <= kMaxParamNameLength);
  }
}

}  // namespace
}  // namespace zentrel

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zentrel;
  FuzzedDataProvider in(data, size);
  const uint32_t sensorType = in.ConsumeBool() ? kSensorTypeFuel : in.ConsumeIntegralInRange<uint32_t>(0, 6);
  const bool keep = in.ConsumeBool();
  const std::string earlier = in.ConsumeRandomLengthString(400);
  const std::string reply = in.ConsumeRemainingBytesAsString();

  // The whole reply, on values that an earlier answer filled in.
  SensorParameters whole;
  whole.BuildValueList();
  whole.ParseAnswer(earlier, false, sensorType);
  whole.ParseAnswer(reply, keep, sensorType);
  CheckBounds(whole);

  // Without keep, what came before must not matter.
  if (!keep) {
    SensorParameters fresh;
    fresh.BuildValueList();
    fresh.ParseAnswer(reply, false, sensorType);
    CHECK(Snapshot(fresh) == Snapshot(whole));
    std::string_view body(reply);
    if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
    if (!body.empty() && body.front() != ',') {
      CHECK(fresh.answerCode == whole.answerCode && fresh.refusalFlag == whole.refusalFlag);
    }
  }

  // Taken as ended early, the last token may be dropped but nothing may be added.
  SensorParameters cut;
  cut.BuildValueList();
  cut.replyEnded = true;
  cut.ParseAnswer(reply, false, sensorType);
  CheckBounds(cut);
  SensorParameters full;
  full.BuildValueList();
  full.ParseAnswer(reply, false, sensorType);
  CHECK(ValidCount(cut) <= ValidCount(full));

  // Every command builds from these values, and the work mode word survives its own round trip.
  for (uint32_t kind = 0; kind <= 14; ++kind) {
    std::string out = "untouched";
    size_t n = whole.BuildCommand(kind, out);
    if (kind > 12 && kind != CmdEndCalibration) {
      CHECK(n == 0 && out == "untouched");
    } else {
      CHECK(n == out.size());
    }
  }
  const uint32_t word = whole.EncodeWorkMode();
  whole.DecodeWorkMode(word);
  CHECK(whole.EncodeWorkMode() == word);
  return 0;
}
