// Throughput of the whole receive path of the tracker command set: a mixed stream of tracker
// lines (answers, completions, URCs of the C dialect with hex notifications, "$BF<" text, numeric
// noise, "+RESP:" data) appended to the connection's receive buffer in read-sized chunks and run
// through ReceiveLines, with commands in flight so answers and completions are matched too.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "foundation/message_loop.h"
#include "sensor_control/brd_command_processor.h"
#include "tests/support/scripted_connection.h"

namespace zentrel {
namespace {

class BenchProcessor : public CBrdCommandProcessor {
public:
  uint64_t notices = 0;
  void Prepare() {
    data_.dialect = kDialectC;
    data_.connectionHandle = 7;
    data_.serviceHandle = 5;
    data_.notifyIndex = 11;
    data_.targetAddress = "060504030201";
    RebuildUrcHandlers();
  }
  void ClearReply() { data_.sensorReply.clear(); }

protected:
  void Notify(int32_t, uint32_t) override { ++notices; }
};

// One round: two commands' worth of answers and completions among URC traffic.
std::string Round() {
  std::string s;
  s += "$BT:1,3,720\r\n";
  s += "$OK\r\n";
  s += "$BT<CN:0,7,5,11,40,47413A303B554C3A313A313233343B54453A323A32302E353B55563A323A31322E3030\r\n";
  s += "12345 tracker noise\r\n";
  s += "$BT<CCON:1,0,01:02:03:04:05:06,7\r\n";
  s += "$BF<UL:1:1234\x7FTE:2:21.5\x7F@\r\n";
  s += "+RESP:STID,987654\r\n";
  s += "$BT<CWC:0\r\n";
  s += "unrelated text line\r\n";
  return s;
}

void BM_ReceiveLines(benchmark::State& state) {
  TManualClock clock;
  TMessageLoop loop(&clock);
  TMessageLoop::Scope scope(loop);
  auto proc = MakeRef<BenchProcessor>();
  proc->CreateEventWindow();
  auto conn = MakeRef<testing::CScriptedConnection>();
  proc->AttachConnection(conn);
  loop.RunUntilIdle();
  proc->Prepare();

  const std::string round = Round();
  std::string stream;
  while (stream.size() < 64 * 1024) stream += round;
  const size_t chunk = static_cast<size_t>(state.range(0));
  CRxBuffer& rx = conn->GetRxBuffer();

  size_t bytes = 0;
  for (auto _ : state) {
    for (size_t at = 0; at < stream.size();) {
      // Keep commands in flight: each round answers one "$BT?" and one "AT+STID=?".
      while (proc->Pending().size() < 4) {
        proc->SendCommand(CBrdCommandProcessor::CmdBtQuery, 3000);
        proc->SendCommand(CBrdCommandProcessor::CmdStationId, 3000);
      }
      size_t n = std::min(chunk, stream.size() - at);
      int taken = rx.Append(static_cast<uint32_t>(n), stream.data() + at);
      at += static_cast<size_t>(taken);
      proc->ReceiveLines();
      conn->TakeWritten();
    }
    bytes += stream.size();
    proc->ClearReply();
    conn->GetRxBuffer().Clear();
    proc->FlushOutput();
    conn->TakeWritten();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["notices"] = benchmark::Counter(static_cast<double>(proc->notices), benchmark::Counter::kIsRate);
  proc->Shutdown();
}

BENCHMARK(BM_ReceiveLines)->Arg(64)->Arg(512)->Arg(4096);

}  // namespace
}  // namespace zentrel
