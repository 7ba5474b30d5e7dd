// The files a fleet run reads: the jobs file (outside input), each job's result.json and the
// summaries fleet-merge joins. Any bytes must parse without a fault, every job must either be
// usable or say why not, and a result read back must write the same text again.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fleet/fleet_jobs.h"
#include "fleet/fleet_result.h"

namespace zentrel::fleet {
namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fleet file invariant broken: %s\n", what);
  std::abort();
}
#define CHECK(cond)           \
  do {                        \
    if (!(cond)) Fail(#cond); \
  } while (0)

void JobsFileHolds(std::string_view text) {
  JobsFile file = ParseJobsFile(text);
  if (!file.error.empty()) return;
  for (const FleetJob& job : file.jobs) {
    if (!job.error.empty()) continue;
    CHECK(!job.trackerPassword.empty());
    CHECK(job.trackerPassword.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
    // The job's folder name never leaves the output folder.
    const std::string key = job.Key();
    CHECK(key.find('/') == std::string::npos && key != "." && key != "..");
  }
}

void ResultsHold(std::string_view text) {
  if (auto result = ResultFromJson(text)) {
    const std::string once = ResultJson(*result);
    auto again = ResultFromJson(once);
    CHECK(again);
    CHECK(ResultJson(*again) == once);
  }
  std::vector<JobResult> rows;
  std::vector<std::string> extra;
  std::string error;
  ResultsFromSummaryCsv(text, rows, extra, error);
  MergeResults({rows, rows});
}

}  // namespace
}  // namespace zentrel::fleet

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  zentrel::fleet::JobsFileHolds(text);
  zentrel::fleet::ResultsHold(text);
  return 0;
}
