// Files on Windows: UTF-8 paths reach the system as wide characters, bytes stay exact (no text
// mode), and the atomic replace works over an existing file.
#include <windows.h>

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>

#include "foundation/file.h"
#include "foundation/wide_text.h"
#include "temp_dir.h"

namespace zentrel {
namespace {

std::string ReadBack(const std::string& path) {
  TFileObject file(path, O_RDONLY);
  if (!file.Open()) return "<no file>";
  char buffer[256];
  size_t count = sizeof buffer;
  file.Read(count, buffer);
  return std::string(buffer, count);
}

TEST(FileWin32Test, CyrillicPathAndExactBytes) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.Ok());
  TFriendlyLogObject sink("sink");
  const std::string folder = dir.Path() + "Журнал\\Датчик";
  ASSERT_TRUE(CreateDirectories(folder, sink)) << sink.Error();
  const std::string path = folder + "\\настройки.ini";
  TFileObject file(path, O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_TRUE(file.Open()) << file.Error();
  const std::string bytes = "a\nb\r\n\x1a\xe0";  // a text-mode file would change or stop at these
  size_t count = bytes.size();
  ASSERT_TRUE(file.Write(count, bytes.data()));
  ASSERT_TRUE(file.Close());
  EXPECT_TRUE(PathExists(path));
  EXPECT_NE(GetFileAttributesW(WideFromUtf8(path).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(ReadBack(path), bytes);
}

TEST(FileWin32Test, AtomicReplaceUnderCyrillicNameLeavesNoTemporaryFile) {
  testing::TempDir dir;
  ASSERT_TRUE(dir.Ok());
  const std::string path = dir.Path() + "параметры.ini";
  ASSERT_TRUE(WriteFileAtomically(path, std::string(1000, 'o'), 0600));
  ASSERT_TRUE(WriteFileAtomically(path, "new", 0600));
  EXPECT_EQ(ReadBack(path), "new");
  // Nothing but the file is left in the folder.
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(WideFromUtf8(dir.Path() + "*").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  int files = 0;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
  } while (FindNextFileW(search, &found));
  FindClose(search);
  EXPECT_EQ(files, 1);
}

// How the communication log opens its file: never through a second name of another file. A file
// made anew replaces what stood at its name; one opened as it is refuses such a name.
TEST(FileWin32Test, NoFollowOpenNeverWritesThroughALink) {
  enum class Before { Nothing, OwnFile, HardLinkToVictim };
  struct Case {
    const char* name;
    Before before;
    int flags;
    bool opens;
  };
  const Case cases[] = {
      {"no file yet, made anew", Before::Nothing, O_RDWR | O_CREAT | O_TRUNC, true},
      {"a file of its own, made anew", Before::OwnFile, O_RDWR | O_CREAT | O_TRUNC, true},
      {"a hard link, made anew", Before::HardLinkToVictim, O_RDWR | O_CREAT | O_TRUNC, true},
      {"a file of its own, opened as it is", Before::OwnFile, O_RDWR | O_CREAT, true},
      {"a hard link, opened as it is", Before::HardLinkToVictim, O_RDWR | O_CREAT, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    ASSERT_TRUE(dir.Ok());
    const std::string path = dir.Path() + "журнал.txt", victim = dir.Path() + "victim.txt";
    ASSERT_TRUE(WriteFileAtomically(victim, "keep me", 0600));
    if (c.before == Before::OwnFile) {
      ASSERT_TRUE(WriteFileAtomically(path, "old", 0600));
    }
    if (c.before == Before::HardLinkToVictim) {
      ASSERT_TRUE(CreateHardLinkW(WideFromUtf8(path).c_str(), WideFromUtf8(victim).c_str(), nullptr));
    }
    TFileObject file(path, c.flags | O_NOFOLLOW, 0600);
    EXPECT_EQ(file.Open(), c.opens);
    if (c.opens) {
      size_t count = 3;
      ASSERT_TRUE(file.Write(count, "new"));
      ASSERT_TRUE(file.Close());
      EXPECT_EQ(ReadBack(path), "new");
    } else {
      EXPECT_EQ(file.Error(), static_cast<uint32_t>(ELOOP));
    }
    EXPECT_EQ(ReadBack(victim), "keep me");
  }
}

}  // namespace
}  // namespace zentrel
