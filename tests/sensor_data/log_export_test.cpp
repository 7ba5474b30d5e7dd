#include "sensor_data/log_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/text_codec.h"

namespace zentrel {
namespace {

namespace fs = std::filesystem;

SensorLog SampleLog() {
  SensorLog log;
  log.utcTime = 190000000;  // 2016-01-09 01:46:40
  log.sensorTime = 5000;
  log.parseTime = 190000500;
  log.entries = {{5000, 812}, {4880, 7}, {5100, 1}};
  return log;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ExportFiles : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/zentrel_export_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(dir, fs::perms::owner_all, ignored);
    fs::remove_all(dir, ignored);
  }
  fs::path dir;
};

TEST(LogExport, EntryLines) {
  SensorLog log = SampleLog();
  std::string line;
  EXPECT_EQ(FormatLogEntry(log, 1, line), 29u);
  EXPECT_EQ(line, "2016-01-09 01:44:40; 4880; 7\r");
  FormatLogEntry(log, 0, line);  // at the sensor clock: the reference time itself
  EXPECT_EQ(line, "2016-01-09 01:46:40; 5000; 812\r");
  FormatLogEntry(log, 2, line);  // later than the sensor clock: also the reference time
  EXPECT_EQ(line, "2016-01-09 01:46:40; 5100; 1\r");
  EXPECT_EQ(FormatLogEntry(log, 3, line), 0u);
  EXPECT_TRUE(line.empty());
}

TEST(LogExport, RealTimeWrapsIn32Bits) {
  SensorLog log;
  log.utcTime = 10;
  log.sensorTime = 100;
  log.entries = {{0, 1}};
  // 10 - 100 wraps to 2^32 - 90 seconds after the time base.
  EXPECT_EQ(EntryRealTime(log, log.entries[0]), 4294967206u);
  std::string line;
  FormatLogEntry(log, 0, line);
  EXPECT_EQ(line, "2146-02-07 06:26:46; 0; 1\r");
}

TEST(LogExport, ProposedNames) {
  SensorLog log = SampleLog();
  EXPECT_EQ(ProposedLogFileName(log, 12345, "E123456", false), "20160109014640_12345_E123456.txt");
  EXPECT_EQ(ProposedLogFileName(log, 12345, "E123456", true), "20160109014640_12345_E123456_raw.txt");
  log.utcTime = 0;  // no reference time: stamped with the evaluation time
  EXPECT_EQ(ProposedLogFileName(log, 7, "E1", false), "20160109015500_7_E1.txt");
  EXPECT_EQ(ProposedLogFileName(log, 7, "a/b", false), "20160109015500_7_a_b.txt");
  EXPECT_EQ(ProposedLogFileName(log, 7, "Датчик"_w1251, false), "20160109015500_7_Датчик.txt");
  std::string longName = ProposedLogFileName(log, 4000000000u, std::string(400, 'E'), true);
  EXPECT_EQ(longName.size(), kMaxProposedFileName);
  EXPECT_TRUE(longName.ends_with("EEE_raw.txt"));
}

TEST_F(ExportFiles, EntriesFileBytes) {
  fs::path path = dir / "log.txt";
  ASSERT_EQ(WriteLogEntries(SampleLog(), path), 1);
  EXPECT_EQ(ReadAll(path),
            "2016-01-09 01:46:40; 5000; 812\r"
            "2016-01-09 01:44:40; 4880; 7\r"
            "2016-01-09 01:46:40; 5100; 1\r");
}

TEST_F(ExportFiles, EmptyLogGivesEmptyFile) {
  fs::path path = dir / "empty.txt";
  ASSERT_EQ(WriteLogEntries(SensorLog{}, path), 1);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(fs::file_size(path), 0u);
}

TEST_F(ExportFiles, RawFileIsTheLogUnchanged) {
  std::string raw = "UTC:1000\r\nAGA,TS:1:5000\rL:0:0:5000,7,8\n";
  raw += '\0';
  raw += static_cast<char>(0xFF);
  raw += " tail without end";
  fs::path path = dir / "raw";  // no extension: used as given
  ASSERT_EQ(WriteRawLog(raw, path), 1);
  EXPECT_EQ(ReadAll(path), raw);
  EXPECT_FALSE(fs::exists(dir / "raw.txt"));
}

TEST_F(ExportFiles, OverwritingALongerFileLeavesNoTail) {
  fs::path path = dir / "log.txt";
  { std::ofstream(path, std::ios::binary) << std::string(10000, 'x'); }
  ASSERT_EQ(WriteRawLog("short", path), 1);
  EXPECT_EQ(ReadAll(path), "short");
  ASSERT_EQ(WriteLogEntries(SampleLog(), path), 1);
  EXPECT_EQ(ReadAll(path).size(), 31u + 29u + 29u);
}

TEST_F(ExportFiles, UnwritablePlacesReportFailure) {
  EXPECT_EQ(WriteRawLog("x", dir / "missing" / "log.txt"), -1);
  fs::create_directory(dir / "folder");
  EXPECT_EQ(WriteRawLog("x", dir / "folder"), -1);
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
  EXPECT_EQ(WriteLogEntries(SampleLog(), ""), -1);
  // Nothing half-written is left behind.
  size_t files = 0;
  for (auto& item : fs::directory_iterator(dir)) files += item.is_regular_file();
  EXPECT_EQ(files, 0u);
}

TEST_F(ExportFiles, FailedWriteKeepsTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  fs::path path = dir / "log.txt";
  { std::ofstream(path, std::ios::binary) << "old contents"; }
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(WriteLogEntries(SampleLog(), path), -1);
  fs::permissions(dir, fs::perms::owner_all);
  EXPECT_EQ(ReadAll(path), "old contents");
}

}  // namespace
}  // namespace zentrel
