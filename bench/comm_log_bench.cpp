// The communication log's line writes: at logging level 2 and 3 every tracker line and every
// relay line goes through WriteTraffic — a time stamp, widening to UTF-16LE and one write() per
// line — so during a log download it runs once per notification. Written into a temporary data
// folder; the file is replaced by a fresh one now and then so it does not grow without bound.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "foundation/data_folder.h"
#include "foundation/logger.h"

namespace zentrel {
namespace {

class TempDataDir {
public:
  TempDataDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zentrel-bench-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
    SetDataDirOverride(path_);
  }
  ~TempDataDir() {
    SetDataDirOverride("");
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }

private:
  std::string path_;
};

std::string TrackerLine(size_t n) {
  std::string line = "$BT<CN:1,0x0025,";
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (size_t i = 0; line.size() + 1 < n; ++i) line += kDigits[(i * 5) % 16];
  line += '\r';
  return line;
}

// A fresh log file in place of a full one (the old one is removed).
TRef<CLogger> Renew(TRef<CLogger>& old) {
  static int serial = 0;
  const std::string path = old->Path();
  old.Reset();
  ::unlink(path.c_str());
  return CLogger::CreateCommLog("20261213", std::to_string(130000000 + ++serial));
}

void WriteLines(benchmark::State& state, bool relayLine) {
  TempDataDir dir;
  TRef<CLogger> log = CLogger::CreateCommLog("20261213", "120000000");
  if (!log || !log->IsOpen()) {
    state.SkipWithError("no log file");
    return;
  }
  std::string line = TrackerLine(static_cast<size_t>(state.range(0)));
  if (relayLine) line = "$CANDATAANSWER:" + line.substr(0, line.size() - 1) + "\r\n";
  int64_t written = 0;
  for (auto _ : state) {
    if (!log) break;
    log->WriteTraffic(true, line);
    if (++written % 100000 == 0) {
      state.PauseTiming();
      log = Renew(log);
      state.ResumeTiming();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(line.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// A completion, a C-dialect notification line, a long one.
void BM_CommLogWriteTraffic(benchmark::State& state) { WriteLines(state, false); }
BENCHMARK(BM_CommLogWriteTraffic)->Arg(6)->Arg(60)->Arg(200);

// A server relay line as level 3 logs it.
void BM_CommLogWriteRelayLine(benchmark::State& state) { WriteLines(state, true); }
BENCHMARK(BM_CommLogWriteRelayLine)->Arg(120);

// WriteText with a format, as the state machine logs its exchange at level 1.
void BM_CommLogWriteText(benchmark::State& state) {
  TempDataDir dir;
  TRef<CLogger> log = CLogger::CreateCommLog("20261213", "120000001");
  if (!log || !log->IsOpen()) {
    state.SkipWithError("no log file");
    return;
  }
  int64_t written = 0;
  for (auto _ : state) {
    if (!log) break;
    log->WriteText("Sensor command %s, answer %d bytes", "GL:1:0:720", 1234);
    if (++written % 100000 == 0) {
      state.PauseTiming();
      log = Renew(log);
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CommLogWriteText);

}  // namespace
}  // namespace zentrel
