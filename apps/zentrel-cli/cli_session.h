#pragma once
// One CLI run: connects the sensor state machine through the chosen path, walks it to Ready,
// carries out operations through the same calls the GUI's buttons use, and ends the link
// cleanly. Progress (status texts) goes to stderr; results are for the caller to print.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "apps/zentrel-cli/cli_options.h"
#include "foundation/message_loop.h"
#include "sensor_control/sensor.h"
#include "tank/fuel_report_csv.h"

namespace zentrel {
class CSimTracker;
}
namespace zentrel::history {
class HistoryStore;
}

namespace zentrel::cli {

enum ExitCode : int {
  kExitDone = 0,
  kExitRefused = 1,
  kExitLinkEnded = 2,
  kExitTimeout = 3,
  kExitStopped = 4,  // the give-up test (SetGiveUp) ended a wait
  kExitPartlyWritten = 5,  // a restore ended with some settings written and others not
  kExitUsage = 64,
};

class CliSession : public IEventTarget {
public:
  explicit CliSession(const Options& options);
  ~CliSession() override;

  // Applies the options to the settings and starts the link. kExitDone or kExitUsage.
  int Prepare(std::string& error);
  // Walks to Ready; kExitDone, kExitLinkEnded or kExitTimeout.
  int Connect();
  // Runs `start` (which must leave Ready, e.g. SendParameterCommand) and waits until the machine
  // is back in Ready. Returns kExitDone, kExitLinkEnded, kExitTimeout, or kExitUsage when start
  // refused (returned 0).
  int RunOperation(const std::function<int()>& start);
  // Waits this long of loop time while staying connected (polling). kExitDone or kExitLinkEnded.
  int Wait(const std::function<bool()>& until);
  // Ends the link; on the configuration server with a logout, so the relay is free at once.
  void Disconnect();
  // Checked while waiting: when it holds, the wait ends with kExitStopped (a fleet's job uses it
  // for Ctrl+C and its own limits).
  void SetGiveUp(std::function<bool()> giveUp) { giveUp_ = std::move(giveUp); }
  // Off: the state machine's status texts are not printed (a command that prints its own, such
  // as the tank session's, polls every few seconds).
  void ShowStatusTexts(bool show) { showStatus_ = show; }
  // Told the bits of every notice of the state machine (CSensor::UpdateBits), after the session's
  // own handling; empty: none.
  void SetNoticeObserver(std::function<void(uint32_t bits)> observer) {
    noticeObserver_ = std::move(observer);
  }

  CSensor& Sensor() { return *sensor_; }
  // The link's end reason as UTF-8.
  std::string Reason() const;
  bool TimedOut() const { return loop_.NowMs() >= deadline_; }
  // The totals of the fuel report a log download wrote (--report), for a fleet's summary.
  const std::optional<tank::FuelTotals>& FuelTotals() const { return fuelTotals_; }
  void SetFuelTotals(const tank::FuelTotals& totals) { fuelTotals_ = totals; }

private:
  void OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
  void OnTimerExpired(uint32_t timerId) override;
  void ShowStatus();
  // The search's and the download's progress, one line rewritten on the terminal; not with
  // --json, not when stderr is no terminal.
  void ShowProgress();
  bool ProgressOnTerminal() const { return tty_ && !options_.json && !options_.quiet; }
  void SetUpDemo();
  // Runs the loop until done() holds, the link ends, the caller gives up or the time-out passes.
  // A sensor that is not found ends the wait at once unless rescans remain: a script has no user
  // to start a search.
  int WaitFor(const std::function<bool()>& done);
  bool PortGone() const;
  void LogOut();
  void StartHistory();
  void ReportHistoryFailure();
  bool GivingUp() const { return giveUp_ && giveUp_(); }

  const Options& options_;
  TMessageLoop& loop_;
  TRef<CSensor> sensor_;
  std::unique_ptr<CSimTracker> demo_;
  std::unique_ptr<history::HistoryStore> history_;  // every settings read's snapshot, when one changed
  EventHandle window_ = 0;
  uint32_t updateMessage_ = 0;
  int64_t deadline_ = 0;
  int readyEntries_ = 0;
  int rescansLeft_ = 0;
  std::string endReason_;  // set when the CLI itself gave up the link
  std::string lastStatus_;
  bool progressLine_ = false;
  bool tty_ = false;
  std::string demoDir_;
  std::function<bool()> giveUp_;
  bool showStatus_ = true;
  std::function<void(uint32_t)> noticeObserver_;
  std::optional<tank::FuelTotals> fuelTotals_;
};

// Says on stderr that the settings file could not be written.
void ReportSettingsNotSaved();

}  // namespace zentrel::cli
