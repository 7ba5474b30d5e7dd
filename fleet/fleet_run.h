#pragma once
// A fleet run: many sessions through the configuration server, each in its own child process
// (fleet_job.h), scheduled by FleetScheduler, with results, resume and summary as in
// fleet_result.h. What happens as it goes is told to the caller's IFleetRunReport; what to print at
// the end is the caller's too.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fleet/fleet_jobs.h"
#include "fleet/fleet_result.h"
#include "fleet/fleet_scheduler.h"

namespace zentrel::fleet {

// What a run takes from its command line.
struct FleetRunSettings {
  std::string jobsFile;
  std::string outDir;
  FleetPolicy policy;
  Shard shard;
  bool force = false;  // jobs done in an earlier run run again
  double onlineWaitSeconds = 60;
  double timeoutSeconds = 180;  // of each job
  // HOST:PORT of the configuration server; asked once the jobs file and the output folder are
  // usable (it may read the settings).
  std::function<std::string()> server;
  // Each job's command line: these options (a log level, a log's size limit), then the operation
  // word and its options as given.
  std::vector<std::string> jobOptions;
  std::vector<std::string> operation;
  // The files the operation reads (a profile, a snapshot): their contents belong to the operation a
  // resumed run compares.
  std::vector<std::string> inputFiles;
  // A log's fuel report: the table (a file, or the sensor's own), the report's file name in each
  // job's folder, and the page's name when one is given.
  std::optional<std::string> table, report, html;
};

struct FleetProgress {
  size_t done = 0, failed = 0;  // jobs that ended for good
  size_t running = 0, waiting = 0;
  size_t ended = 0;             // attempts and jobs the scheduler saw end, for an estimate of the rest
  int64_t elapsedMs = 0;
};

// Where a run tells what happens while it goes.
class IFleetRunReport {
public:
  virtual ~IFleetRunReport() = default;
  // Something that went wrong, or that the user must see (a jobs file others can read).
  virtual void Problem(const std::string& text) = 0;
  // What the run does differently than asked (jobs done in an earlier run are skipped).
  virtual void Note(const std::string& text) = 0;
  // The user asked the run to stop: no new job starts; `running` jobs end their sessions.
  virtual void Stopping(size_t running) = 0;
  // An attempt ended; `again`: the job is tried again after retryInMs.
  virtual void AttemptEnded(const JobResult& result, bool again, int64_t retryInMs) = 0;
  // Where the run stands, at every turn of its loop and once more at the end (last).
  virtual void Progress(const FleetProgress& progress, bool last) = 0;
};

struct FleetRunEnd {
  bool started = false;  // false: the jobs file or the output folder could not be used (told as a problem)
  bool written = false;  // the summaries, and the fleet's page with a report, were written
  bool page = false;     // the run writes the fleet's page
  bool stopped = false;  // the user stopped the run
  std::string outDir;    // absolute
  std::vector<JobResult> results;
  std::vector<std::string> extraColumns;
};

FleetRunEnd RunFleet(const FleetRunSettings& settings, IFleetRunReport& report);

}  // namespace zentrel::fleet
