// zentrel-cli fuel-report on a saved measurements file: no tracker, no simulator.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sensor_data/log_export.h"
#include "tests/e2e/process.h"

namespace zentrel::e2e {
namespace {

constexpr uint32_t kUtc = 473385600;  // 2025-01-01 00:00:00 UTC

class FuelReportE2e : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/zentrel-fuel-XXXXXX";
    dir_ = mkdtemp(pattern);
    // Every 2 minutes, oldest first: 100 L, a refuel to 200 L, a drain to 150 L, a stretch of
    // special values, then 150 L falling by 0.3 L (3 units) an entry.
    std::vector<uint32_t> values(20, 1000);
    values.insert(values.end(), {1500});
    values.insert(values.end(), 30, 2000);
    values.insert(values.end(), {1800, 1600});
    values.insert(values.end(), 30, 1500);
    values.insert(values.end(), 5, 6500);
    for (uint32_t i = 0; i < 20; ++i) values.push_back(1500 - 3 * i);
    SensorLog log;
    log.utcTime = kUtc;
    log.sensorTime = 1000000;
    for (size_t i = values.size(); i-- > 0;)
      log.entries.push_back({static_cast<uint32_t>(log.sensorTime - (values.size() - 1 - i) * 120), values[i]});
    ASSERT_EQ(WriteLogEntries(log, Path("log.txt")), 1);
    std::ofstream(Path("table.csv")) << "level,litres\n0,0\n4000,400\n";
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  RunResult Cli(std::vector<std::string> args) {
    args.insert(args.begin(), ZENTREL_CLI_PATH);
    return RunProcess(args);
  }

  std::string dir_;
};

TEST_F(FuelReportE2e, JsonHasTheEventsAndTotalsInLitres) {
  const RunResult r = Cli({"fuel-report", Path("log.txt"), "--table", Path("table.csv"), "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\"unit\":\"l\",\"events\":["
            "{\"kind\":\"refuel\",\"start\":\"2024-12-31T21:04:00Z\",\"end\":\"2024-12-31T21:08:00Z\","
            "\"before\":100,\"after\":200,\"change\":100,\"uncertain\":false},"
            "{\"kind\":\"drain\",\"start\":\"2024-12-31T22:06:00Z\",\"end\":\"2024-12-31T22:12:00Z\","
            "\"before\":200,\"after\":150,\"change\":-50,\"uncertain\":false}],"
            // 19 falls of 0.3 L after the special values; the three readings at each end of that
            // short run take the median of its first or last seven, so 13 of them are seen.
            "\"consumed\":3.9,"
            // What the report took and why, and the special values' stretch as a listed gap.
            "\"used\":[\"шаг журнала 2 мин: медиана шагов\",\"фильтр 7 зап.: 14 мин при шаге журнала 2 мин\","
            "\"мин. объём 10 л: не меньше 10 л\",\"медленные сливы не ищутся: в журнале меньше суток показаний\"],"
            "\"breaks\":[{\"start\":\"2024-12-31T23:10:00Z\",\"seconds\":720,\"dropout\":false}],"
            "\"first\":\"2024-12-31T20:26:00Z\",\"last\":\"2025-01-01T00:00:00Z\"}\n");
}

TEST_F(FuelReportE2e, WithoutATableTheReportSaysUnits) {
  // The minimum is then 100 units: the 3-unit steps of driving are no drain.
  const RunResult r = Cli({"fuel-report", Path("log.txt")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("no calibration table: volumes in sensor units"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("refuel 2024-12-31T21:04:00Z .. 2024-12-31T21:08:00Z  1000 -> 2000 units  (+1000)"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\ndrain  2024-12-31T22:06:00Z"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("drain", r.out.find("drain  2024-12-31T22:06:00Z") + 5), std::string::npos) << r.out;
}

TEST_F(FuelReportE2e, BadInputIsRefused) {
  EXPECT_EQ(Cli({"fuel-report", Path("log.txt"), "--window", "8"}).exitCode, 64);
  EXPECT_EQ(Cli({"fuel-report"}).exitCode, 64);
  std::ofstream(Path("bad.txt")) << "not a measurement\n";
  const RunResult bad = Cli({"fuel-report", Path("bad.txt")});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find("line 1"), std::string::npos) << bad.err;
}

// A FIFO nobody writes into would block a reader forever; a report written over its log would
// destroy it. Both are refused at once, and the log is left as it was.
TEST_F(FuelReportE2e, AFifoAndAReportOverTheLogAreRefused) {
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  const RunResult fifo = Cli({"fuel-report", Path("pipe")});
  EXPECT_EQ(fifo.exitCode, 1);
  EXPECT_NE(fifo.err.find("FIFO"), std::string::npos) << fifo.err;
  const RunResult table = Cli({"fuel-report", Path("log.txt"), "--table", Path("pipe")});
  EXPECT_EQ(table.exitCode, 1);

  std::ifstream before(Path("log.txt"), std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(before)), {});
  const RunResult over = Cli({"fuel-report", Path("log.txt"), "--report", dir_ + "/./log.txt"});
  EXPECT_EQ(over.exitCode, 64);
  EXPECT_NE(over.err.find("would overwrite the log"), std::string::npos) << over.err;
  std::ifstream after(Path("log.txt"), std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), {}), log);
}

// The window's parameters and a stored calibration session as the table, as the window takes them.
TEST_F(FuelReportE2e, TakesTheWindowsParametersAndASessionTable) {
  std::ofstream(Path("session.json"))
      << "{\"format\": \"zentrel-tank-session\", \"version\": 1, \"sensor\": \"E1\", \"portion\": 100, "
         "\"start\": 0, \"range_top\": 4095, \"poll_seconds\": 2, "
         "\"settle\": {\"rise\": 15, \"seconds\": 8, \"band\": 3}, "
         "\"points\": [{\"level\": 0, \"litres\": 0}, {\"level\": 4000, \"litres\": 400}]}";
  const RunResult csv = Cli({"fuel-report", Path("log.txt"), "--table", Path("table.csv"), "--rise", "10", "--join",
                             "30", "--settle", "4", "--json"});
  const RunResult session = Cli({"fuel-report", Path("log.txt"), "--table", Path("session.json"), "--rise", "10",
                                 "--join", "30", "--settle", "4", "--json"});
  EXPECT_EQ(csv.exitCode, 0) << csv.err;
  EXPECT_EQ(session.exitCode, 0) << session.err;
  EXPECT_NE(csv.out.find("\"unit\":\"l\""), std::string::npos) << csv.out;
  EXPECT_EQ(session.out, csv.out);
}

// A table none of the log's levels lies in is an error that says so, not an empty report.
TEST_F(FuelReportE2e, ATableCoveringNoReadingIsRefused) {
  std::ofstream(Path("high.csv")) << "level,litres\n3000,0\n4000,100\n";
  const RunResult r = Cli({"fuel-report", Path("log.txt"), "--table", Path("high.csv")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("таблица не покрывает ни одного показания журнала: уровни журнала 1000–2000, таблица 3000–4000"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace zentrel::e2e
