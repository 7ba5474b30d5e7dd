/*
 * Tests the command engine in CCommandProcessorBase against a scripted connection, a manual clock
 * and a message loop, so every received byte and every fired timer is under test control. A
 * recording subclass captures notifications, answers, URCs and raw-block bytes. The fixture
 * attaches a serial connection before each test, then sends requests and feeds reply text. Receive
 * runs the loop until idle, so each assertion sees every effect of the fed bytes. Tests cover
 * completion codes, URC routing, line splitting, batch deadlines, pacing, teardown, "$EOF"-ended
 * raw blocks, random input and the traffic log.
 */
#include "sensor_control/command_processor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundation/data_folder.h"
#include "foundation/message_loop.h"
#include "foundation/text_codec.h"
#include "tests/support/scripted_connection.h"
#include "tests/support/param_name.h"

namespace zentrel {
namespace {

using testing::CScriptedConnection;

// The first member is the prefix a reply line must start with to match; the $SW and $BT patterns
// answer their queries.
constexpr AnswerPattern kSwPattern{"$SW:", ",", 1, 40, true};
constexpr AnswerPattern kBtPattern{"$BT:", ",", 1, 40, true};
constexpr AnswerPattern kFrdPattern{"$FRD:", ",", 0, 40, true};
// A null prefix never answers a pending command (see PatternWithoutPrefixNeverAnswers), so such
// commands end only on a completion line.
constexpr AnswerPattern kNoData{nullptr, ",", 0, 40, true};
// An empty prefix answers any line that does not start with a digit, as
// DigitLinesNeverReachAHandler shows.
constexpr AnswerPattern kAnyLine{"", ",", 0, 40, true};
constexpr AnswerPattern kUrcOk{"$OK", ",", 0, 40, true};
// As UrcHandlersAreTriedInKeyOrderAndFirstMatchWins shows, "$BT<CCON:1,2" matches this pattern but
// "$BT<CCON:1", with one field fewer, falls through to the next handler.
constexpr AnswerPattern kUrcConn{"$BT<CCON:", ",", 2, 40, true};

// Answers to this id switch the recorder into raw mode, and OnRawData expects every raw byte to
// belong to it.
constexpr int32_t kFrdId = 10;

// One Notify call; the defaulted == lets whole event vectors be compared in EXPECT_EQ.
struct Event {
  int32_t code;
  uint32_t param;
  bool operator==(const Event&) const = default;
};

// Records what the engine reports. "$FRD:" answers switch to raw mode, as the tracker set does.
class RecordingProcessor : public CCommandProcessorBase {
public:
  std::vector<Event> events;
  std::vector<int32_t> answers;
  // First field of each answer line, read from Rx() while OnAnswer runs.
  std::vector<std::string> answerField0;
  std::vector<int32_t> urcs;
  std::string raw;
  // Byte count of each OnRawData call, so a test can check that a block arrived in many
  // deliveries.
  std::vector<uint32_t> rawPieces;
  // Runs after each recorded answer; a test uses it to consume further lines from the receive
  // buffer itself.
  std::function<void(int32_t)> answerHook;

  // Writes straight into the base's handler table; a repeated key replaces the earlier entry.
  // Tests show handlers are tried in ascending key order, not in order of addition.
  void AddUrc(uint32_t key, int32_t id, const AnswerPattern* pattern) { urcHandlers_[key] = {id, pattern}; }
  using CCommandProcessorBase::OnTimer;

protected:
  void Notify(int32_t event, uint32_t param) override { events.push_back({event, param}); }
  // For kFrdId the block that follows is raw, and the oldest deadline is renewed so its time-out
  // restarts at the answer rather than at the send.
  void OnAnswer(int32_t id) override {
    answers.push_back(id);
    answerField0.emplace_back(Rx().GetText(0));
    if (id == kFrdId) {
      SetRawMode(true);
      RenewOldestDeadline();
    }
    if (answerHook) answerHook(id);
  }
  void OnUrc(int32_t id) override { urcs.push_back(id); }
  // Appends with an explicit count, so NUL bytes in a payload survive.
  void OnRawData(int32_t id, const uint8_t* bytes, uint32_t count) override {
    EXPECT_EQ(id, kFrdId);
    raw.append(reinterpret_cast<const char*>(bytes), count);
    rawPieces.push_back(count);
  }
};

class CommandProcessorTest : public ::testing::Test {
protected:
  // Every test starts with a serial connection attached and the attach notice already cleared.
  void SetUp() override { Attach(CConnectionBase::kSerial); }

  // The ConnectionChanged notice arrives only through the loop, hence RunUntilIdle before the
  // check; clearing events afterwards keeps later expectations free of it.
  void Attach(CConnectionBase::Type type) {
    proc->CreateEventWindow();
    conn = MakeRef<CScriptedConnection>(type);
    ASSERT_EQ(proc->AttachConnection(conn), 1);
    loop.RunUntilIdle();
    ASSERT_EQ(proc->events, (std::vector<Event>{{CCommandProcessorBase::ConnectionChanged, 0}}));
    proc->events.clear();
  }

  // The deadline is the clock time plus the timeout, and the timeout also travels on its own.
  // Tests show a return of 1 on success and -1 with no connection.
  int Send(std::string_view text, int32_t id, const AnswerPattern* pattern, int64_t timeout = 3000) {
    return proc->SendRequest(text, {id, pattern, 0, clock.NowMs() + timeout, timeout});
  }
  void Receive(std::string_view bytes) {
    conn->Feed(bytes);
    loop.RunUntilIdle();
  }

  // Members are built in declaration order: the clock exists before the loop that points at it,
  // and the loop scope is active before the processor is made.
  TManualClock clock;
  TMessageLoop loop{&clock};
  TMessageLoop::Scope scope{loop};
  TRef<RecordingProcessor> proc = MakeRef<RecordingProcessor>();
  TRef<CScriptedConnection> conn;
};

using E = CCommandProcessorBase::NotifyEvent;

// The data line only reaches OnAnswer; the batch report waits for "$OK", which gives AllAnswered
// with parameter 1 and empties both queues.
TEST_F(CommandProcessorTest, AnswerThenOkGivesOneAnswerAndAllAnswered) {
  ASSERT_EQ(Send("$SW?\r", 0, &kSwPattern), 1);
  ASSERT_EQ(proc->FlushOutput(), 1);
  EXPECT_EQ(conn->Written(), "$SW?\r");
  Receive("$SW:K4,1,2,85,40960\r\n");
  EXPECT_EQ(proc->answers, std::vector<int32_t>{0});
  EXPECT_EQ(proc->answerField0, std::vector<std::string>{"K4"});
  EXPECT_TRUE(proc->events.empty());
  Receive("$OK\r\n");
  EXPECT_EQ(proc->events, (std::vector<Event>{{E::AllAnswered, 1}}));
  EXPECT_TRUE(proc->Pending().empty());
  EXPECT_TRUE(proc->Completed().empty());
}

// "$OK" completes the first command silently; "$ERR:3" ends the batch, and the single report ORs
// bit 0 from the OK with bit 3 from the error, giving 0x9.
TEST_F(CommandProcessorTest, BatchReportsOnceWithTheUnionOfResults) {
  Send("$BT=1\r", 6, &kNoData);
  Send("$BT=2\r", 6, &kNoData);
  Receive("$OK\r\n");
  EXPECT_TRUE(proc->events.empty());
  Receive("$ERR:3\r\n");
  EXPECT_EQ(proc->events, (std::vector<Event>{{E::SomeFailed, 0x9}}));
}

struct CompletionCase {
  const char* line;
  // One means AllAnswered; any other value means SomeFailed.
  uint32_t bits;     // expected Notify parameter; 1 means AllAnswered
  bool dataAnswer;   // OnAnswer is called with the line
};

class CompletionTest : public CommandProcessorTest, public ::testing::WithParamInterface<CompletionCase> {};

TEST_P(CompletionTest, CompletesWithTheRightCode) {
  const CompletionCase& c = GetParam();
  Send("AT+STID=?\r", 2, &kNoData);
  Receive(std::string(c.line) + "\r\n");
  // Expected code derived the same way the completion bits are described in CompletionCase.
  int32_t expectedEvent = c.bits == 1 ? E::AllAnswered : E::SomeFailed;
  EXPECT_EQ(proc->events, (std::vector<Event>{{expectedEvent, c.bits}}));
  EXPECT_EQ(proc->answers.size(), c.dataAnswer ? 1u : 0u);
}

// Worked cases: "$ERR: 14 ,7" gives bit 14, so spaces and further fields are ignored; "$ERR:35"
// gives the same bit as 3; "$ERR:-1" gives bit 31; a non-numeric code reads as success. "+RESP"
// lines with data or with no field call OnAnswer as well as completing.
INSTANTIATE_TEST_SUITE_P(
    Lines, CompletionTest,
    ::testing::Values(CompletionCase{"$OK", 1, false}, CompletionCase{"$OK,17", 1, false},
                      CompletionCase{"$OPEN", 1, false}, CompletionCase{"$ERR:3", 1u << 3, false},
                      CompletionCase{"$ERR: 14 ,7", 1u << 14, false}, CompletionCase{"$ERR:35", 1u << 3, false},
                      CompletionCase{"$ERR:-1", 1u << 31, false}, CompletionCase{"$ERR:x", 1, false},
                      CompletionCase{"+RESP:STID,OK", 1, false},
                      CompletionCase{"+RESP:STID,UNKNOWN COMMAND", 1u << 1, false},
                      CompletionCase{"+RESP:STID,INVALID REQUEST", 1u << 2, false},
                      CompletionCase{"+RESP:STID,ERROR PERMISION", 0x4000, false},
                      CompletionCase{"+RESP:STID,4711", 1, true}, CompletionCase{"+RESP:STID", 1, true}),
    [](const auto& info) { return test::ParamName(info.param.line); });

// With nothing pending, "$OK" goes to the URC handlers and matches key 9, while the "+RESP" line
// produces neither URC nor event.
TEST_F(CommandProcessorTest, NothingPendingOkIsTriedAsUrcAndRespIsIgnored) {
  proc->AddUrc(7, 7, &kUrcConn);
  proc->AddUrc(9, 9, &kUrcOk);
  Receive("$OK\r\n+RESP:STID,OK\r\n");
  EXPECT_EQ(proc->urcs, std::vector<int32_t>{9});
  EXPECT_TRUE(proc->events.empty());
  EXPECT_TRUE(proc->answers.empty());
}

// Key 3 is tried before 12 even though it was added later; the two lines that fail kUrcConn both
// fall to the broad handler.
TEST_F(CommandProcessorTest, UrcHandlersAreTriedInKeyOrderAndFirstMatchWins) {
  static constexpr AnswerPattern kBroad{"$BT<", ",", 0, 40, true};
  proc->AddUrc(12, 12, &kBroad);
  proc->AddUrc(3, 3, &kUrcConn);
  Receive("$BT<CCON:1,2\r\n$BT<CN:1\r\n$BT<CCON:1\r\n");
  EXPECT_EQ(proc->urcs, (std::vector<int32_t>{3, 12, 12}));
}

// The URC does not consume the pending command, which stays queued.
TEST_F(CommandProcessorTest, UrcWhileCommandPendingIsStillRecognised) {
  proc->AddUrc(7, 7, &kUrcConn);
  Send("$SW?\r", 0, &kSwPattern);
  Receive("$BT<CCON:1,2\r\n");
  EXPECT_EQ(proc->urcs, std::vector<int32_t>{7});
  EXPECT_TRUE(proc->answers.empty());
  EXPECT_EQ(proc->Pending().size(), 1u);
}

// "12345,6" is dropped although the pattern accepts any line; "abc" then answers command 4.
TEST_F(CommandProcessorTest, DigitLinesNeverReachAHandler) {
  Send("X\r", 4, &kAnyLine);
  Receive("12345,6\r\n");
  EXPECT_TRUE(proc->answers.empty());
  Receive("abc\r\n");
  EXPECT_EQ(proc->answers, std::vector<int32_t>{4});
}

// The "$" line goes to the empty-prefix URC handler, while "free text" reaches no handler and the
// command stays pending.
TEST_F(CommandProcessorTest, PatternWithoutPrefixNeverAnswers) {
  proc->AddUrc(1, 1, &kAnyLine);
  Send("$BT=1\r", 6, &kNoData);
  Receive("$BT:1,2,3\r\nfree text\r\n");
  EXPECT_TRUE(proc->answers.empty());
  EXPECT_EQ(proc->urcs, std::vector<int32_t>{1});  // the "$" line, not the free text
  EXPECT_EQ(proc->Pending().size(), 1u);
}

// For both inputs a "$" mid-line splits it: the cut part is reported as BadLine but still
// completes the first command as success (bit 0), then "$ERR:5" adds bit 5, giving 0x21.
TEST_F(CommandProcessorTest, CutLineIsProcessedReportedAndTheNextLineFollows) {
  // The cut line completes the first command whether or not its lost last byte was the prefix's.
  for (const char* received : {"$OK,1$ERR:5\r\n", "$OK$ERR:5\r\n"}) {
    SCOPED_TRACE(received);
    proc->events.clear();
    Send("$BT=1\r", 6, &kNoData);
    Send("$BT=2\r", 6, &kNoData);
    Receive(received);
    EXPECT_EQ(proc->events, (std::vector<Event>{{E::BadLine, 0}, {E::SomeFailed, 1u | 1u << 5}}));
    EXPECT_TRUE(proc->Pending().empty());
  }
}

// A bare "\r" ends the line, so the answer arrives before the "\n"; the stray "\n" at the start of
// the next reception does not disturb "$OK".
TEST_F(CommandProcessorTest, LineSplitOverReceptionsWaitsForItsEnd) {
  Send("$SW?\r", 0, &kSwPattern);
  Receive("$SW:a,b");
  EXPECT_TRUE(proc->answers.empty());
  Receive(",c\r");
  EXPECT_EQ(proc->answers, std::vector<int32_t>{0});
  Receive("\n$OK\r\n");
  EXPECT_EQ(proc->events, (std::vector<Event>{{E::AllAnswered, 1}}));
}

// The hook consumes the header and body itself; the engine must resume after them, so the body
// never reaches the catch-all URC handler.
TEST_F(CommandProcessorTest, HandlerThatReadsFollowingLinesItselfIsNotDoubleConsumed) {
  static constexpr AnswerPattern kHdr{"$HDR:", ",", 0, 40, true};
  proc->answerHook = [this](int32_t) {
    CRxBuffer& rx = conn->GetRxBuffer();
    rx.ConsumeLine();  // the header itself
    int got = 0;
    rx.GetLine(got);
    ASSERT_EQ(got, 2);
    EXPECT_STREQ(rx.GetLine(got), "$BODY:1");
    rx.ConsumeLine();  // and its body
  };
  proc->AddUrc(1, 1, &kAnyLine);
  Send("Q\r", 5, &kHdr);
  Receive("$HDR:\r\n$BODY:1\r\n$OK\r\n");
  EXPECT_EQ(proc->answers, std::vector<int32_t>{5});
  EXPECT_TRUE(proc->urcs.empty());  // the body never came back as a line
  EXPECT_EQ(proc->events, (std::vector<Event>{{E::AllAnswered, 1}}));
}

// A's deadline (start + 3000) fires first and drops B and C too, even though theirs lie 60 seconds
// away, with one TimedOut and the deadline timer cancelled.
TEST_F(CommandProcessorTest, OldestTimeoutDropsTheWholeBatchWithOneNotice) {
  Send("A\r", 1, &kNoData, 3000);
  clock.Advance(1000);
  Send("B\r", 2, &kNoData, 60000);
  Send("C\r", 3, &kNoData, 60000);
  // A was sent 1000 ms before B and C.
  int64_t start = clock.NowMs() - 1000;
  ASSERT_TRUE(loop.AdvanceToNextTimer());
  EXPECT_EQ(clock.NowMs(), start + 3000);
  EXPECT_EQ(proc->events, (std::vector<Event>{{E::TimedOut, 0}}));
  EXPECT_TRUE(proc->Pending().empty());
  EXPECT_TRUE(proc->Completed().empty());
  EXPECT_FALSE(loop.HasTimer(proc->Window(), CConnectionWnd::kDeadlineTimer));
  // A late answer finds nothing pending and is only tried as a URC.
  Receive("$OK\r\n$ERR:2\r\n");
  // The late "$ERR:2" produces no SomeFailed because nothing is left to complete.
  EXPECT_EQ(proc->events.size(), 1u);
}

// "$OK" at t0 + 2500 completes A, so the deadline moves to B's t0 + 5000 instead of firing at A's
// t0 + 3000.
TEST_F(CommandProcessorTest, DeadlineFollowsTheOldestCommand) {
  int64_t t0 = clock.NowMs();
  Send("A\r", 1, &kNoData, 3000);
  clock.Advance(2000);
  Send("B\r", 2, &kNoData, 3000);  // due at t0 + 5000
  clock.Advance(500);
  Receive("$OK\r\n");
  EXPECT_TRUE(proc->events.empty());
  ASSERT_TRUE(loop.AdvanceToNextTimer());
  EXPECT_EQ(clock.NowMs(), t0 + 5000);
  EXPECT_EQ(proc->events, (std::vector<Event>{{E::TimedOut, 0}}));
}

// Paced (end-to-end tests against a simulator): its own clock runs faster than the loop's, and
// its time-outs and step timers, measured on that clock, end as much sooner in loop time.
TEST_F(CommandProcessorTest, APacedProcessorWaitsAFractionOfItsTimes) {
  // With pace 10, the processor clock reads loop time times 10; a 3000 ms deadline on that clock
  // fires 300 loop ms later, and a 100 ms step timer fires 10 ms later, at t0 + 310.
  proc->SetPace(10);
  const int64_t t0 = clock.NowMs();
  EXPECT_EQ(proc->NowMs(), t0 * 10);
  proc->SendRequest("$SW?\r", {0, &kSwPattern, 0, proc->NowMs() + 3000, 3000});
  proc->FlushOutput();
  ASSERT_TRUE(loop.AdvanceToNextTimer());
  EXPECT_EQ(clock.NowMs(), t0 + 300);
  EXPECT_EQ(proc->events, (std::vector<Event>{{E::TimedOut, 0}}));
  proc->events.clear();
  proc->SetTimer(CConnectionWnd::kStepTimer, 100);
  ASSERT_TRUE(loop.AdvanceToNextTimer());
  EXPECT_EQ(clock.NowMs(), t0 + 310);
  EXPECT_EQ(proc->events, (std::vector<Event>{{E::StepTimer, 0}}));
}

// A config-server connection adds 30000 ms, so a 3000 ms request is due at t0 + 33000.
TEST_F(CommandProcessorTest, ServerConnectionGetsThirtySecondsMore) {
  proc->Detach();
  loop.RunFor(20);  // the retired connection goes
  Attach(CConnectionBase::kConfigServer);
  int64_t t0 = clock.NowMs();
  Send("$SW?\r", 0, &kSwPattern, 3000);
  EXPECT_EQ(proc->Pending().front().deadline, t0 + 33000);
  ASSERT_TRUE(loop.AdvanceToNextTimer());
  EXPECT_EQ(clock.NowMs(), t0 + 33000);
  EXPECT_EQ(proc->events, (std::vector<Event>{{E::TimedOut, 0}}));
}

// Both sending and flushing return -1, nothing is queued, and ReceiveLines simply returns.
TEST_F(CommandProcessorTest, WithoutConnectionNothingIsSent) {
  proc->Detach();
  EXPECT_EQ(Send("$SW?\r", 0, &kSwPattern), -1);
  EXPECT_EQ(proc->FlushOutput(), -1);
  EXPECT_TRUE(proc->Pending().empty());
  proc->ReceiveLines();  // nothing to read from
}

// Disconnect reports LinkLost at once, drops pending commands and closes the link, but keeps the
// connection in a retired slot until the next timer releases it, so the reference count falls from
// 2 to 1.
TEST_F(CommandProcessorTest, DisconnectReportsLinkLostAndReleasesLater) {
  Send("A\r", 1, &kNoData);
  proc->Disconnect(true);
  EXPECT_EQ(proc->events, (std::vector<Event>{{E::LinkLost, 0}}));
  EXPECT_FALSE(proc->Connection());
  EXPECT_TRUE(proc->Pending().empty());
  EXPECT_EQ(conn->GetState(), CConnectionBase::Closed);
  EXPECT_TRUE(proc->HasRetiredConnection());
  EXPECT_EQ(conn->RefCount(), 2);  // the test and the retired slot
  ASSERT_TRUE(loop.AdvanceToNextTimer());
  EXPECT_FALSE(proc->HasRetiredConnection());
  EXPECT_EQ(conn->RefCount(), 1);
  EXPECT_EQ(proc->events.size(), 1u);  // the dropped command's deadline is gone too
}

// With a slow close nothing is reported and the connection stays until the close is confirmed and
// the loop runs.
TEST_F(CommandProcessorTest, SlowCloseReportsOnlyWhenTheServerConfirms) {
  conn->SetSlowClose(true);
  proc->Disconnect(true);
  EXPECT_TRUE(proc->events.empty());
  EXPECT_TRUE(proc->Connection());
  conn->ConfirmClose();
  loop.RunUntilIdle();
  EXPECT_EQ(proc->events, (std::vector<Event>{{E::LinkLost, 0}}));
  EXPECT_FALSE(proc->Connection());
}

// A transport failure reaches the processor through the loop and ends like a disconnect.
TEST_F(CommandProcessorTest, TransportFailureDisconnects) {
  Send("A\r", 1, &kNoData);
  conn->Fail();
  loop.RunUntilIdle();
  EXPECT_EQ(proc->events, (std::vector<Event>{{E::LinkLost, 0}}));
  EXPECT_FALSE(proc->Connection());
}

// A connection state change and the step timer each give one notice, in that order.
TEST_F(CommandProcessorTest, StateChangeAndStepTimerAreNotified) {
  conn->ChangeState(CConnectionBase::Connected);
  loop.RunUntilIdle();
  proc->SetTimer(CConnectionWnd::kStepTimer, 100);
  loop.AdvanceToNextTimer();
  EXPECT_EQ(proc->events, (std::vector<Event>{{E::ConnectionChanged, 0}, {E::StepTimer, 0}}));
}

// Reset clears pending commands, the connection and the deadline timer, so even 60 seconds of loop
// time yield no event.
TEST_F(CommandProcessorTest, ResetDropsEverythingSilently) {
  Send("A\r", 1, &kNoData);
  Send("B\r", 2, &kNoData);
  proc->Reset();
  EXPECT_TRUE(proc->Pending().empty());
  EXPECT_FALSE(proc->Connection());
  EXPECT_FALSE(loop.HasTimer(proc->Window(), CConnectionWnd::kDeadlineTimer));
  loop.RunFor(60000);
  EXPECT_TRUE(proc->events.empty());
}

// Shutdown releases the retired connection at once instead of waiting for a timer, and the window
// handle becomes 0.
TEST_F(CommandProcessorTest, ShutdownReleasesAtOnceAndClosesTheWindow) {
  proc->Disconnect(true);
  proc->Shutdown();
  EXPECT_FALSE(proc->HasRetiredConnection());
  EXPECT_EQ(conn->RefCount(), 1);
  EXPECT_EQ(proc->Window(), 0u);
}

// The open's result, -5, is returned unchanged and the processor keeps no reference, leaving a
// count of 1.
TEST_F(CommandProcessorTest, FailedOpenLeavesNoConnection) {
  proc->Detach();
  auto other = MakeRef<CScriptedConnection>();
  other->SetOpenResult(-5);
  EXPECT_EQ(proc->AttachConnection(other), -5);
  EXPECT_FALSE(proc->Connection());
  EXPECT_EQ(other->RefCount(), 1);
}

// --- Raw blocks ---

TEST_F(CommandProcessorTest, RawBlockSplitAtEveryPosition) {
  // The payload holds the traps: "$" alone, a "$EO" that is not the end, line ends, a NUL byte.
  const std::string payload("log $E $EO\r\n$x 12\0z$$", 21);
  // The 21-byte payload needs its explicit length because of the NUL. The stream ends the block
  // with "$EOF", then answers the second command and completes the batch.
  const std::string stream = "$FRD:\r\n" + payload + "$EOF\r\n$BT:1,2,3\r\n$OK\r\n";
  // Each cut from 0 to the full size, empty halves included, splits the stream across two
  // receptions; both commands are re-sent so every iteration starts with an empty queue.
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    SCOPED_TRACE(cut);
    proc->events.clear();
    proc->answers.clear();
    proc->raw.clear();
    Send("$FRD\r", kFrdId, &kFrdPattern);
    Send("$BT?\r", 5, &kBtPattern);
    Receive(stream.substr(0, cut));
    Receive(stream.substr(cut));
    EXPECT_EQ(proc->raw, payload);
    EXPECT_EQ(proc->answers, (std::vector<int32_t>{kFrdId, 5}));
    EXPECT_EQ(proc->events, (std::vector<Event>{{E::AllAnswered, 1}}));
    EXPECT_FALSE(proc->RawMode());
    EXPECT_TRUE(proc->Pending().empty());
  }
}

// A trailing "$" is held back because it might start the end marker, and "$EO" still could be; "X"
// rules that out and releases all four held bytes.
TEST_F(CommandProcessorTest, RawBlockInSinglePiecesHoldsBackATrailingDollar) {
  Send("$FRD\r", kFrdId, &kFrdPattern);
  Receive("$FRD:\r\nab$");
  EXPECT_EQ(proc->raw, "ab");
  Receive("E");
  Receive("O");
  EXPECT_EQ(proc->raw, "ab");  // "$EO" could still become the end
  Receive("X");
  EXPECT_EQ(proc->raw, "ab$EOX");
  // "$EOF" without a line end still closes the block and completes the batch.
  Receive("$EOF");
  EXPECT_EQ(proc->events, (std::vector<Event>{{E::AllAnswered, 1}}));
  EXPECT_FALSE(proc->RawMode());
}

// The deadline ends raw mode as well as dropping the command.
TEST_F(CommandProcessorTest, RawModeEndsWhenTheBlockTimesOut) {
  Send("$FRD\r", kFrdId, &kFrdPattern, 3000);
  Receive("$FRD:\r\npartial block");
  ASSERT_TRUE(proc->RawMode());
  loop.RunFor(3100);
  EXPECT_EQ(proc->events, (std::vector<Event>{{E::TimedOut, 0}}));
  EXPECT_FALSE(proc->RawMode());
  // Later answers are lines again, not more of the dead block.
  proc->events.clear();
  Send("$BT?\r", 5, &kBtPattern);
  // The leading "\r\n" arrives after raw mode has ended and does not disturb the next answer.
  Receive("\r\n$BT:1,0,7\r\n$OK\r\n");
  EXPECT_EQ(proc->raw, "partial block");
  EXPECT_EQ(proc->answers.back(), 5);
  EXPECT_EQ(proc->events, (std::vector<Event>{{E::AllAnswered, 1}}));
}

// A "+RESP:" with data is an answer and an end at once: a block it opens must not outlive it.
TEST_F(CommandProcessorTest, RawModeEndsWhenAResponseLineCompletesTheBlocksCommand) {
  // OnAnswer turns raw mode on, yet the same line completes the command, so raw mode must end with
  // it.
  Send("$FRD\r", kFrdId, &kFrdPattern);
  Receive("+RESP:12\r\n");
  EXPECT_FALSE(proc->RawMode());
  EXPECT_TRUE(proc->Pending().empty());
  proc->events.clear();
  Send("$BT?\r", 5, &kBtPattern);
  Receive("$BT:1,0,7\r\n$OK\r\n");
  EXPECT_EQ(proc->answers.back(), 5);
  EXPECT_EQ(proc->events, (std::vector<Event>{{E::AllAnswered, 1}}));
}

// Disconnect clears raw mode, so the next connection's replies are read as lines.
TEST_F(CommandProcessorTest, RawModeEndsWithTheConnection) {
  Send("$FRD\r", kFrdId, &kFrdPattern);
  Receive("$FRD:\r\nhalf");
  ASSERT_TRUE(proc->RawMode());
  proc->Disconnect(true);
  EXPECT_FALSE(proc->RawMode());
  proc->events.clear();
  auto next = MakeRef<CScriptedConnection>();
  ASSERT_EQ(proc->AttachConnection(next), 1);
  loop.RunUntilIdle();
  Send("$SW?\r", 0, &kSwPattern);
  next->Feed("$SW:1,2,3,85,40960\r\n$OK\r\n");
  loop.RunUntilIdle();
  EXPECT_EQ(proc->events, (std::vector<Event>{{E::ConnectionChanged, 0}, {E::AllAnswered, 1}}));
}

// A 720-block log that trickles in: the deadline counts from the last piece, not from the sending.
TEST_F(CommandProcessorTest, SlowLongRawBlockDoesNotTimeOutWhileDataFlows) {
  // Builds 720 lines of roughly forty bytes each, every one well within the 96-byte buffer.
  std::string log;
  for (int block = 0; block < 720; ++block) {
    char line[96];
    std::snprintf(line, sizeof line, "%d;UTC:%u;L:%d;T:%d;U:%d.%d\r\n", block, 473385600u + 3600u * block,
                  1000 + block % 97, 20 + block % 7, 12, block % 10);
    log += line;
  }
  const int64_t t0 = clock.NowMs();
  Send("$FRD\r", kFrdId, &kFrdPattern, 3000);
  Receive("$FRD:\r\n");
  // Pieces of 500 bytes arrive 2500 ms apart; each piece renews the 3000 ms deadline before it can
  // fire.
  const size_t piece = 500;
  for (size_t at = 0; at < log.size(); at += piece) {
    loop.RunFor(2500);  // slower than a whole time-out per three pieces
    Receive(log.substr(at, piece));
  }
  loop.RunFor(2500);
  Receive("$EOF\r\n");
  // More than ten time-outs' worth of time passes without a TimedOut.
  EXPECT_GT(clock.NowMs() - t0, 3000 * 10);
  EXPECT_GT(proc->rawPieces.size(), 50u);
  EXPECT_EQ(proc->raw, log);
  EXPECT_EQ(proc->events, (std::vector<Event>{{E::AllAnswered, 1}}));
}

// The 2000 ms before the piece do not count: the timer fires 3000 ms after the piece, not at send
// time + 3000.
TEST_F(CommandProcessorTest, RawBlockThatStallsTimesOutAfterTheLastPiece) {
  Send("$FRD\r", kFrdId, &kFrdPattern, 3000);
  Receive("$FRD:\r\n");
  loop.RunFor(2000);
  Receive("piece");
  const int64_t lastPiece = clock.NowMs();
  ASSERT_TRUE(loop.AdvanceToNextTimer());
  EXPECT_EQ(clock.NowMs(), lastPiece + 3000);
  EXPECT_EQ(proc->events, (std::vector<Event>{{E::TimedOut, 0}}));
}

// Renewals during a raw block keep the 30000 ms server addition: lastPiece + 33000.
TEST_F(CommandProcessorTest, RawBlockOnServerKeepsTheServerAllowance) {
  proc->Detach();
  loop.RunFor(20);  // the retired connection goes
  Attach(CConnectionBase::kConfigServer);
  Send("$FRD\r", kFrdId, &kFrdPattern, 3000);
  Receive("$FRD:\r\nabc");
  const int64_t lastPiece = clock.NowMs();
  ASSERT_TRUE(loop.AdvanceToNextTimer());
  EXPECT_EQ(clock.NowMs(), lastPiece + 33000);
}

// --- Hostile input: every line comes from the tracker ---

TEST_F(CommandProcessorTest, RandomTrafficNeverBreaksTheEngine) {
  // The fixed seed makes the random traffic identical on every run.
  proc->AddUrc(7, 7, &kUrcConn);
  proc->AddUrc(8, 8, &kUrcOk);
  std::mt19937 rng(1234);
  // The alphabet mixes protocol punctuation, line ends, digits, spaces and bytes 0x7f and 0xff.
  const std::string alphabet = "$+,:;\"@\r\n0123456789ABCDEFabcxyz \x7f\xff";
  for (int round = 0; round < 400; ++round) {
    // Alternates raw-block and plain requests, keeping at most three queued.
    if (proc->Pending().size() < 3) Send("X\r", round % 2 ? kFrdId : 5, round % 2 ? &kFrdPattern : &kBtPattern);
    std::string chunk;
    size_t n = rng() % 300;
    for (size_t i = 0; i < n; ++i) chunk += alphabet[rng() % alphabet.size()];
    // Every 17th round injects a block header and every 13th an end marker; every 50th round runs
    // past a 3000 ms time-out.
    if (round % 17 == 0) chunk += "$FRD:\r\n";
    if (round % 13 == 0) chunk += "$EOF";
    Receive(chunk);
    if (round % 50 == 0) loop.RunFor(3500);
  }
  // Whatever came before, a clean exchange still works afterwards.
  loop.RunFor(40000);
  proc->events.clear();
  Receive("$EOF\r\n");  // in case a block is still open
  proc->events.clear();
  Send("$BT?\r", 5, &kBtPattern);
  Receive("\r\n$BT:1,2,3\r\n$OK\r\n");
  EXPECT_EQ(proc->events.back(), (Event{E::AllAnswered, 1}));
}

// The reply carries 80 extra fields after "+RESP:LSID" and still answers and completes the
// command.
TEST_F(CommandProcessorTest, LinesWithManyFieldsAndAFullBuffer) {
  Send("AT+LSID=?\r", 3, &kNoData);
  std::string wide = "+RESP:LSID";
  for (int i = 0; i < 80; ++i) wide += "," + std::to_string(i);
  Receive(wide + "\r\n");
  EXPECT_EQ(proc->answers, std::vector<int32_t>{3});
  EXPECT_EQ(proc->events, (std::vector<Event>{{E::AllAnswered, 1}}));
  // A line longer than the receive buffer never completes; it must not wedge the loop.
  Receive(std::string(5000, 'A'));
  // 5000 bytes with no line end leave the receive buffer exactly full.
  EXPECT_EQ(conn->GetRxBuffer().Length(), conn->GetRxBuffer().Capacity());
}

// --- Traffic log ---

TEST_F(CommandProcessorTest, TrafficLogHoldsSentAndReceivedLinesButNoDigitLines) {
  // Uses a per-process temporary folder; the override needs its trailing slash.
  const auto dir = std::filesystem::temp_directory_path() / ("proc_log_" + std::to_string(::getpid()));
  SetDataDirOverride(dir.string() + "/");
  auto log = CLogger::CreateCommLog("20260101", "120000000");
  ASSERT_TRUE(log);
  proc->SetLogs(log, log);
  Send("$SW?\r", 0, &kSwPattern);
  // "123 noise" starts with a digit and stays out of the log; "$OK,x$ERR:1" is cut and logged as a
  // bad line.
  Receive("123 noise\r\n$SW:1\r\n$OK,x$ERR:1\r\n");
  proc->Disconnect(true);
  const std::string path = log->Path();
  // The test drops its own reference first; the processor's references go with Reset.
  log.Reset();
  loop.RunUntilIdle();
  proc->Reset();  // releases the processor's references: the file is complete
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string text;  // UTF-16LE with ASCII content: take the low bytes
  // The log is UTF-16LE with ASCII content, so the even-offset bytes alone recover the text.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) text += bytes[i];
  EXPECT_NE(text.find("Tx;$SW?"), std::string::npos) << text;
  EXPECT_NE(text.find("Rx;$SW:1"), std::string::npos) << text;
  EXPECT_NE(text.find("Bad line"), std::string::npos) << text;
  EXPECT_NE(text.find("DisConnected"), std::string::npos) << text;
  EXPECT_EQ(text.find("noise"), std::string::npos) << text;
  in.close();  // Windows deletes no file that is still open
  std::filesystem::remove_all(dir);
  // Restores the default data folder for later tests.
  SetDataDirOverride("");
}

}  // namespace
}  // namespace zentrel
