// The state machine over a real configuration-server connection on a loopback TCP port, in real
// time: what the window and the CLI are told when the server ends the link on its own.
#include <gtest/gtest.h>

#include "foundation/data_folder.h"
#include "foundation/message_loop.h"
#include "sensor_control/sensor.h"
#include "sensor_control/settings.h"
#include "tests/connections/tcp_test_server.h"
#include "tests/foundation/temp_dir.h"

namespace zentrel {
namespace {

class SensorServerLink : public ::testing::Test {
protected:
  void SetUp() override {
    SetDataDirOverride(dir.Path());
    InitSettings(dir.Path());
    Settings& s = AppSettings();
    s.mode = kModeServer;
    s.trackerId = 12345;
    s.trackerPassword = "pw5678";
    s.sensorId = "E123456";
    s.sensorType = SensorTypeFromId(s.sensorId);
    sensor->Initialise();
    sensor->SetTarget(server.Address());
  }
  void TearDown() override {
    sensor->Shutdown();
    SetDataDirOverride("");
  }
  // Starts the machine and takes its login at the test server.
  void StartAndTakeLogin() {
    ASSERT_EQ(sensor->Start(), 1);
    auto loggingIn = [&] {
      CConnectionBase* c = sensor->Connection().Get();
      return c != nullptr && c->GetState() == CConnectionBase::LoggingIn;
    };
    ASSERT_TRUE(loop.RunUntil(loggingIn, 5000));
    ASSERT_TRUE(server.Accept());
    ASSERT_EQ(server.ReadLine().rfind("$CONNECT:12345,1,1,", 0), 0u);
  }

  zentrel::testing::TempDir dir;
  TMessageLoop loop;
  TMessageLoop::Scope scope{loop};
  test::TcpTestServer server;
  TRef<CSensor> sensor{new CSensor};
};

TEST_F(SensorServerLink, ServerEndingStaysNamedWhileTheNextAttemptRuns) {
  StartAndTakeLogin();
  server.Send("$CONNECT:7\r\n$CONNECTED\r\n");
  ASSERT_TRUE(loop.RunUntil([&] { return sensor->State() == CSensor::IdentifyTracker; }, 5000));
  EXPECT_EQ(sensor->LastServerError(), "");

  server.Send("$DISCONNECTED\r\n");
  ASSERT_TRUE(loop.RunUntil([&] { return sensor->State() == CSensor::WaitLink; }, 5000));
  // The machine tries again at once; the fresh connection has no failure of its own yet.
  ASSERT_TRUE(loop.RunUntil([&] { return sensor->Connection().Get() != nullptr; }, 5000));
  EXPECT_EQ(sensor->LastServerError(), "связь: сервер её прервал ($DISCONNECTED)");
}

// The same password would be refused again: the attempts stop and the window is told why, once.
TEST_F(SensorServerLink, RefusedLoginStopsTheAttemptsAndSaysWhy) {
  StartAndTakeLogin();
  server.Send("$ERROR:LOGIN\r\n");
  server.CloseClient();
  ASSERT_TRUE(loop.RunUntil([&] { return sensor->State() == CSensor::Idle; }, 5000));
  const std::string why = sensor->TakeLoginRefusal();
  EXPECT_EQ(why.rfind("Неверный ID или пароль трекера", 0), 0u) << why;
  EXPECT_NE(why.find("12345"), std::string::npos) << why;
  EXPECT_NE(why.find(server.Address()), std::string::npos) << why;
  EXPECT_EQ(sensor->TakeLoginRefusal(), "");
  EXPECT_EQ(sensor->Connection().Get(), nullptr);
}

}  // namespace
}  // namespace zentrel
