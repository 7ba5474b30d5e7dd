#include <gtest/gtest.h>

#include "tests/simulator/sim_fixture.h"

namespace zentrel::simtest {
namespace {

class TrackerTest : public SimFixture {};

struct IdentCase {
  uint32_t model, board, software;
  const char* hexCode;
  SimDialect dialect;
};

TEST_F(TrackerTest, IdentificationCarriesVersionAndBoardCodeForBothDialects) {
  const IdentCase cases[] = {
      {4, 2250, 85, "408CA", SimDialect::Gatc}, {4, 2400, 85, "40960", SimDialect::C},
      {3, 299, 38, "3012B", SimDialect::Gatc},  {3, 300, 37, "3012C", SimDialect::C},
      {4, 150, 79, "40096", SimDialect::Gatc},  {4, 2199, 80, "40897", SimDialect::C},
      {5, 100, 90, "50064", SimDialect::C},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.model) + "/" + std::to_string(c.board));
    SimOptions o;
    o.tracker.model = c.model;
    o.tracker.boardRevision = c.board;
    o.tracker.software = c.software;
    Start(o);
    auto r = client->Command("$SW?\r");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1], "$OK");
    auto f = SimSplitArgs(r[0].substr(4));
    ASSERT_GE(f.size(), 5u);
    EXPECT_EQ(f[3], std::to_string(c.software));
    EXPECT_EQ(f[4], c.hexCode);
    EXPECT_EQ(tracker->Dialect(), c.dialect);
  }
}

TEST_F(TrackerTest, SetupQueriesAnswerAsResp) {
  SimOptions o;
  o.tracker.trackerId = 4711;
  Start(o);
  EXPECT_EQ(client->Command("AT+STID=?\r"), std::vector<std::string>{"+RESP:STID,4711"});
  auto lsid = client->Command("AT+LSID=?\r");
  ASSERT_EQ(lsid.size(), 1u);
  EXPECT_EQ(SimSplitArgs(lsid[0]).size(), 5u);  // status word and four server ids
  EXPECT_EQ(client->Command("AT+BTCF=?\r"), std::vector<std::string>{"+RESP:BTCF,1"});
  EXPECT_EQ(client->Command("AT+XYZ=?\r"), std::vector<std::string>{"+RESP:XYZ,UNKNOWN COMMAND"});
  EXPECT_EQ(client->Command("$NOPE?\r"), std::vector<std::string>{"$ERR:1"});
}

TEST_F(TrackerTest, BluetoothNotConfiguredIsReportedAndRefusesToStart) {
  SimOptions o;
  o.tracker.btConfigured = false;
  Start(o);
  EXPECT_EQ(client->Command("AT+BTCF=?\r"), std::vector<std::string>{"+RESP:BTCF,0"});
  EXPECT_EQ(client->Command("$BT?\r"), (std::vector<std::string>{"$BT:0,0,0", "$OK"}));
  EXPECT_EQ(client->Command("$BT=1\r"), std::vector<std::string>{"$ERR:5"});
  EXPECT_EQ(client->Command("$BLSCN=1,,E123456,1\r"), std::vector<std::string>{"$ERR:5"});
}

TEST_F(TrackerTest, BluetoothSwitchesThroughATransitionState) {
  SimOptions o;
  o.timing.btSwitchMs = 1500;
  Start(o);
  EXPECT_EQ(client->Command("$BT?\r")[0], "$BT:1,3,0");
  EXPECT_TRUE(Ok(client->Command("$BT=0\r")));
  EXPECT_EQ(client->Command("$BT?\r")[0], "$BT:0,1,0");
  loop.RunFor(1600);
  EXPECT_EQ(client->Command("$BT?\r")[0], "$BT:0,2,0");
  EXPECT_EQ(client->Command("$BT=7\r"), std::vector<std::string>{"$ERR:2"});
}

TEST_F(TrackerTest, ScanFindsTheNamedSensorAfterItsDelayAndEndsByItself) {
  SimOptions o;
  o.timing.scanDelayMs = 2500;
  o.timing.scanDurationMs = 30000;
  Start(o);
  EXPECT_TRUE(Ok(client->Command("$BLSCN=1,,E123456,1\r")));
  EXPECT_EQ(client->Command("$BLSCN?\r")[0], "$BLSCN:1");
  loop.RunFor(2600);
  std::string found = client->Command("$BLSCN?\r")[0];
  EXPECT_EQ(found.rfind("$BLSCN:1,E123456:-", 0), 0u) << found;
  EXPECT_NE(found.find(";" + tracker->CompactAddress() + ";1"), std::string::npos) << found;
  loop.RunFor(30000);
  EXPECT_EQ(client->Command("$BLSCN?\r")[0].rfind("$BLSCN:0,E123456:", 0), 0u);
}

TEST_F(TrackerTest, ScanForAnotherNameOrAnAbsentSensorFindsNothing) {
  for (bool absent : {false, true}) {
    SimOptions o;
    o.faults.sensorAbsent = absent;
    Start(o);
    std::string name = absent ? "E123456" : "E999";
    EXPECT_TRUE(Ok(client->Command("$BLSCN=1,," + name + ",1\r")));
    loop.RunFor(20000);
    EXPECT_EQ(client->Command("$BLSCN?\r")[0], "$BLSCN:1");
    EXPECT_TRUE(Ok(client->Command("$BLSCN=0,,,1\r")));
    EXPECT_EQ(client->Command("$BLSCN?\r")[0], "$BLSCN:0");
  }
}

TEST_F(TrackerTest, GatcWalkDiscoversTheUartServiceAndRelaysTheSensorsAnswer) {
  SimOptions o;  // Kyrrel-4, board 2250: GATC
  Start(o);
  FindSensor("E123456");
  auto services = GatcSetUp();
  ASSERT_EQ(services.size(), 4u);
  EXPECT_NE(services.back().find("\"" + kNus + "\""), std::string::npos);

  // Characteristics one at a time, then the end of the list.
  auto first = client->Command("$BT>GATCGC=\"C1\",1,\"" + kNus + "\",0,1\r");
  ASSERT_TRUE(client->WaitFor("$BT<GATCGC:0,"));
  EXPECT_NE(client->lines.back().find("\"" + kNusRx + "\""), std::string::npos);
  client->Command("$BT>GATCGC=\"C1\",1,\"" + kNus + "\",0,1,\"" + kNusRx + "\",0\r");
  ASSERT_TRUE(client->WaitFor("$BT<GATCGC:0,"));
  EXPECT_NE(client->lines.back().find("\"" + kNusTx + "\""), std::string::npos);
  client->Command("$BT>GATCGC=\"C1\",1,\"" + kNus + "\",0,1,\"" + kNusTx + "\",0\r");
  ASSERT_TRUE(client->WaitFor("$BT<GATCGC:10,"));
  EXPECT_GE(SimSplitArgs(client->lines.back()).size(), 7u);

  size_t from = client->lines.size();
  std::string reply = SensorCommand("GA\r");
  EXPECT_EQ(reply.rfind("AGA,", 0), 0u) << reply;
  EXPECT_NE(reply.find(",TS:1:"), std::string::npos);
  EXPECT_NE(client->Find("$BT<GATCWC:0,\"C1\",1", from), -1);
  // Every notification carries at most 20 bytes and comes from the sensor's address.
  for (size_t i = from; i < client->lines.size(); ++i) {
    const std::string& l = client->lines[i];
    if (l.rfind("$BT<GATCN:", 0) != 0) continue;
    auto f = SimSplitArgs(l.substr(10));
    ASSERT_EQ(f.size(), 10u) << l;
    EXPECT_EQ(f[2], tracker->CompactAddress());
    EXPECT_LE(f[9].size() - 2, 40u);
  }
}

TEST_F(TrackerTest, CWalkReportsBeforeCompletingAndRelaysTheSensorsAnswer) {
  SimOptions o;
  o.tracker.boardRevision = 2400;
  Start(o);
  ASSERT_EQ(tracker->Dialect(), SimDialect::C);
  FindSensor("E123456");
  EXPECT_TRUE(Ok(client->Command("$BT>CCON=1,1,1\r")));
  ASSERT_TRUE(client->WaitFor("$BT<CCON:1,1," + tracker->Sensor().Address() + ",1"));

  auto css = client->Command("$BT>CSS=1,1\r");
  ASSERT_EQ(css.size(), 5u);  // four services, then "$OK"
  EXPECT_EQ(css[3], "$BT<CSS:0,4,1," + kNus + ",19,24");
  auto c1 = client->Command("$BT>CGC=4\r");
  ASSERT_EQ(c1.size(), 2u);
  EXPECT_EQ(c1[0], "$BT<CGC:0,1,1,4,1," + kNusRx + ",12,21");
  auto c2 = client->Command("$BT>CGC=4,1\r");
  EXPECT_EQ(c2[0], "$BT<CGC:0,1,1,4,2," + kNusTx + ",16,23");
  auto end = client->Command("$BT>CGC=4,2\r");
  EXPECT_EQ(end[0].rfind("$BT<CGC:10,", 0), 0u);
  EXPECT_GE(SimSplitArgs(end[0]).size(), 8u);
  auto cgd = client->Command("$BT>CGD=4,2\r");
  EXPECT_EQ(cgd[0], "$BT<CGD:0,1,1,4,2,1,2902,24");
  EXPECT_EQ(client->Command("$BT>CRN=1,1,1,4,2\r")[0], "$BT<CRN:1,0");
  EXPECT_TRUE(Ok(client->Command("$BT>CWD=1,1,4,2,1,0,0100,1\r")));
  ASSERT_TRUE(client->WaitFor("$BT<CWD:0,1,1"));

  size_t from = client->lines.size();
  std::string reply = SensorCommand("GD\r");
  EXPECT_EQ(reply.rfind("AGD,", 0), 0u) << reply;
  int n = client->Find("$BT<CN:", from);
  ASSERT_GE(n, 0);
  auto f = SimSplitArgs(client->lines[static_cast<size_t>(n)].substr(7));
  ASSERT_EQ(f.size(), 6u);
  EXPECT_EQ(f[1], "1");  // connection handle
  EXPECT_EQ(f[2], "4");  // service
  EXPECT_EQ(f[3], "2");  // notify characteristic
}

TEST_F(TrackerTest, CommandsOfTheOtherDialectAreUnknown) {
  for (uint32_t board : {2250u, 2400u}) {
    SimOptions o;
    o.tracker.boardRevision = board;
    Start(o);
    const char* other = tracker->Dialect() == SimDialect::Gatc ? "$BT>CCON?\r" : "$BT>GATCCON?\r";
    EXPECT_EQ(client->Command(other), std::vector<std::string>{"$ERR:1"});
  }
}

TEST_F(TrackerTest, ConnectingTwiceIsBusyAndDisconnectIsReported) {
  for (uint32_t board : {2250u, 2400u}) {
    SimOptions o;
    o.tracker.boardRevision = board;
    Start(o);
    FindSensor("E123456");
    const bool gatc = tracker->Dialect() == SimDialect::Gatc;
    std::string connect = gatc ? "$BT>GATCCON=1,\"C1\"," + tracker->CompactAddress() + ",1\r" : "$BT>CCON=1,1,1\r";
    EXPECT_TRUE(Ok(client->Command(connect)));
    ASSERT_TRUE(client->WaitFor(gatc ? "$BT<GATCCON:1," : "$BT<CCON:1,"));
    EXPECT_EQ(client->Command(connect), std::vector<std::string>{"$ERR:4"});
    auto q = client->Command(gatc ? "$BT>GATCCON?\r" : "$BT>CCON?\r");
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0], gatc ? "$BT<GATCCON:1," + tracker->CompactAddress()
                         : "$BT<CCON:1," + tracker->Sensor().Address());
    EXPECT_TRUE(Ok(client->Command(gatc ? "$BT>GATCCON=0,\"C1\",1\r" : "$BT>CDISC=1,1\r")));
    ASSERT_TRUE(client->WaitFor(gatc ? "$BT<GATCCON:0," : "$BT<CCON:0,"));
    EXPECT_EQ(client->Command(gatc ? "$BT>GATCCON?\r" : "$BT>CCON?\r"), std::vector<std::string>{"$OK"});
  }
}

TEST_F(TrackerTest, RegistrationIsCreatedByConnectingAndRemovedOnRequest) {
  Start(SimOptions{});
  EXPECT_EQ(client->Command("$BT>GATSREG?\r"), std::vector<std::string>{"$OK"});
  FindSensor("E123456");
  GatcSetUp();
  EXPECT_EQ(client->Command("$BT>GATSREG?\r"), (std::vector<std::string>{"$BT<GATSREG:1,\"C1\"", "$OK"}));
  EXPECT_EQ(client->Command("$BT>GATSREG=0,\"C1\"\r"), (std::vector<std::string>{"$BT<GATSREG:0", "$OK"}));
  EXPECT_EQ(client->Command("$BT>GATSREG?\r"), std::vector<std::string>{"$OK"});
}

TEST_F(TrackerTest, TextNotificationsCarryTheAnswerWithCarriageReturnsMarked) {
  SimOptions o;
  o.tracker.textNotifications = true;
  Start(o);
  FindSensor("E123456");
  GatcSetUp();
  size_t from = client->lines.size();
  std::string reply = SensorCommand("GD\r");
  EXPECT_EQ(reply.rfind("AGD,", 0), 0u);
  int n = client->Find("$BF<", from);
  ASSERT_GE(n, 0);
  EXPECT_NE(client->lines[static_cast<size_t>(n)].find('@'), std::string::npos);
}

}  // namespace
}  // namespace zentrel::simtest
