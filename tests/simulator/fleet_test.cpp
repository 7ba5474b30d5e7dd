// The simulated fleet behind the configuration server: who is who, and how logins are answered.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "foundation/clock.h"
#include "foundation/message_loop.h"
#include "simulator/sim_fleet.h"
#include "simulator/sim_server.h"

namespace zentrel {
namespace {

class FleetTest : public ::testing::Test {
protected:
  CSimFleet& Make(uint32_t count, uint32_t offline, uint32_t refusing, uint32_t wrong) {
    SimFleetOptions f;
    f.count = count;
    f.baseId = 5000;
    f.passwordRule = "t{id}x";
    f.offlinePercent = offline;
    f.refusingPercent = refusing;
    f.wrongPasswordPercent = wrong;
    fleet = std::make_unique<CSimFleet>(f, SimOptions{}, loop);
    return *fleet;
  }
  std::map<SimFleetRole, int> Census() const {
    std::map<SimFleetRole, int> n;
    for (uint32_t i = 0; i < fleet->Count(); ++i) ++n[fleet->Role(i)];
    return n;
  }

  TManualClock clock;
  TMessageLoop loop{&clock};
  TMessageLoop::Scope scope{loop};
  std::unique_ptr<CSimFleet> fleet;
};

TEST_F(FleetTest, SharesBecomeCountsSpreadOverTheFleet) {
  struct Case {
    uint32_t count, offline, refusing, wrong;
    int expectOffline, expectRefusing, expectWrong;
  };
  const Case cases[] = {
      {20, 10, 5, 5, 2, 1, 1},
      {500, 10, 2, 2, 50, 10, 10},
      {21, 0, 0, 0, 0, 0, 0},  // 21 = 3 × 7: the stride must still visit every tracker
      {7, 100, 0, 0, 7, 0, 0},
  };
  for (const Case& c : cases) {
    Make(c.count, c.offline, c.refusing, c.wrong);
    auto n = Census();
    EXPECT_EQ(n[SimFleetRole::Offline], c.expectOffline) << c.count;
    EXPECT_EQ(n[SimFleetRole::Refusing], c.expectRefusing) << c.count;
    EXPECT_EQ(n[SimFleetRole::WrongPassword], c.expectWrong) << c.count;
    EXPECT_EQ(n[SimFleetRole::Online], int(c.count) - c.expectOffline - c.expectRefusing - c.expectWrong);
  }
  // Not bunched at the start: with 10 % offline of 500, the first 50 are not all offline.
  Make(500, 10, 0, 0);
  int firstFifty = 0;
  for (uint32_t i = 0; i < 50; ++i) firstFifty += fleet->Role(i) == SimFleetRole::Offline;
  EXPECT_LT(firstFifty, 20);
}

TEST_F(FleetTest, LoginsAreCheckedPerTracker) {
  CSimFleet& f = Make(20, 10, 5, 5);
  uint32_t wrong = 0;
  for (uint32_t i = 0; i < 20; ++i) {
    if (f.Role(i) == SimFleetRole::WrongPassword) wrong = f.TrackerId(i);
  }
  ASSERT_NE(wrong, 0u);
  struct Case {
    uint32_t id;
    std::string password;
    const char* refusal;  // "" accepted
  };
  const Case cases[] = {
      {5001, "t5001x", ""},
      {5001, "t5002x", "LOGIN"},
      {4999, "t4999x", "LOGIN"},  // below the base
      {5020, "t5020x", "LOGIN"},  // past the last
      {wrong, f.RulePassword(wrong), "LOGIN"},
  };
  for (const Case& c : cases) {
    std::string refusal;
    CSimTracker* t = f.Find(c.id, c.password, refusal);
    EXPECT_EQ(refusal, c.refusal) << c.id << " " << c.password;
    EXPECT_EQ(t != nullptr, refusal.empty());
    if (t) {
      EXPECT_EQ(t->Options().tracker.trackerId, c.id);
      EXPECT_EQ(t->Sensor().Id(), CSimFleet::SensorIdOf(c.id));
    }
  }
}

TEST_F(FleetTest, ASecondRelayForOneTrackerIsBusyAndTrackersAreMadeOnDemand) {
  CSimFleet& f = Make(1000, 0, 0, 0);
  EXPECT_EQ(f.TrackersMade(), 0u);
  std::string refusal;
  CSimTracker* t = f.Find(5007, "t5007x", refusal);
  ASSERT_NE(t, nullptr);
  t->Attach([](std::string_view) {});
  EXPECT_EQ(f.Find(5007, "t5007x", refusal), nullptr);
  EXPECT_EQ(refusal, "BUSY");
  refusal.clear();
  EXPECT_NE(f.Find(5008, "t5008x", refusal), nullptr);  // another tracker is free
  EXPECT_EQ(f.TrackersMade(), 2u);
}

TEST_F(FleetTest, RolesShapeTheTrackers) {
  CSimFleet& f = Make(20, 10, 5, 5);
  for (uint32_t i = 0; i < 20; ++i) {
    const uint32_t id = f.TrackerId(i);
    std::string refusal;
    CSimTracker* t = f.Find(id, f.RulePassword(id), refusal);
    switch (f.Role(i)) {
      case SimFleetRole::WrongPassword: EXPECT_EQ(t, nullptr); break;
      case SimFleetRole::Offline:
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->Options().faults.serverNeverConnects);
        break;
      case SimFleetRole::Refusing:
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->Options().faults.sensorRefusesWrites);
        EXPECT_EQ(t->Options().sensor.logMode, SimLogMode::Refused);
        break;
      default:
        ASSERT_NE(t, nullptr);
        EXPECT_FALSE(t->Options().faults.serverNeverConnects || t->Options().faults.sensorRefusesWrites);
    }
  }
}

TEST_F(FleetTest, JobsFileListsEveryTrackerWithTheRulesPasswordAndRole) {
  CSimFleet& f = Make(3, 34, 0, 0);
  EXPECT_EQ(f.JobsCsv(),
            "tracker_id,tracker_password,sensor_id,sim_role\n"
            "5000,t5000x,E5000,offline\n"
            "5001,t5001x,E5001,online\n"
            "5002,t5002x,E5002,online\n");
}

TEST_F(FleetTest, ServerSessionRefusesAWrongLoginAndRelaysARightOne) {
  CSimFleet& f = Make(4, 0, 0, 0);
  std::string out;
  bool closed = false;
  CSimServerSession bad(loop, f.Lookup(), [&](std::string_view b) { out += b; }, [&] { closed = true; });
  bad.Input("$CONNECT:5001,1,1,nope\r\n");
  loop.RunUntilIdle();
  EXPECT_EQ(out, "$ERROR:LOGIN\r\n");
  EXPECT_TRUE(closed);

  out.clear();
  CSimServerSession good(loop, f.Lookup(), [&](std::string_view b) { out += b; }, [] {});
  good.Input("$CONNECT:5001,1,1,t5001x\r\n");
  loop.RunFor(10);
  EXPECT_NE(out.find("$CONNECT:"), std::string::npos);
  EXPECT_NE(out.find("$CONNECTED"), std::string::npos);
  EXPECT_EQ(good.GetState(), CSimServerSession::State::Relaying);
}

}  // namespace
}  // namespace zentrel
