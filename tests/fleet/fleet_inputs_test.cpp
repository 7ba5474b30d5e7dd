// The files an operation reads are named in its resume key with their contents' digest: an edit
// changes the key, an unchanged file keeps it.
#include "fleet/fleet_inputs.h"

#include <gtest/gtest.h>

#include <fstream>

#include "fleet/fleet_result.h"
#include "tests/foundation/temp_dir.h"

namespace zentrel::fleet {
namespace {

// InputsNote is called before and after the file is rewritten. The note must stay the same for the
// same content and change once the content changes. It must also hold the path followed by "#",
// mark a missing file with "#unreadable", and be an empty string when no paths are given.
TEST(FleetInputs, AnEditedFileChangesTheKeyAndAnUnchangedOneKeepsIt) {
  testing::TempDir temp;
  const std::string profile = temp.Path() + "p.json";
  // std::ofstream truncates on open, so this write replaces the whole file rather than appending.
  // The temporary stream flushes when the statement ends.
  std::ofstream(profile) << R"({"wm_sm": 3})";
  const std::string before = InputsNote({profile});
  EXPECT_EQ(InputsNote({profile}), before);
  std::ofstream(profile) << R"({"wm_sm": 4})";
  const std::string after = InputsNote({profile});
  EXPECT_NE(after, before);
  EXPECT_NE(after.find(profile + "#"), std::string::npos) << after;
  EXPECT_NE(InputsNote({temp.Path() + "missing.json"}).find("#unreadable"), std::string::npos);
  EXPECT_EQ(InputsNote({}), "");
}

TEST(FleetInputs, AJobDoneWithAnotherFileContentRunsAgain) {
  std::vector<FleetJob> jobs(2);
  jobs[0].trackerId = "1", jobs[0].sensorId = "E100001";
  jobs[1].trackerId = "2", jobs[1].sensorId = "E100002";
  std::map<std::string, JobResult> previous;
  for (const auto& job : jobs) {
    JobResult r;
    r.status = JobStatus::Done;
    r.operation = "apply-profile p.json --yes [inputs: p.json#00000000000000aa]";
    previous.emplace(job.Key(), r);
  }
  // Both jobs were done under an operation text with one digest. The plan gets one operation text
  // per job in the jobs' order: job 0 keeps the same digest and job 1 gets another. So job 0 is
  // carried, only index 1 runs, and doneOtherwise holds a reason for index 1.
  const ResumePlan plan = PlanResume(jobs, previous, false,
                                     std::vector<std::string>{"apply-profile p.json --yes [inputs: p.json#00000000000000aa]",
                                                              "apply-profile p.json --yes [inputs: p.json#00000000000000bb]"});
  EXPECT_EQ(plan.carried.size(), 1u);
  ASSERT_EQ(plan.toRun, std::vector<size_t>{1});
  EXPECT_EQ(plan.doneOtherwise.count(1), 1u);
}

}  // namespace
}  // namespace zentrel::fleet
