// Framing throughput of the receive line buffer on a traffic mix like a tracker's during a log
// download: URCs, relay lines, completions and long hex notification lines, arriving in chunks
// the size a serial read or a socket read delivers.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "connections/line_buffer.h"

namespace zentrel {
namespace {

std::string TrafficSample() {
  std::string s;
  const char* hex = "3C475A3A4C3A313A3230323430313031303030303B4C563A313A3132333435";  // ~60 bytes
  for (int i = 0; i < 64; ++i) {
    s += "$BT<CN:1,0x0025,";
    s += hex;
    s += "\r\n";
    s += "+RESP:GTBLE,12345678,1," + std::to_string(1000 + i) + ",OK\r\n";
    s += "$BT<CCON:1,0,E1234567\r\n";
    s += "$OK\r\n";
    s += hex;
    s += "\r\n";
  }
  return s;
}

const AnswerPattern kNotification{"$BT<CN:", ",", 3, 3, true};

// Append in chunks, then take every complete line; optionally match it as the command processor
// does for notifications.
void FrameTraffic(benchmark::State& state, bool match) {
  const std::string traffic = TrafficSample();
  const size_t chunk = static_cast<size_t>(state.range(0));
  auto buf = std::make_unique<CRxBuffer>();
  size_t lines = 0;
  for (auto _ : state) {
    size_t pos = 0;
    while (pos < traffic.size()) {
      size_t n = std::min(chunk, traffic.size() - pos);
      int taken = buf->Append(static_cast<uint32_t>(n), traffic.data() + pos);
      pos += static_cast<size_t>(taken);
      for (;;) {
        int result = 0;
        const char* line = buf->GetLine(result);
        if (result != 2) break;
        benchmark::DoNotOptimize(line);
        if (match && buf->Match(kNotification) == 1) benchmark::DoNotOptimize(buf->GetHex(1));
        buf->ConsumeLine();
        ++lines;
      }
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(traffic.size()));
  state.counters["lines"] = benchmark::Counter(static_cast<double>(lines),
                                               benchmark::Counter::kIsRate);
}

void BM_LineBufferFraming(benchmark::State& state) { FrameTraffic(state, false); }
void BM_LineBufferFramingAndMatch(benchmark::State& state) { FrameTraffic(state, true); }

BENCHMARK(BM_LineBufferFraming)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_LineBufferFramingAndMatch)->Arg(512);

}  // namespace
}  // namespace zentrel
