// The jobs file: what becomes a job, what is a bad row and why, and which rows a shard takes.
#include <gtest/gtest.h>

#include "fleet/fleet_csv.h"
#include "fleet/fleet_jobs.h"
#include "foundation/text_codec.h"

namespace zentrel::fleet {
namespace {

TEST(FleetJobs, GoodRowsBecomeJobsWithTheirLineAndExtraColumns) {
  // The header mixes case, has spaces around tracker_password and uses CRLF line ends. These must
  // still match the known names, and the unknown vehicle column becomes an extra column. A quoted
  // field keeps its comma, a doubled quote inside quotes becomes one quote, and an empty last
  // field reads as an empty sensor_password.
  JobsFile f = ParseJobsFile(
      "\xEF\xBB\xBFTracker_ID, tracker_password ,sensor_id,vehicle,sensor_password\r\n"
      "12345,pa ss,E100100,\"Truck 7, blue\",0\r\n"
      "\r\n"
      "12346,\"q\"\"x\",EU200200,Van,\n");
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(f.extraColumns, (std::vector<std::string>{"vehicle"}));
  ASSERT_EQ(f.jobs.size(), 2u);
  const FleetJob& a = f.jobs[0];
  EXPECT_EQ(a.error, "");
  EXPECT_EQ(a.line, 2);
  EXPECT_EQ(a.trackerId, "12345");
  EXPECT_EQ(a.trackerPassword, "pa ss");  // passwords are taken as they stand
  EXPECT_EQ(a.sensorId, "E100100");
  EXPECT_EQ(a.sensorPassword, "0");
  EXPECT_EQ(a.extra, (Columns{{"vehicle", "Truck 7, blue"}}));
  EXPECT_EQ(a.Key(), "12345-E100100");
  const FleetJob& b = f.jobs[1];
  EXPECT_EQ(b.error, "");
  EXPECT_EQ(b.line, 4);  // the blank line counts
  // index is the job's place among the jobs, and the blank line makes no job; line counts every
  // line of the file.
  EXPECT_EQ(b.index, 1u);
  EXPECT_EQ(b.trackerPassword, "q\"x");
  EXPECT_EQ(b.sensorPassword, "");
}

TEST(FleetJobs, BadRowsAreKeptWithTheirReason) {
  struct Case {
    std::string row;
    const char* reasonStart;
  };
  // Each bad row sits between two good rows. 0 and 4294967296 (one past the largest 32-bit
  // unsigned value) are refused as tracker ids, as are 201 password characters.
  const Case cases[] = {
      {"abc,pw,E100001", "tracker_id is not"},
      {"0,pw,E100001", "tracker_id is not"},
      {"4294967296,pw,E100001", "tracker_id is not"},
      {"1,,E100001", "tracker_password is empty"},
      {"1,\"a\nb\",E100001", "tracker_password holds a line end"},
      {"1," + std::string(201, 'p') + ",E100001", "tracker_password is longer than 200"},
      {"1,pw,X1", "sensor_id is not"},
      {"1,pw,E12345", "sensor_id is not"},
      {"1,pw", "has 2 fields"},
      {"1,pw,E100001,extra", "has 4 fields"},
  };
  for (const Case& c : cases) {
    JobsFile f = ParseJobsFile(std::string("tracker_id,tracker_password,sensor_id\n2,pw,E100002\n") + c.row + "\n3,pw,E100003\n");
    ASSERT_EQ(f.error, "") << c.row;
    ASSERT_EQ(f.jobs.size(), 3u) << c.row;
    EXPECT_EQ(f.jobs[0].error, "");
    // rfind(prefix, 0) == 0 is a starts-with check.
    EXPECT_EQ(f.jobs[1].error.rfind(c.reasonStart, 0), 0u) << c.row << " -> " << f.jobs[1].error;
    EXPECT_EQ(f.jobs[1].line, 3);
    EXPECT_EQ(f.jobs[2].error, "") << "the rows after a bad one still run";
  }
}

// Both rows must pass. The first is exactly at the 200 limit. The second passes because the limit
// is measured on what the server receives, not on these UTF-8 bytes.
TEST(FleetJobs, ATrackerPasswordIsCountedInTheCharactersTheServerGets) {
  std::string cyrillic;
  for (int i = 0; i < 150; ++i) cyrillic += "ж";  // 300 bytes here, 150 on the line
  JobsFile f = ParseJobsFile("tracker_id,tracker_password,sensor_id\n1," + std::string(200, 'p') + ",E100001\n2," +
                             cyrillic + ",E100001\n");
  EXPECT_EQ(f.jobs[0].error, "");
  EXPECT_EQ(f.jobs[1].error, "");
}

TEST(FleetJobs, TrackerIdsAreComparedAsNumbers) {
  JobsFile f = ParseJobsFile("tracker_id,tracker_password,sensor_id\n0100001,p,E100001\n100001,p,E100001\n");
  EXPECT_EQ(f.jobs[0].error, "");
  EXPECT_EQ(f.jobs[0].trackerId, "100001");
  EXPECT_EQ(f.jobs[0].Key(), "100001-E100001");
  EXPECT_EQ(f.jobs[1].error, "the same tracker and sensor as line 2");
}

TEST(FleetJobs, PasswordLikeColumnsAreRefusedByName) {
  // Any of these names refuses the whole file with no jobs, whatever the case or language, and
  // also when the name arrives in Windows-1251 bytes.
  const std::string refused[] = {"sensor_pwd", "Tracker_Pass", "PASSWORD", "my secret", "Пароль датчика", "ПАРОЛЬ",
                                 std::string("Пароль"_w1251) /* as a spreadsheet saved it */};
  for (const std::string& column : refused) {
    JobsFile f = ParseJobsFile("tracker_id,tracker_password,sensor_id," + column + "\n1,p,E100001,x\n");
    EXPECT_EQ(f.jobs.size(), 0u) << column;
    EXPECT_EQ(f.error.rfind("the column \"", 0), 0u) << column << ": " << f.error;
    EXPECT_NE(f.error.find("looks like a password"), std::string::npos) << f.error;
  }
  // The error quotes the offending column's name.
  EXPECT_NE(ParseJobsFile("tracker_id,tracker_password,sensor_id,sensor_pwd\n").error.find("\"sensor_pwd\""),
            std::string::npos);
  EXPECT_NE(ParseJobsFile("tracker_id,tracker_password,sensor_id," + std::string("Пароль"_w1251) + "\n")
                .error.find("\"Пароль\""),
            std::string::npos)
      << "named in UTF-8";
  // The known password columns pass whatever their case, so the error here comes from passage
  // alone, and the next parse, with vehicle, succeeds.
  JobsFile allowed = ParseJobsFile("tracker_id,Tracker_Password,sensor_id,SENSOR_PASSWORD,passage\n1,p,E100001,1,x\n");
  EXPECT_NE(allowed.error, "") << "passage holds \"pass\": better refused than leaked";
  allowed = ParseJobsFile("tracker_id,Tracker_Password,sensor_id,SENSOR_PASSWORD,vehicle\n1,p,E100001,1,x\n");
  EXPECT_EQ(allowed.error, "");
  EXPECT_EQ(allowed.jobs[0].sensorPassword, "1");
}

TEST(FleetJobs, MisspelledPasswordsAndPinsAreRefusedWithTheReasonAndOrdinaryCodesPass) {
  // Names with why set to nullptr must pass even though some hold letters of refused words;
  // spindle and pinned_note, for example, both contain pin.
  const struct {
    std::string column;
    const char* why;  // in the error, or nullptr: the column is an ordinary one
  } cases[] = {
      {"sensor_pasword", "\"pasword\" reads as \"password\""},
      {"Sensor Pasvord", "\"pasvord\" reads as \"password\""},
      {"patrol_zone", nullptr},
      {"sensor_pw", "\"pw\" is a short name for a password or PIN"},
      {"pin", "\"pin\" is a short name"},
      {"PIN-код", "\"pin\" is a short name"},
      {"пин", "\"пин\" is a short name"},
      {"Пин-код", "\"пин\" is a short name"},
      {"пороль датчика", "\"пороль\" reads as \"пароль\""},
      {"sekret", "reads as \"secret\""},
      {"parol_datchika", "reads as \"parol\""},
      {"Код ТС", nullptr},
      {"код", nullptr},
      {"vehicle_code", nullptr},
      {"spindle", nullptr},
      {"keyword", nullptr},
      {"король", nullptr},
      {"pinned_note", nullptr},
  };
  for (const auto& c : cases) {
    JobsFile f = ParseJobsFile("tracker_id,tracker_password,sensor_id," + c.column + "\n1,p,E100001,x\n");
    if (!c.why) {
      EXPECT_EQ(f.error, "") << c.column;
      continue;
    }
    EXPECT_EQ(f.jobs.size(), 0u) << c.column;
    EXPECT_NE(f.error.find("looks like a password"), std::string::npos) << c.column << ": " << f.error;
    EXPECT_NE(f.error.find(c.why), std::string::npos) << c.column << ": " << f.error;
  }
}

TEST(FleetJobs, ASemicolonSeparatedFileIsReadWhenItsHeaderShowsIt) {
  // The separator is taken from the header. With semicolons in the header a comma inside a field
  // is text, and with commas in the header a semicolon is text.
  JobsFile f = ParseJobsFile("tracker_id;tracker_password;sensor_id;vehicle\r\n1;p,q;E100001;\"Truck; 7\"\r\n");
  ASSERT_EQ(f.error, "");
  ASSERT_EQ(f.jobs.size(), 1u);
  EXPECT_EQ(f.jobs[0].error, "");
  EXPECT_EQ(f.jobs[0].trackerPassword, "p,q");
  EXPECT_EQ(f.jobs[0].extra, (Columns{{"vehicle", "Truck; 7"}}));
  f = ParseJobsFile("tracker_id,tracker_password,sensor_id,vehicle\n1,p;q,E100001,a;b\n");
  ASSERT_EQ(f.error, "");
  EXPECT_EQ(f.jobs[0].trackerPassword, "p;q") << "a comma header keeps semicolons as text";
}

TEST(FleetJobs, SensorPasswordMustBeANumberWhenGiven) {
  // An empty sensor_password is allowed; a non-empty one with a non-digit makes a bad row.
  JobsFile f = ParseJobsFile("tracker_id,tracker_password,sensor_id,sensor_password\n1,p,E100001,12a\n2,p,E100002,\n");
  EXPECT_EQ(f.jobs[0].error, "sensor_password is not a number");
  EXPECT_EQ(f.jobs[1].error, "");
}

TEST(FleetJobs, TheSameTrackerAndSensorTwiceIsABadRow) {
  JobsFile f = ParseJobsFile("tracker_id,tracker_password,sensor_id\n1,p,E100001\n1,p,E100002\n1,q,E100001\n");
  EXPECT_EQ(f.jobs[1].error, "");
  EXPECT_EQ(f.jobs[2].error, "the same tracker and sensor as line 2");
}

TEST(FleetJobs, UnusableFilesAreRefusedAsAWhole) {
  // Each of these refuses the whole file: empty text, only blank lines, a header without
  // tracker_password, and a header naming sensor_id twice in different case.
  const char* files[] = {"", "\n\n", "tracker_id,sensor_id\n1,E100001\n", "tracker_id,tracker_password,sensor_id,Sensor_ID\n"};
  for (const char* text : files) EXPECT_NE(ParseJobsFile(text).error, "") << text;
}

TEST(FleetJobs, KeysOfOddIdsStayPlainFolderNames) {
  FleetJob j;
  j.trackerId = "../1";
  j.sensorId = "E/2";
  // Each '.', '.' and '/' becomes its own underscore, so "../1" gives "___1" and the key stays a
  // single plain folder name.
  EXPECT_EQ(j.Key(), "___1-E_2");
}

TEST(FleetShard, TakesEveryNthRowFromK) {
  struct Case {
    const char* text;
    bool ok;
    std::vector<size_t> taken;  // of rows 0..6
  };
  // "k/n" takes each zero-based row i with i % n == k - 1, so "3/3" over rows 0..6 takes 2 and 5.
  // k must lie in 1..n, n must not be zero, and text without a slash or with non-numbers fails.
  const Case cases[] = {
      {"1/1", true, {0, 1, 2, 3, 4, 5, 6}},
      {"1/3", true, {0, 3, 6}},
      {"3/3", true, {2, 5}},
      {"0/3", false, {}},
      {"4/3", false, {}},
      {"1/0", false, {}},
      {"2", false, {}},
      {"a/b", false, {}},
  };
  for (const Case& c : cases) {
    Shard s;
    ASSERT_EQ(ParseShard(c.text, s), c.ok) << c.text;
    if (!c.ok) continue;
    std::vector<size_t> taken;
    for (size_t i = 0; i < 7; ++i) {
      if (s.Takes(i)) taken.push_back(i);
    }
    EXPECT_EQ(taken, c.taken) << c.text;
  }
}

TEST(FleetCsv, LinesComeBackAsTheyWereWritten) {
  const std::vector<std::string> fields = {"plain", "with, comma", "with \"quote\"", "two\nlines", ""};
  std::vector<CsvRecord> back = ReadCsvRecords(CsvLine(fields) + CsvLine({"x"}));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].fields, fields);
  EXPECT_EQ(back[1].line, 3);
}

}  // namespace
}  // namespace zentrel::fleet
