/*
 * Writes a fleet run's events to the given stream: problems always, and, unless quiet, either one
 * progress line redrawn in place on a terminal or one line per ended attempt elsewhere. Progress
 * remembers when it last drew and whether its line is still open, so Stopping can start on a fresh
 * line.
 */
#include "apps/zentrel-cli/cli_fleet_report.h"

#include <cstdio>

namespace zentrel::cli {

// Truncates to whole seconds. For example, 3 723 500 ms gives "1:02:03" and 125 000 ms gives
// "2:05".
std::string ClockText(int64_t ms) {
  const int64_t s = ms / 1000;
  char text[32];
  if (s >= 3600) std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                               static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  else std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
  return text;
}

void FleetStderrReport::Problem(const std::string& text) { std::fprintf(out_, "zentrel-cli: %s\n", text.c_str()); }

void FleetStderrReport::Note(const std::string& text) {
  if (!quiet_) Problem(text);
}

void FleetStderrReport::Stopping(size_t running) {
  if (quiet_) return;
  std::fprintf(out_, "%szentrel-cli: stopping: no new job; the %zu running end their sessions\n",
               progressShown_ ? "\n" : "", running);
}

void FleetStderrReport::AttemptEnded(const fleet::JobResult& r, bool again, int64_t retryInMs) {
  if (quiet_ || terminal_) return;
  std::string line = "line " + std::to_string(r.line) + " (tracker " + r.trackerId + ", sensor " + r.sensorId +
                     "): " + fleet::StatusText(r.status);
  if (!r.reason.empty()) line += ": " + r.reason;
  if (again) line += "; trying again in " + ClockText(retryInMs);
  std::fprintf(out_, "%s\n", line.c_str());
}

void FleetStderrReport::Progress(const fleet::FleetProgress& p, bool last) {
  if (quiet_ || !terminal_) return;
  // Redraws at most once per 250 ms of run time, but the first draw and the last one always pass.
  if (!last && progressEver_ && p.elapsedMs - progressAtMs_ < 250) return;
  progressEver_ = true;
  progressAtMs_ = p.elapsedMs;
  const size_t left = p.waiting + p.running;
  std::string eta = "";
  if (p.ended > 0 && left > 0) {
    // The time left is elapsed × left / ended. For example, 60 000 ms with 4 ended and 12 left
    // gives 180 000 ms, shown as "3:00".
    eta = ", about " + ClockText(p.elapsedMs * static_cast<int64_t>(left) / static_cast<int64_t>(p.ended)) + " left";
  }
  // "\r" and ESC[K move to the start of the line and erase it, so each draw replaces the last one.
  std::fprintf(out_, "\r\033[Kfleet: %zu done, %zu failed, %zu running, %zu waiting; %s elapsed%s%s", p.done, p.failed,
               p.running, p.waiting, ClockText(p.elapsedMs).c_str(), eta.c_str(), last ? "\n" : "");
  std::fflush(out_);
  progressShown_ = !last;
}

}  // namespace zentrel::cli
