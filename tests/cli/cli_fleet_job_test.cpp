// What the single command's exit codes mean to a fleet job's verdict.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "apps/zentrel-cli/cli_fleet.h"
#include "apps/zentrel-cli/cli_session.h"
#include "fleet/fleet_job.h"
#include "foundation/file.h"

namespace zentrel::cli {
namespace {

TEST(FleetJobExitCodes, EachOfTheCommandsCodesHasItsOwnEnd) {
  const std::pair<int, fleet::CommandEnd> codes[] = {
      {kExitDone, fleet::CommandEnd::Done},
      {kExitRefused, fleet::CommandEnd::Refused},
      {kExitLinkEnded, fleet::CommandEnd::LinkEnded},
      {kExitTimeout, fleet::CommandEnd::TimedOut},
      {kExitStopped, fleet::CommandEnd::Stopped},
      {kExitPartlyWritten, fleet::CommandEnd::PartlyWritten},
      {kExitUsage, fleet::CommandEnd::NotReady},
  };
  std::set<fleet::CommandEnd> seen;
  for (const auto& [code, end] : codes) {
    EXPECT_EQ(CommandEndOf(code), end) << "exit code " << code;
    seen.insert(CommandEndOf(code));
  }
  EXPECT_EQ(seen.size(), std::size(codes));
  EXPECT_EQ(CommandEndOf(70), fleet::CommandEnd::Other);
}

// The job's arguments come from its parent, but the command can be typed by hand: a wait that is
// not a number once aborted the program with an uncaught exception instead of refusing it.
TEST(FleetJobArguments, AWaitThatIsNotANumberIsRefusedWithAnOutcome) {
  namespace fs = std::filesystem;
  const fs::path before = fs::current_path();
  const fs::path dir = fs::temp_directory_path() / ("fleet-job-args-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::create_directories(dir);
  fs::current_path(dir);
  for (const char* wait : {"abc", "", "-5", "99999999999999999999"}) {
    fs::remove(fleet::kOutcomeFile);
    EXPECT_EQ(RunFleetJob({"fleet-job", wait, "read"}), kExitUsage) << '"' << wait << '"';
    const auto outcome = ReadFileBytes(fleet::kOutcomeFile);
    ASSERT_TRUE(outcome.has_value()) << '"' << wait << '"';
    EXPECT_NE(outcome->find("needs its arguments"), std::string::npos) << *outcome;
  }
  fs::current_path(before);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zentrel::cli
