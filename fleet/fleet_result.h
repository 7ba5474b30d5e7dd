#pragma once
// What a fleet run knows of each job: its status, the reason in words, attempts, duration, the
// files written and the operation's key values. One job's record is its folder's "result.json";
// the run's "summary.csv" and "summary.json" hold one row per job, in the jobs file's order.
// The same rows are what a resumed run takes over and what fleet-merge joins.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fleet/fleet_jobs.h"

namespace zentrel::fleet {

enum class JobStatus { Done, Refused, NotFound, LinkFailed, TimedOut, Failed, NotRun, BadRow };

const char* StatusText(JobStatus status);
std::optional<JobStatus> StatusFromText(std::string_view text);

struct JobResult {
  int line = 0;
  std::string key;  // the job's folder
  std::string trackerId, sensorId;
  JobStatus status = JobStatus::NotRun;
  std::string reason;
  int attempts = 0;
  int64_t durationMs = 0;  // of the attempts together
  std::vector<std::string> files;  // relative to the job's folder
  Columns values;  // the operation's key values (kValueColumns), those known
  Columns extra;   // the jobs file's own columns
  std::string operation;  // the operation and its arguments, as given; kept in result.json only
};

// The key values a job can report, in the summary's column order.
extern const std::vector<std::string> kValueColumns;

// A flat JSON object of text, numbers and lists of text; nullopt when the text is not one.
std::optional<std::map<std::string, std::string>> ParseFlatJson(std::string_view text);

std::string ResultJson(const JobResult& result);
std::optional<JobResult> ResultFromJson(std::string_view text);

// The header of a summary with these extra columns, and a row under it.
std::vector<std::string> SummaryHeader(const std::vector<std::string>& extraColumns);
std::vector<std::string> SummaryRow(const JobResult& result, const std::vector<std::string>& extraColumns);
std::string SummaryCsv(const std::vector<JobResult>& results, const std::vector<std::string>& extraColumns);
std::string SummaryJson(const std::vector<JobResult>& results, const std::vector<std::string>& extraColumns);
// Rows of a summary.csv back into results; the extra columns found are appended to extraColumns.
bool ResultsFromSummaryCsv(std::string_view text, std::vector<JobResult>& results,
                           std::vector<std::string>& extraColumns, std::string& error);

// Resuming: a job whose earlier result is "done" with the same operation and arguments is taken
// over unless forced; every other job runs. previous is keyed by the job's folder.
struct ResumePlan {
  std::vector<size_t> toRun;            // indexes into the jobs
  std::map<size_t, JobResult> carried;  // job index → its earlier result
  // job index → why a job done before runs again (its earlier operation was another)
  std::map<size_t, std::string> doneOtherwise;
};
ResumePlan PlanResume(const std::vector<FleetJob>& jobs, const std::map<std::string, JobResult>& previous,
                      bool force, const std::string& operation);
// The same with each job's own operation (one per job: a vehicle's own table makes it differ).
ResumePlan PlanResume(const std::vector<FleetJob>& jobs, const std::map<std::string, JobResult>& previous,
                      bool force, const std::vector<std::string>& operations);

// fleet-merge: rows of several shard summaries as one, ordered by line; a job found twice keeps
// a done row over any other, otherwise the last one given.
std::vector<JobResult> MergeResults(const std::vector<std::vector<JobResult>>& shards);

// 0 when every result is done, 1 otherwise.
int FleetExitCode(const std::vector<JobResult>& results);

}  // namespace zentrel::fleet
