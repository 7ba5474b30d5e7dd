#include "foundation/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "foundation/clock.h"
#include "foundation/error_codes.h"
#include "foundation/process_info.h"
#include "foundation/data_folder.h"
#include "temp_dir.h"

namespace zentrel {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class FileTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(dir_.Ok()); }
  std::string At(const std::string& relative) const { return dir_.Path() + relative; }
  testing::TempDir dir_;
};

TEST_F(FileTest, CreateDirectoriesCases) {
  WriteAll(At("plain"), "x");
  fs::create_directory(At("exists"));
  struct Case {
    const char* path;
    bool ok;
    int error;
  };
  const Case cases[] = {
      {"a/b", true, 0},                // two missing levels
      {"c/d/e/", true, 0},             // a trailing separator names the same folder
      {"exists/f", true, 0},           // one missing level under an existing one
      {"exists", false, EEXIST},       // the folder itself must be new
      {"plain/sub", false, ENOTDIR},   // under a file
      {"plain/sub/deeper", false, ENOTDIR},
  };
  for (const Case& c : cases) {
    TFriendlyLogObject sink("sink");
    EXPECT_EQ(CreateDirectories(At(c.path), sink), c.ok) << c.path;
    EXPECT_EQ(sink.Error(), static_cast<uint32_t>(c.error)) << c.path;
    if (c.ok) {
      EXPECT_TRUE(fs::is_directory(At(c.path))) << c.path;
    }
  }
}

TEST_F(FileTest, CreateDirectoriesRelativePath) {
  fs::path old = fs::current_path();
  fs::current_path(dir_.Path());
  TFriendlyLogObject sink;
  EXPECT_TRUE(CreateDirectories("rel/one", sink));
  fs::current_path(old);
  EXPECT_TRUE(fs::is_directory(At("rel/one")));
}

TEST_F(FileTest, PathExists) {
  WriteAll(At("f"), "");
  EXPECT_TRUE(PathExists(At("f")));
  EXPECT_TRUE(PathExists(dir_.Path()));
  EXPECT_FALSE(PathExists(At("missing")));
  EXPECT_FALSE(PathExists(""));
}

// Cyrillic names (a technician's folders) reach the file system whole through every helper.
TEST_F(FileTest, CyrillicPathsThroughTheUtf8Helpers) {
  const std::string folder = At("папка техника");
  TLogObject sink("test");
  ASSERT_TRUE(CreateDirectories(folder + "/отчёт", sink));
  const std::string file = folder + "/отчёт/работы.csv";
  ASSERT_TRUE(WriteFileAtomically(file, "tracker_id\n", 0600));
  EXPECT_EQ(ReadFileBytes(file), std::optional<std::string>("tracker_id\n"));
  EXPECT_TRUE(fs::is_regular_file(FsPath(file)));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(FsPath(folder + "/отчёт"))) names.push_back(Utf8Path(e.path().filename()));
  EXPECT_EQ(names, std::vector<std::string>{"работы.csv"});
  EXPECT_EQ(Utf8GenericPath(fs::relative(FsPath(file), FsPath(folder))), "отчёт/работы.csv");
  errno = 0;
  EXPECT_FALSE(ReadFileBytes(folder + "/нет.csv"));
  EXPECT_EQ(errno, ENOENT);
}

// A user may name anything as an input: what is no plain file is refused before it is read, and a
// file past the limit is read only one byte past it.
TEST_F(FileTest, ReadFileBytesRefusesWhatIsNoFileAndStopsPastTheLimit) {
  const std::string file = At("log.txt");
  ASSERT_TRUE(WriteFileAtomically(file, "0123456789", 0600));
  EXPECT_EQ(ReadFileBytes(file, 4), std::optional<std::string>("01234"));
  EXPECT_EQ(ReadFileBytes(file, 10), std::optional<std::string>("0123456789"));
  EXPECT_FALSE(ReadFileBytes(At("")));  // the folder
#ifndef _WIN32
  EXPECT_EQ(errno, EISDIR);
  // Nobody ever writes into it: a reader that waited for a writer would hang the test.
  ASSERT_EQ(mkfifo(At("fifo").c_str(), 0600), 0);
  errno = 0;
  EXPECT_FALSE(ReadFileBytes(At("fifo")));
  EXPECT_EQ(errno, static_cast<int>(kErrNotRegularFile));
  errno = 0;
  EXPECT_FALSE(ReadFileBytes("/dev/zero"));  // endless
  EXPECT_EQ(errno, static_cast<int>(kErrNotRegularFile));
#endif
}

TEST_F(FileTest, AtomicWriteReplacesWithoutTail) {
  const std::string path = At("settings.ini");
  WriteAll(path, std::string(1000, 'o'));
  ASSERT_TRUE(WriteFileAtomically(path, "new", 0600));
  EXPECT_EQ(ReadAll(path), "new");
  EXPECT_EQ(Entries(dir_.Path()), (std::vector<std::string>{"settings.ini"}));
}

TEST_F(FileTest, AtomicWriteCreatesAndAcceptsEmpty) {
  const std::string path = At("new.txt");
  ASSERT_TRUE(WriteFileAtomically(path, "", 0644));
  EXPECT_TRUE(PathExists(path));
  EXPECT_EQ(ReadAll(path), "");
}

TEST_F(FileTest, AtomicWriteFailureKeepsOldAndLeavesNoTemp) {
  // The target is a folder (with a file in it): the rename must fail, whoever runs the test.
  fs::create_directory(At("target"));
  WriteAll(At("target/inside"), "old");
  EXPECT_FALSE(WriteFileAtomically(At("target"), "replacement", 0600));
  EXPECT_TRUE(fs::is_directory(At("target")));
  EXPECT_EQ(ReadAll(At("target/inside")), "old");
  EXPECT_EQ(Entries(dir_.Path()), (std::vector<std::string>{"target"}));
  // No folder to put the temporary file in.
  EXPECT_FALSE(WriteFileAtomically(At("missing/file"), "x", 0600));
  EXPECT_FALSE(WriteFileAtomically("", "x", 0600));
}

TEST_F(FileTest, FileObjectOpenWriteReadSeekTruncate) {
  TFileObject file(At("data.bin"), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_TRUE(file.Open());
  EXPECT_EQ(file.Error(), 0u);
  int fd = file.Handle();
  EXPECT_TRUE(file.Open());  // already open: the same descriptor
  EXPECT_EQ(file.Handle(), fd);

  size_t count = 6;
  ASSERT_TRUE(file.Write(count, "abcdef"));
  EXPECT_EQ(count, 6u);
  int64_t size = 0;
  ASSERT_TRUE(file.Size(size));
  EXPECT_EQ(size, 6);
  int64_t position = -1;
  ASSERT_TRUE(file.Seek(2, SEEK_SET, &position));
  EXPECT_EQ(position, 2);
  char buffer[8] = {};
  count = sizeof buffer;
  ASSERT_TRUE(file.Read(count, buffer));
  EXPECT_EQ(std::string(buffer, count), "cdef");
  ASSERT_TRUE(file.Truncate(3));
  ASSERT_TRUE(file.Flush());
  EXPECT_TRUE(file.Close());
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(ReadAll(At("data.bin")), "abc");
}

TEST_F(FileTest, NameAndModeAreFixedWhileOpen) {
  TFileObject file(At("one"), O_RDWR | O_CREAT, 0600);
  ASSERT_TRUE(file.Open());
  EXPECT_FALSE(file.SetName(At("two")));
  EXPECT_EQ(file.Error(), kErrAlreadyOpen);
  EXPECT_FALSE(file.SetMode(O_RDONLY, 0644));
  EXPECT_EQ(file.Error(), kErrAlreadyOpen);
  EXPECT_EQ(file.Name(), At("one"));
  EXPECT_EQ(file.Flags(), O_RDWR | O_CREAT);
}

TEST_F(FileTest, FailedOpenCanBeRetried) {
  TFileObject file(At("missing/file"), O_RDWR | O_CREAT | O_NONBLOCK, 0600);
  EXPECT_EQ(file.Flags() & O_NONBLOCK, 0);
  EXPECT_FALSE(file.Open());
  EXPECT_EQ(file.Error(), static_cast<uint32_t>(ENOENT));
  size_t count = 1;
  EXPECT_FALSE(file.Write(count, "x"));
  EXPECT_EQ(count, 0u);
  ASSERT_TRUE(file.SetName(At("file")));
  EXPECT_TRUE(file.Open());
  EXPECT_EQ(file.Error(), 0u);
}

TEST_F(FileTest, ProgramFolderIsTheSettingsFolder) {
  SetDataDirOverride(dir_.Path());
  const std::string folder = dir_.Path();
  std::vector<char> buffer(folder.size() + 1, 'x');

  size_t length = folder.size();  // one place too small: no room for the zero
  EXPECT_FALSE(TProcessInfo::ProgramFolder(buffer.data(), length));
  EXPECT_EQ(length, folder.size() + 1);
  EXPECT_EQ(buffer[0], 'x');

  length = buffer.size();
  EXPECT_TRUE(TProcessInfo::ProgramFolder(buffer.data(), length));
  EXPECT_EQ(std::string(buffer.data()), folder);
  EXPECT_EQ(TProcessInfo::ProgramFolder(), folder);
  SetDataDirOverride("");
}

TEST(ProcessInfoTest, PreciseTimeIsUtcFileTimeAndMovesForward) {
  const uint64_t a = TProcessInfo::PreciseTime();
  const uint64_t b = TProcessInfo::PreciseTime();
  EXPECT_GE(b, a);
  // Within a day of the system clock: the base is 1601, not 1970.
  const uint64_t unixNow = static_cast<uint64_t>(time(nullptr));
  const uint64_t fileNow = kFileTimeUnixEpoch + unixNow * 10'000'000ULL;
  const uint64_t day = 86400ULL * 10'000'000ULL;
  EXPECT_LT(a > fileNow ? a - fileNow : fileNow - a, day);
}

// Paths come from either platform's dialogs and command lines: both separators split them.
TEST(PathParts, NameAndFolderSplitAtTheLastSeparatorOfEitherKind) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
  };
  for (const Case& c : {Case{"a.json", "", "a.json"}, Case{"/home/u/Tank/E1.json", "/home/u/Tank", "E1.json"},
                        Case{"C:\\Данные\\Tank\\E1.json", "C:\\Данные\\Tank", "E1.json"},
                        Case{"C:\\mixed/dir\\f", "C:\\mixed/dir", "f"}, Case{"/x", "", "x"}, Case{"dir/", "dir", ""}}) {
    EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
    EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
  }
}

}  // namespace
}  // namespace zentrel
