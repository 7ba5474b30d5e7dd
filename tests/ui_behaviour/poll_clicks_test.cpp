// No click is lost to polling: the real state machine on the simulated tracker with realistic
// timing, in virtual time; the main window's controller and a page button are clicked at every
// point of a poll cycle, and what the sensor is sent is counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "sensor_control/sensor_notice.h"
#include "sensor_control/settings.h"
#include "tests/support/sensor_harness.h"
#include "ui/behaviour/main_window_controller.h"
#include "tests/ui_behaviour/quiet_main_view.h"
#include "ui/behaviour/page_rules.h"

namespace zentrel {
namespace {

using testing::MainNoticeForwarder;
using testing::QuietView;

// A click: what it is, how the user reaches it, and the command it sends.
struct Click {
  const char* name;
  int command;
  bool (*press)(MainWindowController& controller, ISensorBackend& sensor);
  bool (*offered)(const QuietView& view, ISensorBackend& sensor);
};

const Click kClicks[] = {
    {"Проверить пароль датчика", CmdCheckPassword,
     [](MainWindowController& c, ISensorBackend&) {
       c.OnActionsMenu(kActCheckPassword);
       return true;
     },
     [](const QuietView& v, ISensorBackend&) {
       return v.enabled.at(kIdActionsMenu) && v.items.at(kActCheckPassword).enabled;
     }},
    {"Прочитать таблицу", CmdGetTable, [](MainWindowController&, ISensorBackend& s) { return RunReadTable(s); },
     [](const QuietView&, ISensorBackend& s) { return PageButtonsEnabled(ControlState(s)); }},
};

class PollClicksTest : public ::testing::TestWithParam<testing::SensorHarness::Path> {
protected:
  void SetUp() override {
    h.options.timing = SimTiming::Realistic();
    h.Start(GetParam());
    ASSERT_TRUE(h.RunUntilState(CSensor::Ready));
    backend = MakeSensorBackend(h.sensor);
    window = h.loop.CreateEventWindow(&forwarder);
    backend->SetOwner(window, SensorNoticeMessage());
    controller = std::make_unique<MainWindowController>(*backend, AppSettings(), view, [] { return std::string(); });
    forwarder.controller = controller.get();
    controller->Start();
    h.sensor->SetStateObserver([this](int32_t s) {
      if (s == CSensor::SendSensorCommand) sent.push_back(h.sensor->CommandKind());
    });
  }
  void TearDown() override {
    forwarder.controller = nullptr;
    controller.reset();
    h.loop.DestroyEventWindow(window);
  }

  // Polling on, and the next poll's read just sent: the cycle's start.
  bool StartOfPollCycle() {
    if (backend->PollPeriod() == 0) controller->OnActionsMenu(kActStartPolling);
    if (!h.loop.RunUntil([&] { return h.sensor->State() == CSensor::Ready; }, 60000)) return false;
    return h.loop.RunUntil([&] { return h.sensor->PollInFlight(); }, 60000);
  }

  testing::SensorHarness h;
  std::unique_ptr<ISensorBackend> backend;
  MainNoticeForwarder forwarder;
  EventHandle window = 0;
  QuietView view;
  std::unique_ptr<MainWindowController> controller;
  std::vector<int32_t> sent;
};

TEST_P(PollClicksTest, AClickAtAnyPointOfAPollCycleIsOfferedAndSentOnce) {
  constexpr int64_t kStepMs = 250;
  const int64_t cycleMs = 5000;  // the poll period
  for (const Click& click : kClicks) {
    int clicks = 0, duringPoll = 0, queuedSaid = 0;
    for (int64_t offset = 0; offset < cycleMs; offset += kStepMs) {
      SCOPED_TRACE(std::string(click.name) + " at " + std::to_string(offset) + " ms");
      ASSERT_TRUE(StartOfPollCycle());
      h.loop.RunFor(offset);
      const bool inPoll = h.sensor->PollInFlight();
      duringPoll += inPoll ? 1 : 0;
      EXPECT_TRUE(click.offered(view, *backend));
      sent.clear();
      ++clicks;
      EXPECT_TRUE(click.press(*controller, *backend));
      h.loop.RunFor(0);
      if (inPoll && view.texts[kIdStatus].find("после текущего опроса") != std::string::npos) ++queuedSaid;
      ASSERT_TRUE(h.loop.RunUntil([&] { return !sent.empty() && sent.back() == click.command; }, 60000));
      ASSERT_TRUE(h.loop.RunUntil([&] { return h.sensor->State() == CSensor::Ready; }, 60000));
      EXPECT_EQ(std::count(sent.begin(), sent.end(), click.command), 1);
    }
    // The cycle's points include the poll itself, and each click there was told it waits.
    EXPECT_GT(duringPoll, 0) << click.name;
    EXPECT_EQ(queuedSaid, duringPoll) << click.name;
    EXPECT_EQ(clicks, static_cast<int>(cycleMs / kStepMs));
  }
}

TEST_P(PollClicksTest, ClicksQueuedBehindOnePollAllGoOutInOrderAndALostLinkDropsThem) {
  ASSERT_TRUE(StartOfPollCycle());
  sent.clear();
  controller->OnActionsMenu(kActCheckPassword);
  EXPECT_TRUE(RunReadTable(*backend));
  EXPECT_EQ(h.sensor->QueuedCommands(), 2u);
  ASSERT_TRUE(h.loop.RunUntil([&] { return sent.size() >= 2 && h.sensor->State() == CSensor::Ready; }, 120000));
  EXPECT_EQ(sent, (std::vector<int32_t>{CmdCheckPassword, CmdGetTable}));

  ASSERT_TRUE(StartOfPollCycle());
  sent.clear();
  controller->OnActionsMenu(kActCheckPassword);
  h.tracker->DropLink();
  h.loop.RunFor(1000);
  EXPECT_EQ(h.sensor->QueuedCommands(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Paths, PollClicksTest,
                         ::testing::Values(testing::SensorHarness::Path::Serial, testing::SensorHarness::Path::Server));

}  // namespace
}  // namespace zentrel
