/*
 * Merges the summaries of several shard folders into one fleet. MergeShardFolders reads each
 * folder's summary.csv into its own list of results, joins the lists with MergeResults and adds
 * the vehicles' sums. WriteMergedFleet then takes that result with the same folder list: it writes
 * both summaries into the output folder with the file mode of the first folder's summary.csv, so
 * the list must hold at least one folder. When any job has a fuel report, it also builds the fleet
 * page, linking each job to the shard folder that holds its page.
 */
#include "fleet/fleet_merge.h"

#include <filesystem>

#include "fleet/fleet_folder.h"
#include "fleet/fleet_report_page.h"
#include "foundation/file.h"

namespace zentrel::fleet {
namespace fs = std::filesystem;
namespace {

// The fleet page of merged shards: each job's page is in the shard folder that ran it. The page's
// name is not in the summaries; the fleet's default ("fuel.csv" gives "fuel.html") or any .html
// file of the job's folder is found.
std::string WriteMergedPage(const std::string& out, const std::vector<JobResult>& merged, const std::vector<std::string>& dirs,
                     unsigned mode) {
  std::vector<std::string> jobDirs;
  std::string pageName;
  for (const JobResult& r : merged) {
    std::string found;
    for (const std::string& dir : dirs) {
      const std::string jobDir = dir + "/" + r.key;
      std::error_code ec;
      // The error_code form yields no entries for a folder that does not exist, so a job absent
      // from a shard is skipped instead of throwing.
      for (const auto& entry : fs::directory_iterator(FsPath(jobDir), ec)) {
        if (entry.path().extension() == ".html") {
          // When several shards hold a page for the key, the last folder in the list wins; a job
          // with none gets an empty folder.
          found = jobDir;
          // The page name comes from the first .html file found across all jobs and is used for
          // every job.
          if (pageName.empty()) pageName = Utf8Path(entry.path().filename());
        }
      }
    }
    jobDirs.push_back(found);
  }
  if (WriteFleetPage(out, merged, jobDirs, pageName.empty() ? "fuel.html" : pageName, mode)) return "";
  return "cannot write " + out + "/" + kFleetPageName;
}

}  // namespace

MergedFleet MergeShardFolders(const std::vector<std::string>& dirs) {
  MergedFleet m;
  std::vector<std::vector<JobResult>> shards;
  for (const std::string& dir : dirs) {
    const std::string path = dir + "/summary.csv";
    auto text = ReadFileBytes(path);
    std::string error;
    // Each shard gets its own list before parsing, while extraColumns is shared by all of them.
    shards.emplace_back();
    if (!text || !ResultsFromSummaryCsv(*text, shards.back(), m.extraColumns, error)) {
      m.error = path + ": " + (text ? error : std::string("cannot read it"));
      // The first unreadable or unparsable shard stops the merge, and results stay empty.
      return m;
    }
  }
  m.results = MergeResults(shards);
  AddVehicleSums(m.results);
  return m;
}

std::string WriteMergedFleet(const MergedFleet& merged, const std::vector<std::string>& dirs, const std::string& out) {
  std::error_code ec;
  fs::create_directories(FsPath(out), ec);
  const auto mode = static_cast<mode_t>(OutputFileMode(dirs.front() + "/summary.csv"));
  if (!WriteFileAtomically(out + "/summary.csv", SummaryCsv(merged.results, merged.extraColumns), mode) ||
      !WriteFileAtomically(out + "/summary.json", SummaryJson(merged.results, merged.extraColumns), mode)) {
    return "cannot write the summary in " + out;
  }
  return HasFuelReports(merged.results) ? WriteMergedPage(out, merged.results, dirs, mode) : "";
}

}  // namespace zentrel::fleet
