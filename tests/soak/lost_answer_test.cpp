// The soak's first finds, kept as plain cases: an answer lost while the machine waits at a step
// that sends nothing of its own when repeated. Before the fix the machine sat at that step for
// good, with nothing pending and no timer running.
#include <gtest/gtest.h>

#include "tests/support/sensor_harness.h"

namespace zentrel {
namespace {

using testing::SensorHarness;

struct LostAnswerCase {
  const char* name;
  uint32_t board;  // 2250: GATC dialect, 2400: C dialect
  int32_t state;
  int32_t step;
};

class LostAnswer : public ::testing::TestWithParam<LostAnswerCase> {};

TEST_P(LostAnswer, MachineStartsTheStateAgainAndReachesReady) {
  const LostAnswerCase& c = GetParam();
  SensorHarness h;
  h.options.tracker.boardRevision = c.board;
  h.options.timing.answerLatencyMs = 20;
  h.Start();
  ASSERT_TRUE(h.loop.RunUntil(
      [&] { return h.sensor->State() == c.state && h.sensor->Step() == c.step && !h.sensor->Pending().empty(); },
      600'000))
      << h.StatusUtf8();
  // The tracker misses exactly the answer the step waits for.
  h.tracker->SetSilent(true);
  // Until the time-out: the command is dropped, and the machine either repeats the step (with
  // nothing sent, before the fix) or starts the state again.
  ASSERT_TRUE(h.loop.RunUntil(
      [&] { return h.sensor->Pending().empty() || h.sensor->Step() != c.step || h.sensor->State() != c.state; },
      120'000));
  h.tracker->SetSilent(false);
  EXPECT_TRUE(h.RunUntilState(CSensor::Ready, 600'000))
      << "state " << h.sensor->State() << " step " << h.sensor->Step() << " " << h.StatusUtf8();
}

INSTANTIATE_TEST_SUITE_P(
    Steps, LostAnswer,
    ::testing::Values(LostAnswerCase{"DiscoverCharacteristicsGatc", 2250, CSensor::DiscoverServices, 2},
                      LostAnswerCase{"DiscoverCharacteristicsC", 2400, CSensor::DiscoverServices, 2},
                      LostAnswerCase{"DiscoverDescriptorsC", 2400, CSensor::DiscoverServices, 4},
                      LostAnswerCase{"WriteDescriptorGatc", 2250, CSensor::EnableNotifications, 1},
                      LostAnswerCase{"WriteDescriptorC", 2400, CSensor::EnableNotifications, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zentrel
