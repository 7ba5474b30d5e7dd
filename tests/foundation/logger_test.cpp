#include "foundation/logger.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/data_folder.h"
#include "foundation/fixed_text.h"
#include "foundation/text_codec.h"
#include "temp_dir.h"

namespace zentrel {
namespace {

namespace fs = std::filesystem;

constexpr size_t kStampLength = 13;  // "hh:mm:ss.mmm;"

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file as UTF-16 units read little-endian, or a failure when the byte count is odd or a
// byte-order mark leads.
::testing::AssertionResult DecodeLe(const std::string& bytes, std::u16string& units) {
  if (bytes.size() % 2 != 0) return ::testing::AssertionFailure() << "odd byte count " << bytes.size();
  units.clear();
  for (size_t i = 0; i < bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  if (!units.empty() && units[0] == 0xFEFF) return ::testing::AssertionFailure() << "byte-order mark";
  return ::testing::AssertionSuccess();
}

bool IsStamp(std::u16string_view s) {
  if (s.size() < kStampLength) return false;
  const char* shape = "00:00:00.000;";
  for (size_t i = 0; i < kStampLength; ++i) {
    if (shape[i] == '0' ? !(s[i] >= u'0' && s[i] <= u'9') : s[i] != static_cast<char16_t>(shape[i])) return false;
  }
  int hour = (s[0] - u'0') * 10 + (s[1] - u'0');
  int minute = (s[3] - u'0') * 10 + (s[4] - u'0');
  int second = (s[6] - u'0') * 10 + (s[7] - u'0');
  return hour < 24 && minute < 60 && second < 61;
}

// The file must be exactly these lines, each behind a time stamp.
void ExpectLines(const std::string& path, const std::vector<std::u16string>& bodies) {
  std::u16string units;
  ASSERT_TRUE(DecodeLe(ReadAll(path), units));
  size_t at = 0;
  for (size_t i = 0; i < bodies.size(); ++i) {
    std::u16string_view rest(units.data() + at, units.size() - at);
    ASSERT_TRUE(IsStamp(rest)) << "line " << i << ": " << Utf16ToUtf8(rest.substr(0, 40));
    rest.remove_prefix(kStampLength);
    ASSERT_GE(rest.size(), bodies[i].size()) << "line " << i;
    EXPECT_EQ(Utf16ToUtf8(rest.substr(0, bodies[i].size())), Utf16ToUtf8(bodies[i])) << "line " << i;
    ASSERT_TRUE(rest.substr(0, bodies[i].size()) == bodies[i]) << "line " << i;
    at += kStampLength + bodies[i].size();
  }
  EXPECT_EQ(at, units.size()) << "trailing text: " << Utf16ToUtf8(std::u16string_view(units).substr(at));
}

class LoggerTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Ok());
    SetDataDirOverride(dir_.Path());
  }
  void TearDown() override { SetDataDirOverride(""); }
  std::string LogPath(const char* date, const char* time) const {
    return dir_.Path() + "Logs/" + date + "/" + time + ".txt";
  }
  testing::TempDir dir_;
};

TEST_F(LoggerTest, CreatesFoldersAndStartsTheFile) {
  TRef<CLogger> log = CLogger::CreateCommLog("20240315", "142501250");
  ASSERT_TRUE(log);
  ASSERT_TRUE(log->IsOpen());
  const std::string path = LogPath("20240315", "142501250");
  EXPECT_EQ(log->Path(), path);
  ExpectLines(path, {u"Start\r\n"});
  for (const std::string& folder : {dir_.Path() + "Logs", dir_.Path() + "Logs/20240315"}) {
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
  }
}

TEST_F(LoggerTest, TrafficLineEndings) {
  struct Case {
    bool received;
    std::string text;
    std::u16string line;
  };
  const Case cases[] = {
      {true, "$OK\r\n", u"Rx;$OK\r\n"},  // its own ending is kept, nothing added
      {false, "$SW?\r", u"Tx;$SW?\r\n"},  // a bare "\r" gets only "\n"
      {true, "$SW:1.2", u"Rx;$SW:1.2\r\n"},
      {true, "lf\n", u"Rx;lf\n"},
      {false, "", u"Tx;\r\n"},
      {true, "mid\r\nend", u"Rx;mid\r\nend\r\n"},
      // Bytes are widened to the unit of the same value, not decoded.
      {true, "\xC0\xFF\x01", u"Rx;\u00C0\u00FF\u0001\r\n"},
  };
  TRef<CLogger> log = CLogger::CreateCommLog("20240101", "000000000");
  ASSERT_TRUE(log && log->IsOpen());
  std::vector<std::u16string> expected{u"Start\r\n"};
  for (const Case& c : cases) {
    log->WriteTraffic(c.received, c.text);
    expected.push_back(c.line);
  }
  ExpectLines(log->Path(), expected);
}

TEST_F(LoggerTest, TextLinesAreUtf16) {
  TRef<CLogger> log = CLogger::CreateCommLog("20240101", "000000001");
  ASSERT_TRUE(log && log->IsOpen());
  log->WriteText("St:%d", 7);
  log->WriteText("%s", "Подключение");
  log->WriteText("FRIENDLYNAME=%s", "ttyACM0");
  ExpectLines(log->Path(), {u"Start\r\n", u"St:7\r\n", u"Подключение\r\n", u"FRIENDLYNAME=ttyACM0\r\n"});
}

TEST_F(LoggerTest, FullLineIsWrittenWithoutLineEnd) {
  // Stamp (13) + "Rx;" (3) + text + "\r\n" must fit in 2047 units.
  struct Case {
    size_t length;
    const char* ending;
    bool lineEnd;
    size_t kept;
  };
  const Case cases[] = {
      {2029, "", true, 2029},      // exactly fits with its line end
      {2030, "", false, 2030},     // one more: the line end no longer fits
      {3000, "", false, 2031},     // cut to a full buffer
      {3000, "\r", false, 2031},   // a cut "\r" line gets no "\n" either
  };
  TRef<CLogger> log = CLogger::CreateCommLog("20240101", "000000002");
  ASSERT_TRUE(log && log->IsOpen());
  std::vector<std::u16string> expected{u"Start\r\n"};
  for (const Case& c : cases) {
    log->WriteTraffic(true, std::string(c.length, 'x') + c.ending);
    expected.push_back(u"Rx;" + std::u16string(c.kept, u'x') + (c.lineEnd ? u"\r\n" : u""));
  }
  log->WriteText("%s", std::string(5000, 'y').c_str());
  expected.push_back(std::u16string(kLogLineCapacity - 1 - kStampLength, u'y'));
  ExpectLines(log->Path(), expected);
}

TEST_F(LoggerTest, SameNameStartsAnew) {
  {
    TRef<CLogger> first = CLogger::CreateCommLog("20240101", "120000000");
    ASSERT_TRUE(first && first->IsOpen());
    for (int i = 0; i < 20; ++i) first->WriteText("line %d of the first log", i);
  }
  TRef<CLogger> second = CLogger::CreateCommLog("20240101", "120000000");
  ASSERT_TRUE(second && second->IsOpen());
  second->WriteTraffic(false, "A");
  ExpectLines(second->Path(), {u"Start\r\n", u"Tx;A\r\n"});
}

TEST_F(LoggerTest, UnsafeNamesAreRefused) {
  for (const char* bad : {"", "..", "../x", "2024/01", "a", "2024 01"}) {
    EXPECT_FALSE(CLogger::CreateCommLog(bad, "000000000")) << bad;
    EXPECT_FALSE(CLogger::CreateCommLog("20240101", bad)) << bad;
  }
  EXPECT_FALSE(fs::exists(dir_.Path() + "x"));
}

TEST_F(LoggerTest, FolderThatCannotBeMadeGivesNoLog) {
  std::ofstream(dir_.Path() + "Logs") << "a file where the folder should be";
  EXPECT_FALSE(CLogger::CreateCommLog("20240101", "000000000"));
}

TEST_F(LoggerTest, FileThatCannotBeOpenedWritesNothing) {
  fs::create_directories(LogPath("20240101", "000000000"));  // a folder by the file's name
  TRef<CLogger> log = CLogger::CreateCommLog("20240101", "000000000");
  ASSERT_TRUE(log);
  EXPECT_FALSE(log->IsOpen());
  log->WriteText("ignored");
  log->WriteTraffic(true, "ignored");
  EXPECT_TRUE(fs::is_directory(log->Path()));
}

TEST_F(LoggerTest, NowUsesDateAndTimeNames) {
  TRef<CLogger> log = CLogger::CreateCommLogNow();
  ASSERT_TRUE(log && log->IsOpen());
  fs::path path(log->Path());
  const std::string date = path.parent_path().filename().string();
  const std::string time = path.stem().string();
  EXPECT_EQ(path.parent_path().parent_path().string(), dir_.Path() + "Logs");
  EXPECT_EQ(date.size(), 8u);
  EXPECT_EQ(time.size(), 9u);
  EXPECT_EQ(path.extension(), ".txt");
  for (char c : date + time) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c))) << date << time;
}

TEST(FixedTextTest, BoundsOfAppending) {
  TFixedText<8> text;  // 7 units and the zero
  EXPECT_FALSE(text.AppendLineEnd());  // never after an empty text
  text.Append("%s", "abcd");
  EXPECT_TRUE(text.AppendLineEnd());  // "\r\n" and the zero take the last 3 of 4 free places
  EXPECT_EQ(text.View(), u"abcd\r\n");
  EXPECT_TRUE(text.AppendChar(u'!'));
  EXPECT_TRUE(text.Full());
  EXPECT_FALSE(text.AppendChar(u'?'));
  text.Append("more");
  EXPECT_EQ(text.Count(), 7u);
  EXPECT_EQ(text.Data()[7], 0);

  TFixedText<8> cut;
  cut.Append("%d", 123456789);
  EXPECT_EQ(cut.View(), u"1234567");  // cut output fills the buffer
  EXPECT_FALSE(cut.AppendLineEnd());

  TFixedText<8> almost;
  almost.Append("123456");  // 2 places left: a line end needs 3, one character 2
  EXPECT_FALSE(almost.AppendLineEnd());
  EXPECT_TRUE(almost.AppendChar(u'\n'));
}

TEST(FixedTextTest, SurrogatePairIsNotSplit) {
  TFixedText<8> text;
  text.Append("123456\xF0\x9F\x98\x80");  // one unit of room left for a pair
  EXPECT_EQ(text.View(), u"123456");
  TFixedText<8> room;
  room.Append("12345\xF0\x9F\x98\x80");
  EXPECT_EQ(room.View(), u"12345\U0001F600");
}

}  // namespace
}  // namespace zentrel
