#include "documents/local_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace zentrel::documents {
namespace {

// Runs with the time zone `tz` (POSIX form, so no zone database is needed) and puts back the
// one the test found.
class ZoneFixture : public testing::Test {
protected:
  void Use(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  void TearDown() override {
    if (saved_) setenv("TZ", saved_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

private:
  std::optional<std::string> saved_ = std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
};

constexpr int64_t kNoonUtc = 1765713600;  // 2025-12-14 12:00:00 UTC

TEST_F(ZoneFixture, TimesAreLocalAndTheZoneIsNamed) {
  Use("MSK-3");
  EXPECT_EQ(LocalDateTime(kNoonUtc), "14.12.2025 15:00");
  EXPECT_EQ(ZoneName(kNoonUtc), "MSK, UTC+03:00");
  Use("UTC0");
  EXPECT_EQ(LocalDateTime(kNoonUtc), "14.12.2025 12:00");
  EXPECT_EQ(ZoneName(kNoonUtc), "UTC");
}

TEST_F(ZoneFixture, ASpanAcrossAClockChangeNamesBothZones) {
  Use("CET-1CEST,M3.5.0,M10.5.0/3");
  const int64_t winter = 1735732800, summer = 1751371200;  // 2025-01-01 and 2025-07-01, 12:00 UTC
  EXPECT_EQ(ZoneNameOfSpan(winter, summer), "CET, UTC+01:00 / CEST, UTC+02:00");
  EXPECT_EQ(ZoneNameOfSpan(winter, winter + 3600), "CET, UTC+01:00");
}

}  // namespace
}  // namespace zentrel::documents
