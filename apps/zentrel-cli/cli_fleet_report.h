#pragma once
// A fleet run as zentrel-cli tells it on stderr: problems always; with --quiet nothing else. On a
// terminal one progress line rewritten in place, else one line per ended attempt, for a log.
#include <cstdint>
#include <cstdio>
#include <string>

#include "fleet/fleet_run.h"

namespace zentrel::cli {

class FleetStderrReport : public fleet::IFleetRunReport {
public:
  // out: stderr but in tests.
  FleetStderrReport(bool quiet, bool terminal, std::FILE* out = stderr) : quiet_(quiet), terminal_(terminal), out_(out) {}

  void Problem(const std::string& text) override;
  void Note(const std::string& text) override;
  void Stopping(size_t running) override;
  void AttemptEnded(const fleet::JobResult& result, bool again, int64_t retryInMs) override;
  void Progress(const fleet::FleetProgress& progress, bool last) override;

private:
  const bool quiet_, terminal_;
  std::FILE* const out_;
  bool progressShown_ = false;  // the progress line is on the screen, without its line end
  bool progressEver_ = false;
  int64_t progressAtMs_ = 0;  // of the run's time, when the line was last written
};

// "m:ss", or "h:mm:ss" from an hour on.
std::string ClockText(int64_t ms);

}  // namespace zentrel::cli
