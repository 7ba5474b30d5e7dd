// Results, summaries, resume and merge: what a later run or fleet-merge reads back is what was
// written, and they pick the right rows.
#include <gtest/gtest.h>

#include "fleet/fleet_csv.h"
#include "fleet/fleet_result.h"
#include "foundation/json_value.h"
#include "foundation/text_codec.h"
#include "foundation/text_codec.h"

namespace zentrel::fleet {
namespace {

// The key is "<tracker>-E<tracker>", which matches FleetJob::Key of Job(tracker); tracker "1"
// gives "1-E1", as the resume tests' maps use.
JobResult Result(int line, const std::string& tracker, JobStatus status, const std::string& reason = "") {
  JobResult r;
  r.line = line;
  r.trackerId = tracker;
  r.sensorId = "E" + tracker;
  r.key = tracker + "-E" + tracker;
  r.status = status;
  r.reason = reason;
  r.attempts = 1;
  r.operation = "read";
  return r;
}

FleetJob Job(const std::string& tracker) {
  FleetJob j;
  j.trackerId = tracker;
  j.sensorId = "E" + tracker;
  return j;
}

// Compares the fields a round trip must keep. Tests check extra and operation on their own where
// they need them.
void ExpectSame(const JobResult& a, const JobResult& b) {
  EXPECT_EQ(a.line, b.line);
  EXPECT_EQ(a.key, b.key);
  EXPECT_EQ(a.trackerId, b.trackerId);
  EXPECT_EQ(a.sensorId, b.sensorId);
  EXPECT_EQ(a.status, b.status);
  EXPECT_EQ(a.reason, b.reason);
  EXPECT_EQ(a.attempts, b.attempts);
  EXPECT_EQ(a.durationMs, b.durationMs);
  EXPECT_EQ(a.files, b.files);
  EXPECT_EQ(a.values, b.values);
}

// The fields hold text that needs escaping in JSON or CSV: quotes and a non-ASCII letter in the
// reason, a comma in the extra column, and slashes in a file path.
JobResult Full() {
  JobResult r = Result(7, "501", JobStatus::LinkFailed, "the tracker was not online within 60 s (\"x\", ü)");
  r.attempts = 3;
  r.durationMs = 123456;
  r.files = {"Logs/20261213/075627221.txt", "messages.txt", "output.json"};
  r.values = {{"type", "1"}, {"serial", "501"}, {"validity", "valid"}};
  r.extra = {{"vehicle", "Truck, 7"}};
  return r;
}

TEST(FleetResult, ResultJsonReadsBackAsWritten) {
  const JobResult r = Full();
  auto back = ResultFromJson(ResultJson(r));
  ASSERT_TRUE(back);
  ExpectSame(*back, r);
  EXPECT_EQ(back->operation, "read");
}

// Each status must turn into text and back unchanged, and unknown text gives nullopt.
TEST(FleetResult, EveryStatusHasItsTextBothWays) {
  for (JobStatus s : {JobStatus::Done, JobStatus::Refused, JobStatus::NotFound, JobStatus::LinkFailed,
                      JobStatus::TimedOut, JobStatus::Failed, JobStatus::NotRun, JobStatus::BadRow}) {
    EXPECT_EQ(StatusFromText(StatusText(s)), s);
  }
  EXPECT_EQ(StatusFromText("finished"), std::nullopt);
}

TEST(FleetResult, DamagedResultFilesAreNotTakenOver) {
  // Empty text, a cut-off object, an unknown status, an array and trailing text are all refused.
  // Whitespace around the object and colons, an empty array and a null member are accepted.
  const char* texts[] = {"", "{", "{\"status\":\"done\"", "{\"status\":\"great\"}", "[1,2]", "{\"status\":\"done\"} x"};
  for (const char* t : texts) EXPECT_FALSE(ResultFromJson(t)) << t;
  EXPECT_TRUE(ResultFromJson(" {\"status\" : \"done\", \"files\": [], \"blocks\": null} \n"));
}

TEST(FleetResult, SummaryCsvReadsBackWithItsExtraColumns) {
  std::vector<JobResult> rows = {Full(), Result(8, "502", JobStatus::Done)};
  // An empty extra cell must come back from the CSV as an empty string.
  rows[1].extra = {{"vehicle", ""}};
  std::vector<JobResult> back;
  std::vector<std::string> extra;
  std::string error;
  ASSERT_TRUE(ResultsFromSummaryCsv(SummaryCsv(rows, {"vehicle"}), back, extra, error)) << error;
  EXPECT_EQ(extra, (std::vector<std::string>{"vehicle"}));
  ASSERT_EQ(back.size(), 2u);
  ExpectSame(back[0], rows[0]);
  ExpectSame(back[1], rows[1]);
  EXPECT_EQ(back[0].extra, rows[0].extra);
  // A CSV without the summary's header is refused.
  EXPECT_FALSE(ResultsFromSummaryCsv("a,b\n1,2\n", back, extra, error));
}

TEST(FleetResult, SummaryJsonCountsEachStatus) {
  std::string json = SummaryJson({Result(2, "1", JobStatus::Done), Result(3, "2", JobStatus::Done),
                                  Result(4, "3", JobStatus::NotFound)},
                                 {});
  // counts lists statuses with zero too, in a fixed order that begins done, refused, not found.
  EXPECT_NE(json.find("\"counts\":{\"done\":2,\"refused\":0,\"not found\":1,"), std::string::npos) << json;
}

TEST(FleetResume, OnlyDoneJobsAreTakenOverUnlessForced) {
  const std::vector<FleetJob> jobs = {Job("1"), Job("2"), Job("3"), Job("4")};
  std::map<std::string, JobResult> previous = {
      {"1-E1", Result(2, "1", JobStatus::Done)},
      {"2-E2", Result(3, "2", JobStatus::LinkFailed)},
      {"3-E3", Result(4, "3", JobStatus::NotRun)},
  };
  struct Case {
    bool force;
    std::vector<size_t> run;
    std::vector<size_t> carried;
  };
  // Without force only job 0's done result is carried. The LinkFailed and NotRun jobs run again,
  // as does job 3, which has no result. With force every job runs and nothing is carried.
  const Case cases[] = {{false, {1, 2, 3}, {0}}, {true, {0, 1, 2, 3}, {}}};
  for (const Case& c : cases) {
    ResumePlan plan = PlanResume(jobs, previous, c.force, "read");
    EXPECT_EQ(plan.toRun, c.run);
    std::vector<size_t> carried;
    for (const auto& [i, r] : plan.carried) carried.push_back(i);
    EXPECT_EQ(carried, c.carried);
  }
}

TEST(FleetResume, ADoneJobOfAnotherOperationRunsAgainAndSaysWhy) {
  const std::vector<FleetJob> jobs = {Job("1"), Job("2"), Job("3"), Job("4")};
  std::map<std::string, JobResult> previous = {
      {"1-E1", Result(2, "1", JobStatus::Done)},
      {"2-E2", Result(3, "2", JobStatus::Done)},
      {"3-E3", Result(4, "3", JobStatus::Done)},
      {"4-E4", Result(5, "4", JobStatus::Done)},
  };
  previous["2-E2"].operation = "log --days 1";
  previous["3-E3"].operation = "";  // written before operations were recorded
  previous["4-E4"].operation = "log --days 2";
  // Jobs 0, 2 and 3 were done under another operation or an unrecorded one, so they run again,
  // each with its reason in doneOtherwise keyed by job index. Only job 1, done under the same
  // operation, is carried.
  ResumePlan plan = PlanResume(jobs, previous, false, "log --days 1");
  EXPECT_EQ(plan.toRun, (std::vector<size_t>{0, 2, 3}));
  ASSERT_EQ(plan.carried.size(), 1u);
  EXPECT_EQ(plan.carried.begin()->first, 1u);
  ASSERT_EQ(plan.doneOtherwise.size(), 3u);
  EXPECT_EQ(plan.doneOtherwise[0], "run again: the earlier done result was of \"read\"");
  EXPECT_EQ(plan.doneOtherwise[2], "run again: the earlier done result was of an unrecorded operation");
  EXPECT_EQ(plan.doneOtherwise[3], "run again: the earlier done result was of \"log --days 2\"");
}

TEST(FleetSummary, CsvCellsNeverOpenAsFormulasAndJsonKeepsTheText) {
  struct Case {
    const char* text;
    const char* cell;  // as summary.csv holds it (unquoted)
    const char* back;  // what fleet-merge reads back
  };
  // A cell starting with =, +, - or @ gets a leading apostrophe so a spreadsheet shows it as text.
  // A leading tab or carriage return is dropped first, an existing leading apostrophe is doubled,
  // and other control characters are removed. Reading back strips the added apostrophe, while the
  // JSON keeps the original text.
  const Case cases[] = {
      {"=HYPERLINK(\"x\")", "'=HYPERLINK(\"\"x\"\")", "=HYPERLINK(\"x\")"},
      {"+7 900", "'+7 900", "+7 900"},
      {"-1+2", "'-1+2", "-1+2"},
      {"@SUM(A1)", "'@SUM(A1)", "@SUM(A1)"},
      {"\t=1+1", "'=1+1", "=1+1"},
      {"\r=1", "'=1", "=1"},
      {"'quoted", "''quoted", "'quoted"},
      {"a\x01" "b\x7F", "ab", "ab"},
      {"Truck 7", "Truck 7", "Truck 7"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    JobResult r = Result(2, "1", JobStatus::Done);
    r.extra = {{"vehicle", c.text}};
    const std::string csv = SummaryCsv({r}, {"vehicle"});
    // The vehicle cell is last on the line, and no case holds a comma, so cutting at the last
    // comma isolates it.
    const std::string lastCell = csv.substr(csv.rfind(',') + 1);
    // A cell holding a quote is wrapped in quotes, and the expected text already has its inner
    // quotes doubled.
    const std::string quoted = std::string(c.cell).find('"') == std::string::npos ? c.cell : "\"" + std::string(c.cell) + "\"";
    EXPECT_EQ(lastCell, quoted + "\n") << c.text;
    std::vector<JobResult> back;
    std::vector<std::string> extra;
    std::string error;
    ASSERT_TRUE(ResultsFromSummaryCsv(csv, back, extra, error)) << error;
    EXPECT_EQ(back[0].extra, (Columns{{"vehicle", c.back}})) << c.text;
    auto json = ParseFlatJson(ResultJson(r));
    ASSERT_TRUE(json);
    EXPECT_EQ(json->at("vehicle"), c.text);
  }
}

TEST(FleetSummary, JsonIsValidUtf8WhateverTheCellsHold) {
  JobResult r = Result(2, "1", JobStatus::Done);
  // A Windows-1251 cell, a cut UTF-8 sequence, a surrogate and an overlong slash.
  r.extra = {{"vehicle", std::string("Грузовик"_w1251)}, {"note", "ok \xD0"}, {"s", "\xED\xA0\x80"},
             {"o", "\xC0\xAF"}, {"fine", "Грузовик ü €"}};
  // Bytes that are not valid UTF-8 must become U+FFFD while valid text stays as it is, so the
  // whole JSON is valid UTF-8.
  const std::string json = SummaryJson({r}, {"vehicle", "note", "s", "o", "fine"});
  EXPECT_TRUE(IsValidUtf8(json)) << json;
  EXPECT_NE(json.find("\"vehicle\":\"\uFFFD"), std::string::npos) << json;
  EXPECT_NE(json.find("\"note\":\"ok \uFFFD\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"fine\":\"Грузовик ü €\""), std::string::npos) << json;
}

TEST(FleetMerge, ShardsJoinInLineOrderAndDoneWinsOverEarlierFailures) {
  std::vector<JobResult> shard1 = {Result(2, "1", JobStatus::Done), Result(4, "3", JobStatus::LinkFailed)};
  std::vector<JobResult> shard2 = {Result(3, "2", JobStatus::Refused), Result(5, "4", JobStatus::BadRow, "line 5: x")};
  // The same shard again, run later: job 3 got through, job 1 was forced and failed this time.
  std::vector<JobResult> again = {Result(2, "1", JobStatus::LinkFailed), Result(4, "3", JobStatus::Done)};
  // The merged list has one result per key in line order. A Done result is not replaced by a later
  // failure, as with job 1, and a later Done replaces an earlier failure, as with job 3.
  std::vector<JobResult> merged = MergeResults({shard1, shard2, again});
  ASSERT_EQ(merged.size(), 4u);
  const JobStatus expected[] = {JobStatus::Done, JobStatus::Refused, JobStatus::Done, JobStatus::BadRow};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(merged[i].line, static_cast<int>(i + 2));
    EXPECT_EQ(merged[i].status, expected[i]) << i;
  }
  // The exit code is 1 here because Refused and BadRow rows remain, and 0 for the two Done rows
  // alone.
  EXPECT_EQ(FleetExitCode(merged), 1);
  EXPECT_EQ(FleetExitCode({merged[0], merged[2]}), 0);
}

}  // namespace
}  // namespace zentrel::fleet
