#include "connections/config_server_connection.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/data_folder.h"
#include "tests/connections/tcp_test_server.h"
#include "tests/foundation/temp_dir.h"
#include "tests/support/param_name.h"

namespace zentrel {
namespace {

using test::RefusingPort;
using test::TcpTestServer;

constexpr uint32_t kTrackerId = 12345;
constexpr char kPassword[] = "pw5678";
constexpr char kLoginLine[] = "$CONNECT:12345,1,1,pw5678\r\n";

// Plays the processor: hands every notice back to the connection and keeps what it answered.
struct ConnectionPump : IEventTarget {
  void OnMessage(uint32_t, uintptr_t w, intptr_t l) override {
    uint32_t flags = 0;
    int r = connection->HandleEvent(w, l, flags);
    if (r == 0 && flags == 0) return;  // nothing of note
    results.push_back(r);
    allFlags.push_back(flags);
  }
  void OnTimerExpired(uint32_t) override {}
  CConnectionBase* connection = nullptr;
  std::vector<int> results;
  std::vector<uint32_t> allFlags;
};

std::string RxText(CConnectionBase& c) {
  CRxBuffer& rx = c.GetRxBuffer();
  rx.Restore();
  return std::string(rx.ReadPtr(), rx.Length() - rx.ReadPos());
}

class ConfigServerTest : public ::testing::Test {
protected:
  ConfigServerTest() : scope_(loop_) {
    SetDataDirOverride(dataDir_.Path());
    log_ = CLogger::CreateCommLog("20240101", "000000001");
    Make(server_.Address());
  }
  ~ConfigServerTest() override {
    connection_.Reset();
    loop_.DestroyEventWindow(window_);
    SetDataDirOverride("");
  }

  void Make(const std::string& address, const std::string& password = kPassword) {
    if (window_) loop_.DestroyEventWindow(window_);
    connection_ = MakeRef<CConfigServerConnection>(address, kTrackerId, password, log_);
    pump_.connection = connection_.Get();
    window_ = loop_.CreateEventWindow(&pump_);
    connection_->SetNotify(window_, TMessageLoop::RegisterMessage("CConnectionWnd_Msg"));
  }

  int State() { return connection_->GetState(); }
  bool WaitState(int state, int ms = 2000) {
    return loop_.RunUntil([&] { return State() == state; }, ms);
  }
  // Runs the loop until the connection answered n notices of note in all.
  bool WaitResults(size_t n) {
    return loop_.RunUntil([&] { return pump_.results.size() >= n; }, 2000);
  }

  void LogIn() {
    ASSERT_EQ(connection_->Open(), 1);
    EXPECT_EQ(State(), CConnectionBase::Connecting);
    ASSERT_TRUE(WaitState(CConnectionBase::LoggingIn));
    ASSERT_TRUE(server_.Accept());
    ASSERT_EQ(server_.ReadLine(), kLoginLine);
  }
  void ReachWaitingTracker() {
    LogIn();
    server_.Send("$CONNECT:77\r\n");
    ASSERT_TRUE(WaitState(CConnectionBase::WaitingTracker));
  }
  void ReachConnected() {
    ReachWaitingTracker();
    server_.Send("$CONNECTED\r\n");
    ASSERT_TRUE(WaitState(CConnectionBase::Connected));
  }
  // Sends a server line and runs the loop until the connection has read it.
  void ServerSays(const std::string& text) {
    server_.Send(text);
    loop_.RunUntil([&] { return false; }, 50);
  }

  // The traffic log as 8-bit text (every character of it fits in one byte).
  std::string LogText() {
    std::ifstream in(log_->Path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) text.push_back(bytes[i]);
    return text;
  }

  zentrel::testing::TempDir dataDir_;
  TMessageLoop loop_;
  TMessageLoop::Scope scope_;
  TcpTestServer server_;
  TRef<CLogger> log_;
  ConnectionPump pump_;
  EventHandle window_ = 0;
  TRef<CConfigServerConnection> connection_;
};

TEST_F(ConfigServerTest, LogsInWithTrackerIdAndKeepsThePasswordOutOfTheLog) {
  EXPECT_EQ(connection_->ConnectionType(), CConnectionBase::kConfigServer);
  EXPECT_EQ(State(), CConnectionBase::Closed);
  LogIn();
  ASSERT_FALSE(pump_.allFlags.empty());
  EXPECT_EQ(pump_.results[0], 1);
  EXPECT_EQ(pump_.allFlags[0], CConnectionBase::StateChanged);

  const std::string log = LogText();
  EXPECT_NE(log.find("Tx;$CONNECT:12345,1,1,"), std::string::npos) << log;
  EXPECT_EQ(log.find(kPassword), std::string::npos) << log;
}

TEST_F(ConfigServerTest, WalksToConnectedReportingEachStep) {
  ReachConnected();
  EXPECT_EQ(connection_->RelayNumber(), 77);
  ASSERT_EQ(pump_.results.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(pump_.results[i], 1);
    EXPECT_EQ(pump_.allFlags[i], CConnectionBase::StateChanged);
  }
  const std::string log = LogText();
  EXPECT_NE(log.find("Rx;$CONNECT:77"), std::string::npos);
  EXPECT_NE(log.find("Rx;$CONNECTED"), std::string::npos);
}

TEST_F(ConfigServerTest, RelaysBytesHexEncodedBothWays) {
  ReachConnected();
  EXPECT_EQ(connection_->Flush(), 0);  // nothing staged, nothing sent

  const uint8_t staged[] = {0x24, 0x42, 0x54, 0x0D, 0x0A};
  ASSERT_EQ(connection_->Append(sizeof staged, staged), 1);
  int accepted = -1;
  EXPECT_EQ(connection_->Write(staged, sizeof staged, accepted), 0);
  EXPECT_EQ(connection_->Flush(), 1);
  EXPECT_EQ(connection_->StagedCount(), 0);
  EXPECT_EQ(server_.ReadLine(), "$CANDATA:2442540D0A\r\n");

  const size_t before = pump_.results.size();
  ServerSays("$CANDATAANSWER:2b52455350\r\n");
  EXPECT_EQ(RxText(*connection_), "+RESP");
  EXPECT_EQ(pump_.results.size(), before);  // no complete tracker line yet

  ServerSays("$CANDATAANSWER:0D0A\r\n");
  EXPECT_EQ(RxText(*connection_), "+RESP\r\n");
  ASSERT_EQ(pump_.results.size(), before + 1);
  EXPECT_EQ(pump_.results.back(), 1);
  EXPECT_EQ(pump_.allFlags.back(), CConnectionBase::RxData);
  EXPECT_EQ(State(), CConnectionBase::Connected);
}

struct HexCase {
  const char* line;
  std::string bytes;
};

class ConfigServerHexTest : public ConfigServerTest, public ::testing::WithParamInterface<HexCase> {};

TEST_P(ConfigServerHexTest, DecodesWhatTheServerRelays) {
  ReachConnected();
  ServerSays(GetParam().line);
  EXPECT_EQ(RxText(*connection_), GetParam().bytes);
  EXPECT_EQ(State(), CConnectionBase::Connected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ConfigServerHexTest,
    ::testing::Values(HexCase{"$CANDATAANSWER:6f4B\r\n", "oK"},
                      HexCase{"$CANDATAANSWER:414\r\n", "A"},  // odd last digit ignored
                      HexCase{"$CANDATAANSWER:4\r\n", ""},
                      HexCase{"$CANDATAANSWER:\r\n", ""},
                      // A non-hex character counts as -1, the byte is the sum modulo 256.
                      HexCase{"$CANDATAANSWER:4G\r\n", "?"},
                      HexCase{"$CANDATAANSWER:ZZ\r\n", "\xEF"},
                      // Echoes and other lines carry nothing for the tracker link.
                      HexCase{"$CANDATA:4142\r\n", ""}, HexCase{"$SEND:4142\r\n", ""},
                      HexCase{"$ANSWER:4142\r\n", ""}, HexCase{"$CONNECT:5\r\n", ""},
                      HexCase{"HELLO\r\n", ""}),
    [](const auto& info) { return test::ParamName(info.param.line); });

TEST_F(ConfigServerTest, LinesOutOfTurnAreIgnored) {
  LogIn();
  ServerSays("$CONNECTED\r\n$DISCONNECTED\r\n");
  EXPECT_EQ(State(), CConnectionBase::LoggingIn);
  server_.Send("$CONNECT:9\r\n$CONNECTED\r\n");
  ASSERT_TRUE(WaitState(CConnectionBase::Connected));
  ServerSays("$CONNECT:5\r\n");
  EXPECT_EQ(connection_->RelayNumber(), 9);
  EXPECT_EQ(State(), CConnectionBase::Connected);
}

TEST_F(ConfigServerTest, ARefusedLoginIsNamedButChangesNothingElse) {
  LogIn();
  EXPECT_EQ(connection_->Refusal(), "");
  ServerSays("$ERROR:LOGIN\r\n");
  EXPECT_EQ(connection_->Refusal(), "LOGIN");
  EXPECT_EQ(State(), CConnectionBase::LoggingIn);  // the server's close is what ends the link
  server_.Send("$CONNECT:9\r\n$CONNECTED\r\n$ERROR:BUSY\r\n");
  ASSERT_TRUE(WaitState(CConnectionBase::Connected));
  EXPECT_EQ(connection_->Refusal(), "LOGIN");  // only an answer to the login counts
}

enum class Reach { WaitingTracker, Connected, Disconnecting };

class ConfigServerRelayEndTest : public ConfigServerTest, public ::testing::WithParamInterface<Reach> {};

TEST_P(ConfigServerRelayEndTest, DisconnectedFromTheServerClosesTheLink) {
  if (GetParam() == Reach::WaitingTracker) {
    ReachWaitingTracker();
  } else {
    ReachConnected();
  }
  if (GetParam() == Reach::Disconnecting) {
    EXPECT_EQ(connection_->Close(false), 1);
    EXPECT_EQ(State(), CConnectionBase::Disconnecting);
    EXPECT_EQ(server_.ReadLine(), "$DISCONNECT:77\r\n");
    EXPECT_EQ(connection_->Close(false), 1);  // already leaving: nothing changes
    EXPECT_EQ(State(), CConnectionBase::Disconnecting);
  }
  const size_t before = pump_.results.size();
  server_.Send("$DISCONNECTED\r\n");
  ASSERT_TRUE(WaitState(CConnectionBase::Closed));
  ASSERT_EQ(pump_.results.size(), before + 1);
  EXPECT_EQ(pump_.results.back(), -1);
  EXPECT_FALSE(connection_->Socket().IsOpen());
  EXPECT_TRUE(server_.PeerClosed());
  EXPECT_EQ(connection_->Close(true), 0);
  // The server's own ending is named; the answer to our logout is no failure.
  if (GetParam() == Reach::Disconnecting) {
    EXPECT_EQ(connection_->FailureText(), "");
  } else {
    EXPECT_EQ(connection_->FailureText(), "связь: сервер её прервал ($DISCONNECTED)");
  }
}

INSTANTIATE_TEST_SUITE_P(States, ConfigServerRelayEndTest,
                         ::testing::Values(Reach::WaitingTracker, Reach::Connected, Reach::Disconnecting),
                         [](const auto& info) {
                           switch (info.param) {
                             case Reach::WaitingTracker: return "WaitingTracker";
                             case Reach::Connected: return "Connected";
                             case Reach::Disconnecting: return "Disconnecting";
                           }
                           return "Unknown";
                         });

TEST_F(ConfigServerTest, ServerClosingMidLineEndsTheLink) {
  ReachConnected();
  server_.Send("$CANDATAANSWER:4F4");
  server_.CloseClient();
  ASSERT_TRUE(WaitState(CConnectionBase::Closed));
  EXPECT_EQ(pump_.results.back(), -1);
  EXPECT_EQ(RxText(*connection_), "");
}

// A server that refuses the login closes the connection; that is named as the likely cause,
// however the close arrives. A close later on is no login failure.
TEST_F(ConfigServerTest, ServerClosingDuringTheLoginNamesTheLogin) {
  for (bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "reset" : "close");
    Make(server_.Address());
    LogIn();
    server_.Send("$ERROR:LOGIN\r\n");
    if (reset) {
      server_.ResetClient();
    } else {
      server_.CloseClient();
    }
    ASSERT_TRUE(WaitState(CConnectionBase::Closed));
    EXPECT_EQ(pump_.results.back(), -1);
    EXPECT_EQ(connection_->FailureText(), "вход: сервер закрыл соединение — неверный ID или пароль трекера?");
  }
  Make(server_.Address());
  ReachConnected();
  server_.CloseClient();
  ASSERT_TRUE(WaitState(CConnectionBase::Closed));
  EXPECT_EQ(connection_->EndReason(), "");
}

TEST_F(ConfigServerTest, UnresolvableServerEndsClosed) {
  test::UnknownHostResolver resolver;
  Make("zentrel-config.invalid:5455");
  ASSERT_EQ(connection_->Open(), 1);  // the name is looked up on a worker thread
  EXPECT_EQ(State(), CConnectionBase::Connecting);
  ASSERT_TRUE(WaitState(CConnectionBase::Closed));
  EXPECT_EQ(pump_.results.back(), -1);
  EXPECT_EQ(resolver.Hosts(), std::vector<std::string>{"zentrel-config.invalid"});
  EXPECT_EQ(connection_->Socket().LastErrorText().rfind("поиск адреса сервера: ", 0), 0u);
  EXPECT_EQ(connection_->Close(true), 0);
}

TEST_F(ConfigServerTest, RefusedConnectEndsClosed) {
  RefusingPort refusing;
  Make(refusing.Address());
  ASSERT_EQ(connection_->Open(), 1);
  EXPECT_EQ(State(), CConnectionBase::Connecting);
  ASSERT_TRUE(WaitState(CConnectionBase::Closed));
  EXPECT_EQ(pump_.results.back(), -1);
  EXPECT_EQ(connection_->Socket().LastError(), ECONNREFUSED);
}

// A password that would not arrive as one login line whole fails the open before anything is sent:
// too long for the line, or carrying line ends that would add lines of its own to the session.
TEST_F(ConfigServerTest, PasswordThatCannotTravelInTheLoginLineFailsOpen) {
  const std::string refused[] = {std::string(230, 'p'), "12\r\n$CANDATA:24", "1234\n", "12\r34",
                                 std::string("12\0" "34", 5)};
  for (const std::string& password : refused) {
    Make(server_.Address(), password);
    EXPECT_LT(connection_->Open(), 0) << password;
    EXPECT_EQ(State(), CConnectionBase::Closed);
    EXPECT_FALSE(connection_->Socket().IsOpen());
  }
}

TEST_F(ConfigServerTest, OpenTwiceChangesNothing) {
  ReachWaitingTracker();
  EXPECT_EQ(connection_->Open(), 0);
  EXPECT_EQ(State(), CConnectionBase::WaitingTracker);
}

TEST_F(ConfigServerTest, SilentServerLeavesTheLinkWaitingButClosable) {
  LogIn();
  loop_.RunFor(300);
  EXPECT_EQ(State(), CConnectionBase::LoggingIn);
  EXPECT_EQ(connection_->Close(false), 1);  // before the login is accepted: at once
  EXPECT_EQ(State(), CConnectionBase::Closed);
  EXPECT_TRUE(server_.PeerClosed());
  EXPECT_EQ(server_.Unread(), "");  // no logout for a relay that never started
}

TEST_F(ConfigServerTest, ForcedCloseSendsNoLogout) {
  ReachConnected();
  EXPECT_EQ(connection_->Close(true), 1);
  EXPECT_EQ(State(), CConnectionBase::Closed);
  EXPECT_TRUE(server_.PeerClosed());
  EXPECT_EQ(server_.Unread(), "");
  EXPECT_EQ(connection_->Close(true), 0);
}

struct FloodCase {
  const char* name;
  std::string junk;
};

class ConfigServerFloodTest : public ConfigServerTest, public ::testing::WithParamInterface<FloodCase> {};

// A line that can never fit the buffer must not stop reception: it is dropped, and the lines
// after it are read as usual.
TEST_P(ConfigServerFloodTest, OverlongInputIsDroppedAndReadingGoesOn) {
  ReachConnected();
  server_.Send(GetParam().junk);
  server_.Send("\r\n$CANDATAANSWER:4F4B0D0A\r\n");
  ASSERT_TRUE(loop_.RunUntil([&] { return RxText(*connection_) == "OK\r\n"; }, 3000))
      << RxText(*connection_).size();
  EXPECT_EQ(pump_.allFlags.back(), CConnectionBase::RxData);
  EXPECT_EQ(State(), CConnectionBase::Connected);
}

INSTANTIATE_TEST_SUITE_P(
    Input, ConfigServerFloodTest,
    ::testing::Values(FloodCase{"NoLineEnd", std::string(50000, 'A')},
                      FloodCase{"LongRelayLine", "$CANDATAANSWER:" + std::string(6000, '3')},
                      FloodCase{"BufferSizedLine", "$CANDATAANSWER:" + std::string(4096 - 15, '4')}),
    [](const auto& info) { return info.param.name; });

TEST_F(ConfigServerTest, FailedSendWithoutEventStillEndsClosed) {
  ReachConnected();
  server_.ResetClient();
  // Wait for the reset to reach the client without running the loop, so no notice is handled.
  pollfd p{connection_->Socket().Handle(), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 2000), 1);
  const uint8_t bytes[] = {'$', 'S', 'W', '?', '\r'};
  ASSERT_EQ(connection_->Append(sizeof bytes, bytes), 1);
  EXPECT_EQ(connection_->Flush(), -1);
  EXPECT_EQ(State(), CConnectionBase::Closed);
  EXPECT_EQ(connection_->Close(true), 0);
  // Notices already on their way find no socket and are not reported again.
  const size_t before = pump_.results.size();
  loop_.RunFor(50);
  EXPECT_EQ(pump_.results.size(), before);
}

// With the kernel's buffers full the socket takes a line only in part; the rest must follow
// on the write notice, so the server gets every line once, whole and in order.
TEST_F(ConfigServerTest, LinesTakenInPartAreFinishedNotRepeated) {
  ReachConnected();
  int small = 4096;
  setsockopt(connection_->Socket().Handle(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  setsockopt(server_.ClientFd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);

  auto lineFor = [](int i) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", i & 0xFF);
    std::string line = "$CANDATA:";
    for (int k = 0; k < CConnectionBase::kStagingSize; ++k) line += hex;
    return line + "\r\n";
  };
  std::vector<uint8_t> block(CConnectionBase::kStagingSize);
  int lines = 0;
  bool blocked = false;
  for (; lines < 2000 && !blocked; ++lines) {
    std::fill(block.begin(), block.end(), static_cast<uint8_t>(lines));
    ASSERT_EQ(connection_->Append(static_cast<uint32_t>(block.size()), block.data()), 1);
    int r = connection_->Flush();
    ASSERT_GE(r, 0);
    blocked = r == 0;  // the previous line is still going out; this block stays staged
  }
  ASSERT_TRUE(blocked) << "the socket never filled";
  EXPECT_EQ(connection_->StagedCount(), CConnectionBase::kStagingSize);

  // The write notices finish the partial line and then send the waiting block.
  for (int i = 0; i < lines; ++i) {
    std::string got;
    ASSERT_TRUE(loop_.RunUntil([&] { return !(got = server_.ReadLine(5)).empty(); }, 3000)) << i;
    ASSERT_EQ(got, lineFor(i)) << i;
  }
  EXPECT_EQ(connection_->StagedCount(), 0);
  EXPECT_EQ(State(), CConnectionBase::Connected);
}

}  // namespace
}  // namespace zentrel
