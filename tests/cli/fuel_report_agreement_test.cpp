// The log window's fuel report and `zentrel-cli fuel-report` on the same files and parameters give
// the same events and totals: whatever the window shows, a script can reproduce.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "apps/zentrel-cli/cli_fuel_report.h"
#include "apps/zentrel-cli/cli_options.h"
#include "apps/zentrel-cli/cli_session.h"
#include "foundation/file.h"
#include "sensor_data/log_export.h"
#include "tank/session_store.h"
#include "tank/table_formats.h"
#include "tests/foundation/temp_dir.h"
#include "tests/support/story_log.h"
#include "ui/behaviour/fuel_report_view.h"

namespace zentrel::cli {
namespace {

// A month with refuels, drains, drives and stretches without readings.
const std::string kStory =
    "rate=7,autofill=140:560,refuel@3/13:10=200,drain@5/02:30=40,drain@9/23:00=14,drive@12/18:10=30:36,"
    "drain@14/03:10=80,refuel@18/12:00=120,drain@22/01:00=25,gap@7/10:00=180,6500@11/15:00=40";

// The window's fields and the CLI's options for one set of parameters (minutes as both show them).
struct Parameters {
  const char* name;
  std::vector<std::pair<int, double>> window;  // CFuelReportView::Parameter, value
  std::vector<std::string> cli;
};

const Parameters kParameterSets[] = {
    {"defaults", {}, {}},
    {"all_changed",
     {{CFuelReportView::MinVolume, 20}, {CFuelReportView::Window, 5}, {CFuelReportView::MaxRise, 10},
      {CFuelReportView::Join, 30}, {CFuelReportView::Settle, 4}},
     {"--min-volume", "20", "--window", "5", "--rise", "10", "--join", "30", "--settle", "4"}},
    {"no_join_no_settle",
     {{CFuelReportView::Window, 15}, {CFuelReportView::MaxRise, 20}, {CFuelReportView::Join, 0},
      {CFuelReportView::Settle, 0}},
     {"--window", "15", "--rise", "20", "--join", "0", "--settle", "0"}},
};

class FuelReportAgreement : public ::testing::Test {
protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(testing::MakeStoryLog(kStory, 3, 720, story_, error)) << error;
    ASSERT_EQ(WriteLogEntries(story_.log, Path("log.txt")), 1);
    ASSERT_EQ(WriteRawLog(story_.text, Path("log_raw.txt")), 1);
    ASSERT_TRUE(tank::WriteTableFile(Path("table.csv"), story_.table, tank::TableFormat::Csv, error)) << error;
    tank::SessionParams params;
    params.sensorId = "E123456";
    std::vector<tank::CapturedPoint> points;
    for (const tank::TablePoint& p : story_.table) points.push_back({p.level, p.litres, 0, false});
    ASSERT_TRUE(tank::SaveSession(Path("session.json"), tank::TankSession(params, points)));
  }

  std::string Path(const std::string& name) const { return dir_.Path() + name; }

  // The window's report CSV after opening the log and the table file and setting the fields.
  std::string WindowCsv(const std::string& log, const std::string& table, const Parameters& set) {
    LogViewData data;
    std::string error;
    EXPECT_TRUE(LoadLogFile(Path(log), data, error)) << error;
    CLogViewModel model(data);
    CFuelReportView view(model, {});
    EXPECT_TRUE(view.UseTableFile(Path(table), error)) << error;
    for (const auto& [field, value] : set.window) EXPECT_EQ(view.SetValue(field, value), "") << set.name;
    events_ = view.EventCount();
    return view.ReportCsv();
  }

  // What `fuel-report LOG --table TABLE --report OUT <options>` writes.
  std::string CliCsv(const std::string& log, const std::string& table, const Parameters& set) {
    std::vector<std::string> args = {"fuel-report", Path(log), "--table", Path(table), "--report", Path("out.csv")};
    args.insert(args.end(), set.cli.begin(), set.cli.end());
    SecretSources none;
    none.environment = [](const char*) { return std::optional<std::string>(); };
    const ParseResult parsed = ParseArguments(args, none);
    EXPECT_EQ(parsed.error, "") << set.name;
    EXPECT_EQ(RunFuelReport(parsed.options), kExitDone) << set.name;
    return ReadFileBytes(Path("out.csv")).value_or("<no report>");
  }

  testing::TempDir dir_;
  testing::StoryLog story_;
  size_t events_ = 0;
};

TEST_F(FuelReportAgreement, SameEventsAndTotalsForEveryParameterAndInput) {
  for (const Parameters& set : kParameterSets) {
    for (const char* log : {"log.txt", "log_raw.txt"}) {
      for (const char* table : {"table.csv", "session.json"}) {
        SCOPED_TRACE(std::string(set.name) + " " + log + " " + table);
        const std::string window = WindowCsv(log, table, set);
        EXPECT_GT(events_, 3u);  // a comparison of empty reports would prove nothing
        EXPECT_EQ(CliCsv(log, table, set), window);
      }
    }
  }
}

// Changed parameters change the report: the options reach it rather than being parsed and dropped.
TEST_F(FuelReportAgreement, TheParametersReachTheReport) {
  const std::string defaults = CliCsv("log.txt", "table.csv", kParameterSets[0]);
  EXPECT_NE(CliCsv("log.txt", "table.csv", kParameterSets[1]), defaults);
  EXPECT_NE(CliCsv("log.txt", "table.csv", kParameterSets[2]), defaults);
}

// The CLI takes what the window's fields take: the same limits, so a value one refuses the other
// does too.
TEST_F(FuelReportAgreement, TheOptionsHaveTheWindowsLimits) {
  LogViewData data;
  std::string error;
  ASSERT_TRUE(LoadLogFile(Path("log.txt"), data, error)) << error;
  CLogViewModel model(data);
  CFuelReportView view(model, {});
  const std::pair<std::string, int> fields[] = {
      {"--rise", CFuelReportView::MaxRise}, {"--join", CFuelReportView::Join}, {"--settle", CFuelReportView::Settle}};
  ASSERT_EQ(FuelMinutesOptions().size(), std::size(fields));
  for (const auto& [fieldName, field] : fields) {
    const std::string& name = fieldName;  // a plain name: lambdas cannot capture a structured binding everywhere
    const auto option = std::find_if(FuelMinutesOptions().begin(), FuelMinutesOptions().end(),
                                     [&](const FuelMinutesOption& m) { return name == m.name; });
    ASSERT_NE(option, FuelMinutesOptions().end()) << name;
    EXPECT_EQ(option->min, view.Field(field).min) << name;
    EXPECT_EQ(option->max, view.Field(field).max) << name;
    EXPECT_EQ(view.Field(field).unit, "мин") << name;
  }
}

}  // namespace
}  // namespace zentrel::cli
