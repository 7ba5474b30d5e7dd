#include "foundation/utc_time.h"

#include <gtest/gtest.h>

#include <string>

namespace zentrel {
namespace {

struct UtcCase {
  int64_t unixSeconds;
  const char* text;  // "%Y-%m-%d %H:%M:%S"
};

class UtcTime : public testing::TestWithParam<UtcCase> {};

TEST_P(UtcTime, TextAndDaysAgree) {
  const int64_t t = GetParam().unixSeconds;
  EXPECT_EQ(UtcTimeText(t, "%Y-%m-%d %H:%M:%S"), GetParam().text);
  const UtcFields f = UtcFieldsOf(t);
  const int64_t back = DaysFromCivil(f.year, static_cast<unsigned>(f.month), static_cast<unsigned>(f.day)) * 86400 +
                       f.hour * 3600 + f.minute * 60 + f.second;
  EXPECT_EQ(back, t);
}

// Before 1970 (Windows' gmtime refuses these), past 2038 (a 32-bit time_t), leap days, the
// last second of the year 9999 and the first of 10000 (five digits: names stop fitting there).
INSTANTIATE_TEST_SUITE_P(Moments, UtcTime,
                         testing::Values(UtcCase{0, "1970-01-01 00:00:00"}, UtcCase{-1, "1969-12-31 23:59:59"},
                                         UtcCase{-86400, "1969-12-31 00:00:00"},
                                         UtcCase{2147483648, "2038-01-19 03:14:08"},
                                         UtcCase{951782400, "2000-02-29 00:00:00"},
                                         UtcCase{4107456000, "2100-02-28 00:00:00"},
                                         UtcCase{4107542400, "2100-03-01 00:00:00"},
                                         UtcCase{1765645509, "2025-12-13 17:05:09"},
                                         UtcCase{253402300799, "9999-12-31 23:59:59"},
                                         UtcCase{253402300800, "10000-01-01 00:00:00"}));

TEST(UtcTimeText, PatternsOfTheProgramsFiles) {
  const int64_t t = 1765645509;  // 2025-12-13 17:05:09
  EXPECT_EQ(UtcTimeText(t, "%Y%m%d-%H%M%S"), "20251213-170509");
  EXPECT_EQ(UtcTimeText(t, "%Y-%m-%dT%H:%M:%SZ"), "2025-12-13T17:05:09Z");
  EXPECT_EQ(UtcTimeText(t, "%d.%m.%Y %H:%M:%S"), "13.12.2025 17:05:09");
  EXPECT_EQ(UtcTimeText(t, "%y/%m/%d,%H:%M:%S"), "25/12/13,17:05:09");
  EXPECT_EQ(UtcTimeText(t, "100%% %q %"), "100% %q %");
}

}  // namespace
}  // namespace zentrel
