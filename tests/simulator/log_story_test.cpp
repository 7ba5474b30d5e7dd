// The fuel log's story: its text, and what the sensor's log then holds.
#include "simulator/sim_log_story.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/clock.h"
#include "foundation/message_loop.h"
#include "sensor_data/sensor_log.h"
#include "simulator/sim_sensor.h"

namespace zentrel {
namespace {

TEST(LogStoryPlan, ReadsEveryItem) {
  LogStoryPlan s;
  std::string error;
  ASSERT_TRUE(ParseLogStory("refuel@3/13:10=200,drain@5/02:30=40.5,drive@12/18:10=30:36,6500@11/15:00=40,"
                            "7000@20/09:00=100,gap@7/10:00=180,slope@16/01:00=8:-260,hours=07:30-19:00,rate=7,"
                            "slosh=12,autofill=140:560",
                            s, error))
      << error;
  ASSERT_EQ(s.events.size(), 2u);
  EXPECT_EQ(s.events[1].kind, StoryEventKind::Drain);
  EXPECT_EQ(s.events[1].at.day, 5u);
  EXPECT_EQ(s.events[1].at.minute, 150u);
  EXPECT_EQ(s.events[1].litres, 40.5);
  ASSERT_EQ(s.drives.size(), 1u);
  EXPECT_EQ(s.drives[0].minutes, 30u);
  EXPECT_EQ(s.drives[0].litresPerHour, 36);
  ASSERT_EQ(s.outages.size(), 3u);
  EXPECT_EQ(s.outages[0].value, 6500u);
  EXPECT_EQ(s.outages[2].value, 0u);  // gap: no entries at all
  ASSERT_EQ(s.slopes.size(), 1u);
  EXPECT_EQ(s.slopes[0].units, -260);
  EXPECT_EQ(s.driveFrom, 450u);
  EXPECT_EQ(s.driveTo, 1140u);
  EXPECT_EQ(s.autofillTo, 560);
}

TEST(LogStoryPlan, ReadsTheRealLogItems) {
  LogStoryPlan s;
  std::string error;
  ASSERT_TRUE(ParseLogStory("drain@5/01:00=18:20,dropout@7/03:00=80,stale@6/12:40=60:10,step=300,quantum=33", s, error))
      << error;
  ASSERT_EQ(s.events.size(), 1u);
  EXPECT_EQ(s.events[0].minutes, 20u);
  EXPECT_EQ(s.events[0].litres, 18);
  ASSERT_EQ(s.faults.size(), 2u);
  EXPECT_EQ(s.faults[0].lagMinutes, 0u);  // a dropout logs 0
  EXPECT_EQ(s.faults[1].lagMinutes, 10u);
  EXPECT_EQ(s.stepSeconds, 300u);
  EXPECT_EQ(s.quantum, 33);
  for (const char* bad : {"step=0", "step=1801", "drain@5/01:00=18:0", "stale@6/12:40=60", "dropout@7/03:00=0"}) {
    LogStoryPlan b;
    EXPECT_FALSE(ParseLogStory(bad, b, error)) << bad;
  }
}

TEST(LogStoryPlan, RefusesWhatItCannotRead) {
  for (const char* bad : {"refuel@3/13:10", "refuel@0/13:10=20", "refuel@3/25:00=20", "refuel@3/13:10=-5",
                          "fill@3/13:10=20", "drive@1/10:00=30", "gap@1/10:00=0", "hours=18:00-08:00",
                          "autofill=500:100", "rate=fast", "refuel@3/13:10=20,", "6600@1/10:00=5"}) {
    LogStoryPlan s;
    std::string error;
    EXPECT_FALSE(ParseLogStory(bad, s, error)) << bad;
    EXPECT_NE(error.find("--log-events"), std::string::npos) << bad;
  }
}

// A gap leaves whole blocks out and the sensor announces only what it sends, so the log stays
// valid; special values are logged as they are; the truth holds the story's events in the log.
TEST(LogStorySensor, LogHoldsTheStory) {
  TManualClock clock;
  TMessageLoop loop{&clock};
  SimSensorOptions o;
  o.logBlocks = 72;
  o.utcSeconds = 532915200 + 5 * 3600;  // 2026-11-21 05:00 UTC: the log begins at 05:00 of day 1
  LogStoryPlan story;
  std::string error;
  // The first refuel was under way as the log began: it is no part of the truth.
  ASSERT_TRUE(ParseLogStory("refuel@1/04:59=100,refuel@2/12:00=100,gap@2/03:00=120,7000@3/06:00=30", story, error))
      << error;
  o.story = story;
  CSimSensor sensor(o, loop);
  SensorLog log;
  ParseLog(sensor.Receive("GA\rGL,LL:1:72\r"), log);
  EXPECT_TRUE(log.valid);
  EXPECT_GE(log.blocks, 69u);
  EXPECT_LE(log.blocks, 70u);
  size_t special = 0;
  for (const LogEntry& e : log.entries) special += e.value == 7000;
  EXPECT_EQ(special, 15u);
  ASSERT_EQ(sensor.Story()->Truth().size(), 1u);
  EXPECT_NEAR(sensor.Story()->Truth()[0].Change(), 100, 1e-6);
}

}  // namespace
}  // namespace zentrel
