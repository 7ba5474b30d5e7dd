// The fleet command line: what it takes, and what it refuses before any job starts.
#include <gtest/gtest.h>

#include "apps/zentrel-cli/cli_options.h"
#include "apps/zentrel-cli/fleet_options.h"
#include "foundation/file.h"
#include "foundation/wide_text.h"
#include "tests/support/russian_locale.h"

namespace zentrel::cli {
namespace {

// The first stage must accept the line and see the fleet command. Fleet-specific refusals come
// from ParseFleetOptions.
FleetParse Parse(std::vector<std::string> args) {
  ParseResult global = ParseArguments(args);
  EXPECT_EQ(global.error, "");
  EXPECT_EQ(global.options.command, Command::Fleet);
  return ParseFleetOptions(global.options);
}

TEST(FleetOptions, TakesItsOwnOptionsAndTheOperations) {
  // --server is a shared option given before fleet. Everything from the operation word "log" on is
  // kept as given in `operation`, and is also parsed as a log command's options.
  FleetParse p = Parse({"--server", "h:1", "fleet", "jobs.csv", "--out", "o", "--parallel", "8", "--attempts", "2",
                        "--shard", "2/4", "--force", "--online-wait", "5", "log", "--hours", "24", "--raw", "r.txt"});
  ASSERT_EQ(p.error, "");
  const FleetOptions& f = p.options;
  EXPECT_EQ(f.jobsFile, "jobs.csv");
  EXPECT_EQ(f.outDir, "o");
  EXPECT_EQ(f.policy.parallel, 8);
  EXPECT_EQ(f.policy.attempts, 2);
  EXPECT_EQ(f.shard.index, 2u);
  EXPECT_EQ(f.shard.count, 4u);
  EXPECT_TRUE(f.force);
  EXPECT_EQ(f.onlineWaitSeconds, 5);
  EXPECT_EQ(f.operation, (std::vector<std::string>{"log", "--hours", "24", "--raw", "r.txt"}));
  EXPECT_EQ(f.operationOptions.command, Command::Log);
}

// zentrel-cli takes the user's locale for its terminal; seconds are still written with a point.
TEST(FleetOptions, SecondsTakeAPointUnderTheRussianLocale) {
  // Under a locale that writes a comma for the decimal point, 0.25 s must still read as 250 ms.
  // The comma forms are refused at both stages.
  ZENTREL_UNDER_RUSSIAN_LOCALE(russian);
  FleetParse p = Parse({"--server", "h:1", "--timeout", "90.5", "fleet", "jobs.csv", "--out", "o", "--online-wait", "1.5",
                        "--retry-delay", "0.25", "read"});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.options.onlineWaitSeconds, 1.5);
  EXPECT_EQ(p.options.policy.retryDelayMs, 250);
  EXPECT_NE(ParseArguments({"--timeout", "90,5", "read"}).error, "");
  EXPECT_NE(Parse({"--server", "h:1", "fleet", "jobs.csv", "--out", "o", "--online-wait", "1,5", "read"}).error, "");
}

TEST(FleetOptions, RefusesWhatAFleetCannotUse) {
  struct Case {
    std::vector<std::string> args;
    const char* errorPart;
  };
  const Case cases[] = {
      {{"fleet", "--out", "o"}, "jobs file"},
      {{"fleet", "j.csv", "read"}, "--out"},
      {{"fleet", "j.csv", "--out", "o"}, "an operation"},
      {{"fleet", "j.csv", "--out", "o", "send", "X"}, "a fleet runs"},
      {{"fleet", "j.csv", "--out", "o", "change-password", "--new", "1"}, "a fleet runs"},
      {{"--port", "/dev/ttyACM0", "fleet", "j.csv", "--out", "o", "read"}, "configuration server"},
      {{"--tracker-password", "x", "fleet", "j.csv", "--out", "o", "read"}, "jobs file"},
      {{"fleet", "j.csv", "--out", "o", "read", "--sensor", "E1"}, "jobs file"},
      {{"fleet", "j.csv", "--out", "o", "log", "--days", "1", "--output", "/tmp/x.txt"}, "plain file names"},
      {{"fleet", "j.csv", "--out", "o", "log", "--days", "1", "--output", "..\\x"}, "plain file names"},
      {{"fleet", "j.csv", "--out", "o", "log", "--days", "1", "--raw", "../x"}, "plain file names"},
      {{"fleet", "j.csv", "--out", "o", "log", "--days", "1", "--csv", "sub\\x.csv"}, "plain file names"},
      {{"fleet", "j.csv", "--out", "o", "log"}, "log needs"},
      {{"fleet", "j.csv", "--out", "o", "log", "--days", "1", "--report", "../r.csv"}, "fuel report"},
      {{"fleet", "j.csv", "--out", "o", "log", "--days", "1", "--report", "/tmp/r.csv"}, "fuel report"},
      {{"fleet", "j.csv", "--out", "o", "log", "--days", "1", "--table", "t.csv"}, "give --report"},
      {{"fleet", "j.csv", "--out", "o", "read", "--log-limit", "5"}, "before the word fleet"},
      {{"fleet", "j.csv", "--out", "o", "--parallel", "0", "read"}, "--parallel"},
      {{"fleet", "j.csv", "--out", "o", "--shard", "3/2", "read"}, "--shard"},
      {{"fleet", "j.csv", "--out", "o", "--bogus", "read"}, "unknown option"},
  };
  for (const Case& c : cases) {
    FleetParse p = Parse(c.args);
    // The last argument only labels the failing case.
    EXPECT_NE(p.error.find(c.errorPart), std::string::npos) << c.args.back() << ": " << p.error;
  }
}

// Each job runs in its own folder: a table named from where the run started must be found from there.
TEST(FleetOptions, TheRunsTableIsFoundFromEveryJobsFolder) {
  // A relative table path is made absolute, and the last word of the operation handed to the jobs
  // carries the absolute path. The word "sensor" is passed on unchanged.
  FleetParse p = Parse({"fleet", "j.csv", "--out", "o", "log", "--days", "1", "--report", "r.csv", "--table", "t.csv"});
  ASSERT_EQ(p.error, "");
  const std::string table = *p.options.operationOptions.fuel.table;
  EXPECT_TRUE(FsPath(table).is_absolute()) << table;
  EXPECT_EQ(p.options.operation.back(), table);
  FleetParse own = Parse({"fleet", "j.csv", "--out", "o", "log", "--days", "1", "--report", "r.csv", "--table", "sensor"});
  ASSERT_EQ(own.error, "");
  EXPECT_EQ(own.options.operation.back(), "sensor");
}

// The fleet's report takes fuel-report's parameters, passed on to every job's log as given.
TEST(FleetOptions, TheReportTakesFuelReportsParameters) {
  FleetParse p = Parse({"fleet", "j.csv", "--out", "o", "log", "--days", "1", "--report", "r.csv", "--rise", "10",
                        "--join", "30", "--settle", "4", "--window", "5", "--min-volume", "20"});
  ASSERT_EQ(p.error, "");
  const FuelOptions& fuel = p.options.operationOptions.fuel;
  EXPECT_EQ(fuel.riseMinutes, 10);
  EXPECT_EQ(fuel.joinMinutes, 30);
  EXPECT_EQ(fuel.settleMinutes, 4);
  // The last ten words of the operation are the five fuel parameters as given. --window and
  // --min-volume are checked only through that.
  const std::vector<std::string> tail(p.options.operation.end() - 10, p.options.operation.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"--rise", "10", "--join", "30", "--settle", "4", "--window", "5",
                                            "--min-volume", "20"}));
  // These parameters without --report are refused with an error naming --report.
  EXPECT_NE(Parse({"fleet", "j.csv", "--out", "o", "log", "--days", "1", "--rise", "10"}).error.find("--report"),
            std::string::npos);
}

TEST(FleetOptions, TheLogLimitIsGivenBeforeTheWordFleet) {
  // --log-limit is a first-stage option stored in megabytes. The fleet parser accepts it there,
  // and 0 is refused.
  ParseResult g = ParseArguments({"--log-limit", "5", "fleet", "j.csv", "--out", "o", "read"});
  ASSERT_EQ(g.error, "");
  EXPECT_EQ(g.options.logLimitMb, std::optional<uint32_t>(5));
  EXPECT_EQ(ParseFleetOptions(g.options).error, "");
  EXPECT_NE(ParseArguments({"--log-limit", "0", "read"}).error, "");
}

TEST(FleetOptions, APasswordLeftInTheEnvironmentIsNamed) {
  for (const char* variable : {"ZENTREL_TRACKER_PASSWORD", "ZENTREL_SENSOR_PASSWORD"}) {
    // The variable is cleared right after the parse, before any check, so a failing expectation
    // cannot leave it set. The error must begin with the variable's name.
    SetEnvironmentUtf8(variable, "1234");
    FleetParse p = Parse({"fleet", "j.csv", "--out", "o", "read"});
    SetEnvironmentUtf8(variable, nullptr);
    EXPECT_EQ(p.error.rfind(std::string(variable) + " is set in the environment", 0), 0u) << p.error;
  }
}

TEST(FleetOptions, MergeNeedsFolders) {
  // fleet-merge takes its folders as positional words and --out as an optional folder. With no
  // folders it is refused.
  ParseResult g = ParseArguments({"fleet-merge", "--out", "all", "a", "b"});
  ASSERT_EQ(g.error, "");
  MergeParse m = ParseMergeOptions(g.options);
  EXPECT_EQ(m.error, "");
  EXPECT_EQ(m.options.dirs, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(m.options.outDir, std::optional<std::string>("all"));
  g = ParseArguments({"fleet-merge"});
  EXPECT_NE(ParseMergeOptions(g.options).error, "");
}

}  // namespace
}  // namespace zentrel::cli
