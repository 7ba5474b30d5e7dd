#include "connections/serial_connection.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace zentrel {
namespace {

// A pseudo-terminal: the connection opens the slave side by its path, the test plays the tracker
// on the master side.
class Pty {
public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const char* name = ptsname(master_);
    if (name) slavePath_ = name;
    // Opening the slave once and keeping it open stops the master reporting a hang-up before the
    // connection has opened its side; the connection's exclusive open still succeeds alongside.
  }
  ~Pty() { CloseMaster(); }
  bool Ok() const { return master_ >= 0 && !slavePath_.empty(); }
  const std::string& SlavePath() const { return slavePath_; }
  int Master() const { return master_; }
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  void WriteAll(const void* data, size_t length) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (length) {
      ssize_t n = write(master_, p, length);
      if (n < 0 && errno == EINTR) continue;
      ASSERT_GT(n, 0) << errno;
      p += n;
      length -= static_cast<size_t>(n);
    }
  }
  void Write(const std::string& s) { WriteAll(s.data(), s.size()); }
  // Whatever the master can read right now.
  std::string ReadAvailable() {
    std::string out;
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof(buf));
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }

private:
  int master_ = -1;
  std::string slavePath_;
};

// Plays the command processor: turns each notification into HandleEvent and remembers what it
// saw. What it does with received bytes is set per test.
class Processor : public IEventTarget {
public:
  explicit Processor(TMessageLoop& loop) : loop_(loop) {
    window_ = loop.CreateEventWindow(this);
    message_ = TMessageLoop::RegisterMessage("CConnectionWnd_Msg");
  }
  ~Processor() override { loop_.DestroyEventWindow(window_); }

  void Attach(CSerialConnection* c) {
    connection = c;
    c->SetNotify(window_, message_);
  }

  void OnMessage(uint32_t msg, uintptr_t w, intptr_t l) override {
    if (msg != message_ || !connection) return;
    ++notifications;
    uint32_t flags = 0;
    int r = connection->HandleEvent(w, l, flags);
    allFlags |= flags;
    if (flags & CConnectionBase::StateChanged) ++stateChanges;
    if (flags & CConnectionBase::TxDone) ++txDone;
    if (r < 0) failed = true;
    if (r > 0) ++positive;
    if (onReceive) onReceive(connection->GetRxBuffer());
  }
  void OnTimerExpired(uint32_t) override {}

  // Takes every complete line. A CR and its LF may arrive in different reads, which shows as an
  // empty line; like the real processor, it is skipped.
  static void TakeLines(CRxBuffer& rx, std::vector<std::string>& lines) {
    for (;;) {
      int got = 0;
      const char* line = rx.GetLine(got);
      if (got != 2) break;
      if (*line) lines.emplace_back(line);
      rx.ConsumeLine();
    }
    rx.Compact();
  }
  // Takes every byte, lines or not.
  static void TakeBytes(CRxBuffer& rx, std::string& bytes) {
    rx.Restore();
    bytes.append(rx.ReadPtr(), rx.Length() - rx.ReadPos());
    rx.ConsumeTo(rx.Text() + rx.Length());
    rx.Compact();
  }

  CSerialConnection* connection = nullptr;
  std::function<void(CRxBuffer&)> onReceive;
  int notifications = 0;
  int stateChanges = 0;
  int txDone = 0;
  int positive = 0;
  uint32_t allFlags = 0;
  bool failed = false;

private:
  TMessageLoop& loop_;
  EventHandle window_ = 0;
  uint32_t message_ = 0;
};

class SerialConnectionTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(pty.Ok()); }

  // Opens the connection on the pty and waits for its first state change.
  void OpenConnection(const std::string& suffix = "") {
    connection = MakeRef<CSerialConnection>(pty.SlavePath() + suffix);
    processor.Attach(connection.Get());
    ASSERT_EQ(connection->Open(), 1) << connection->Error();
    ASSERT_TRUE(loop.RunUntil([&] { return processor.stateChanges > 0; }, 3000));
    ASSERT_EQ(connection->GetState(), CConnectionBase::Connected);
  }
  void TearDown() override {
    if (connection) connection->Close(true);
  }

  TMessageLoop loop;  // real clock
  TMessageLoop::Scope scope{loop};
  Pty pty;
  Processor processor{loop};
  TRef<CSerialConnection> connection;
};

bool FdOpenOn(const std::string& path) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    std::error_code e2;
    if (std::filesystem::read_symlink(entry.path(), e2).string() == path) return true;
  }
  return false;
}

TEST(SerialConnectionTarget, SplitsTheRateOffOnlyWhenDigitsFollowTheLastColon) {
  struct Case {
    const char* target;
    const char* path;
    uint32_t baud;
  } cases[] = {
      {"/dev/ttyACM0", "/dev/ttyACM0", 115200},
      {"/dev/ttyACM0:9600", "/dev/ttyACM0", 9600},
      {"/dev/ttyACM0:921600", "/dev/ttyACM0", 921600},
      {"/dev/ttyACM0:0", "/dev/ttyACM0", 115200},
      {"/dev/ttyACM0:", "/dev/ttyACM0", 115200},
      {"/dev/ttyACM0:abc", "/dev/ttyACM0:abc", 115200},
      {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0", "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0", 115200},
      {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0:57600", "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0", 57600},
      {"/dev/ttyACM0:99999999999", "/dev/ttyACM0", 115200},
  };
  for (const auto& c : cases) {
    std::string path;
    uint32_t baud = 0;
    CSerialConnection::ParseTarget(c.target, path, baud);
    EXPECT_EQ(path, c.path) << c.target;
    EXPECT_EQ(baud, c.baud) << c.target;
  }
}

TEST(SerialConnectionNumbers, EachConnectionTakesTheNextNumber) {
  CSerialConnection a("x");
  CSerialConnection b("y");
  EXPECT_EQ(b.ConnectionNumber(), a.ConnectionNumber() + 1);
}

TEST_F(SerialConnectionTest, OpenKeepsTheBarePathAndTheRate) {
  OpenConnection(":9600");
  EXPECT_EQ(connection->Target(), pty.SlavePath());
  EXPECT_EQ(connection->BaudRate(), 9600u);
  EXPECT_EQ(connection->Open(), 0);  // already open
  EXPECT_TRUE(FdOpenOn(pty.SlavePath()));
  EXPECT_EQ(connection->Close(false), 1);
  EXPECT_EQ(connection->GetState(), CConnectionBase::Closed);
  EXPECT_FALSE(FdOpenOn(pty.SlavePath()));
  EXPECT_EQ(connection->Close(false), 0);
}

TEST_F(SerialConnectionTest, MissingDeviceFailsToOpen) {
  connection = MakeRef<CSerialConnection>("/nonexistent/ttyACM9");
  processor.Attach(connection.Get());
  EXPECT_EQ(connection->Open(), -1);
  EXPECT_EQ(connection->Error(), static_cast<uint32_t>(ENOENT));
  EXPECT_EQ(connection->GetState(), CConnectionBase::Closed);
}

TEST_F(SerialConnectionTest, SecondOpenOfTheSamePortIsRefusedAsBusy) {
  OpenConnection();
  TRef<CSerialConnection> other = MakeRef<CSerialConnection>(pty.SlavePath());
  EXPECT_EQ(other->Open(), -1);
  EXPECT_EQ(other->Error(), static_cast<uint32_t>(EBUSY));
  // Closing the first frees the port for the next.
  connection->Close(true);
  EXPECT_EQ(other->Open(), 1);
  other->Close(true);
}

TEST_F(SerialConnectionTest, BytesTravelBothWays) {
  std::vector<std::string> lines;
  processor.onReceive = [&](CRxBuffer& rx) { Processor::TakeLines(rx, lines); };
  OpenConnection();

  pty.Write("$SW:1.2,K4\r\n$OK\r\n");
  ASSERT_TRUE(loop.RunUntil([&] { return lines.size() == 2; }, 3000));
  EXPECT_EQ(lines[0], "$SW:1.2,K4");
  EXPECT_EQ(lines[1], "$OK");
  EXPECT_GT(processor.positive, 0);

  const std::string command = "$SW?\r";
  int accepted = 0;
  ASSERT_EQ(connection->Write(reinterpret_cast<const uint8_t*>(command.data()),
                              static_cast<uint32_t>(command.size()), accepted), 1);
  EXPECT_EQ(accepted, static_cast<int>(command.size()));
  // The write area stays taken until its TxDone has been handled.
  int again = -1;
  EXPECT_EQ(connection->Write(reinterpret_cast<const uint8_t*>("x"), 1, again), 0);
  EXPECT_EQ(again, 0);
  std::string got;
  ASSERT_TRUE(loop.RunUntil([&] {
    got += pty.ReadAvailable();
    return got.size() >= command.size() && processor.txDone > 0;
  }, 3000));
  EXPECT_EQ(got, command);
  EXPECT_FALSE(processor.failed);
}

TEST_F(SerialConnectionTest, LongWriteIsTakenInAreaSizedPiecesAndSentWhole) {
  OpenConnection();
  std::string data(3000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('A' + i % 26);

  int accepted = 0;
  ASSERT_EQ(connection->Write(reinterpret_cast<const uint8_t*>(data.data()), 3000, accepted), 1);
  EXPECT_EQ(accepted, 1024);
  size_t offset = static_cast<size_t>(accepted);
  std::string got;
  ASSERT_TRUE(loop.RunUntil([&] {
    // The processor stages the rest as room appears; each finished transfer flushes it.
    if (offset < data.size() && connection->StagedCount() == 0) {
      const uint32_t n = static_cast<uint32_t>(std::min<size_t>(1024, data.size() - offset));
      connection->Append(n, data.data() + offset);
      offset += n;
      connection->Flush();
    }
    got += pty.ReadAvailable();
    // Three transfers of at most 1024 bytes, each reported once it finished.
    return got.size() >= data.size() && connection->StagedCount() == 0 && offset == data.size() &&
           processor.txDone >= 3;
  }, 5000));
  EXPECT_EQ(got, data);
  EXPECT_EQ(processor.txDone, 3);
  EXPECT_FALSE(processor.failed);
}

TEST_F(SerialConnectionTest, FullLineBufferHoldsTheRestUntilThereIsRoom) {
  std::vector<std::string> lines;
  bool sawFull = false;
  processor.onReceive = [&](CRxBuffer& rx) {
    // A processor that does not get round to the lines until the buffer is full.
    if (!sawFull && rx.FreeSpace() > 0) return;
    sawFull = true;
    Processor::TakeLines(rx, lines);
  };
  OpenConnection();
  std::string burst;
  for (int i = 0; i < 800; ++i) {
    char line[16];
    std::snprintf(line, sizeof(line), "$L%05d\r\n", i);
    burst += line;
  }
  std::thread writer([&] { pty.Write(burst); });
  bool done = loop.RunUntil([&] { return lines.size() >= 800; }, 10000);
  writer.join();
  ASSERT_TRUE(done) << lines.size();
  ASSERT_EQ(lines.size(), 800u);
  EXPECT_TRUE(sawFull);
  for (int i = 0; i < 800; ++i) {
    char line[16];
    std::snprintf(line, sizeof(line), "$L%05d", i);
    ASSERT_EQ(lines[static_cast<size_t>(i)], line);
  }
  EXPECT_FALSE(processor.failed);
}

TEST_F(SerialConnectionTest, LineLongerThanTheBufferIsDroppedAndReadingGoesOn) {
  std::vector<std::string> lines;
  processor.onReceive = [&](CRxBuffer& rx) { Processor::TakeLines(rx, lines); };
  OpenConnection();
  std::thread writer([&] { pty.Write(std::string(6000, 'X') + "\r\n$OK\r\n"); });
  bool done = loop.RunUntil([&] { return !lines.empty() && lines.back() == "$OK"; }, 5000);
  writer.join();
  ASSERT_TRUE(done);
  EXPECT_EQ(connection->GetState(), CConnectionBase::Connected);
  // What is left of the overlong line is short garbage, never a 4096-byte line.
  for (const auto& l : lines) EXPECT_LT(l.size(), 4096u);
}

TEST_F(SerialConnectionTest, FarEndClosingEndsTheConnectionAndFreesThePort) {
  OpenConnection();
  EXPECT_TRUE(FdOpenOn(pty.SlavePath()));
  pty.CloseMaster();
  ASSERT_TRUE(loop.RunUntil([&] { return processor.failed; }, 3000));
  EXPECT_EQ(connection->GetState(), CConnectionBase::Closed);
  EXPECT_FALSE(FdOpenOn(pty.SlavePath()));
  EXPECT_EQ(connection->Close(true), 0);
  // Nothing more arrives once it is over: no storm of notifications.
  const int seen = processor.notifications;
  loop.RunFor(600);
  EXPECT_EQ(processor.notifications, seen);
}

TEST_F(SerialConnectionTest, IdlePortCompletesEmptyReadsWithoutFailing) {
  OpenConnection();
  loop.RunFor(1200);
  EXPECT_FALSE(processor.failed);
  EXPECT_EQ(connection->GetState(), CConnectionBase::Connected);
  // Two or three 500 ms read time-outs, each one notification: not a busy loop.
  EXPECT_LE(processor.notifications, 8);
}

TEST_F(SerialConnectionTest, OneMegabyteArrivesWholeAndInOrder) {
  std::string received;
  processor.onReceive = [&](CRxBuffer& rx) { Processor::TakeBytes(rx, received); };
  OpenConnection();
  std::string data(1 << 20, '\0');
  std::mt19937 random(7);
  for (auto& c : data) c = static_cast<char>(random());

  const auto start = std::chrono::steady_clock::now();
  std::thread writer([&] { pty.WriteAll(data.data(), data.size()); });
  bool done = loop.RunUntil([&] { return received.size() >= data.size(); }, 30000);
  writer.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(done) << received.size();
  EXPECT_EQ(received.size(), data.size());
  EXPECT_TRUE(received == data);
  EXPECT_FALSE(processor.failed);
  RecordProperty("mb_per_s", std::to_string(1.0 / seconds));
  std::printf("1 MiB through the pty in %.3f s (%.1f MiB/s), %d notifications\n", seconds,
              1.0 / seconds, processor.notifications);
}

}  // namespace
}  // namespace zentrel
