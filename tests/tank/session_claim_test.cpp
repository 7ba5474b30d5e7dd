// A session file is written by one program at a time, only for its own sensor, never replaced by
// a file that cannot be read back, and a link given as its path is written through, not replaced.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/file_lock.h"
#include "tank/session_files.h"
#include "tank/session_store.h"
#include "tests/foundation/temp_dir.h"

namespace zentrel::tank {
namespace {

namespace fs = std::filesystem;

class SessionClaim : public ::testing::Test {
protected:
  static TankSession WithPoints(size_t count) {
    SessionParams p;
    p.sensorId = "E123456";
    std::vector<CapturedPoint> points;
    for (size_t i = 0; i < count; ++i) points.push_back({static_cast<double>(i), static_cast<double>(i) * 2, 0, false});
    return TankSession(p, points);
  }

  testing::TempDir temp_;
  const std::string path_ = temp_.Path() + "E123456-20261213-101500.json";
};

TEST_F(SessionClaim, ASecondClaimOfOneSessionEndsAtOnceNamingTheHolder) {
  FileLock first, second;
  std::string target, detail;
  ASSERT_EQ(ClaimSessionFile(path_, first, target, detail), FileLock::Result::Locked) << detail;
  EXPECT_EQ(target, path_);
  EXPECT_EQ(ClaimSessionFile(path_, second, target, detail), FileLock::Result::HeldElsewhere);
  EXPECT_EQ(detail, std::to_string(getpid()));
  first.Unlock();
  EXPECT_EQ(ClaimSessionFile(path_, second, target, detail), FileLock::Result::Locked) << detail;
}

TEST_F(SessionClaim, ALinkGivenAsThePathIsWrittenThroughAndStaysALink) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need rights a test run does not have";
#endif
  const std::string real = temp_.Path() + "real.json";
  ASSERT_TRUE(SaveSession(real, WithPoints(1)));
  const std::string link = temp_.Path() + "link.json";
  fs::create_symlink(real, link);
  FileLock lock;
  std::string target, detail;
  ASSERT_EQ(ClaimSessionFile(link, lock, target, detail), FileLock::Result::Locked) << detail;
  ASSERT_TRUE(SaveSession(target, WithPoints(2)));
  EXPECT_TRUE(fs::is_symlink(link));
  auto stored = LoadSession(real);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->points.size(), 2u);
  // Claimed through its link, the session is held for its own name too.
  FileLock other;
  EXPECT_EQ(ClaimSessionFile(real, other, target, detail), FileLock::Result::HeldElsewhere);
}

TEST_F(SessionClaim, OnlyTheSensorInTheFileMayGoOn) {
  SessionParams p;
  p.sensorId = "E999999";
  EXPECT_FALSE(SessionIsFor(p, "E123456"));
  EXPECT_FALSE(SessionIsFor(p, "E9999990"));
  EXPECT_TRUE(SessionIsFor(p, "E999999"));
}

TEST_F(SessionClaim, AFullSessionCapturesNoMoreAndItsFileStaysReadable) {
  TankSession session = WithPoints(kMaxSessionPoints - 1);
  int64_t now = 0;
  for (int i = 0; i < 15; ++i, now += 2000) session.OnReading(now, 4000);
  ASSERT_EQ(session.Points().size(), kMaxSessionPoints);
  EXPECT_TRUE(session.Full());
  EXPECT_FALSE(session.CaptureNow(now));
  for (int i = 0; i < 15; ++i, now += 2000) EXPECT_FALSE(session.OnReading(now, 4090));
  EXPECT_NE(session.StatusText(now).find("заполнена"), std::string::npos) << session.StatusText(now);
  ASSERT_TRUE(SaveSession(path_, session));
  std::string error;
  EXPECT_TRUE(LoadSession(path_, &error)) << error;
}

TEST_F(SessionClaim, AFileThatWouldNotReadBackNeverReplacesTheLastGoodOne) {
  ASSERT_TRUE(SaveSession(path_, WithPoints(3)));
  std::string error;
  EXPECT_FALSE(SaveSession(path_, WithPoints(kMaxSessionPoints + 1), &error));
  EXPECT_NE(error.find("too many points"), std::string::npos) << error;
  auto stored = LoadSession(path_, &error);
  ASSERT_TRUE(stored) << error;
  EXPECT_EQ(stored->points.size(), 3u);
}

TEST_F(SessionClaim, ACutShortFileIsSaidToBeCutShort) {
  const std::string text = SessionText(WithPoints(3));
  std::string error;
  EXPECT_FALSE(ParseSession(text.substr(0, text.size() / 2), &error));
  EXPECT_EQ(error.rfind("the file is cut short", 0), 0u) << error;
  EXPECT_FALSE(ParseSession("level,litres\n", &error));
  EXPECT_EQ(error.rfind("the file is damaged", 0), 0u) << error;
}

}  // namespace
}  // namespace zentrel::tank
