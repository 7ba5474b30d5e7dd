// Numbers for the protocol and files read and write with a point under any locale.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/number_text.h"
#include "tests/support/russian_locale.h"

namespace zentrel {
namespace {

TEST(NumberText, PointUnderTheRussianLocale) {
  ZENTREL_UNDER_RUSSIAN_LOCALE(russian);
  struct Fixed {
    double value;
    int decimals;
    const char* text;
  };
  for (const Fixed& c : {Fixed{3.61, 2, "3.61"}, Fixed{3.6149, 2, "3.61"}, Fixed{-0.5, 1, "-0.5"},
                         Fixed{12.0, 6, "12.000000"}, Fixed{2.5, 0, "2"}, Fixed{1e6, 1, "1000000.0"}})
    EXPECT_EQ(FixedText(c.value, c.decimals), c.text) << c.value;
  EXPECT_EQ(ShortestText(1.5), "1.5");
  EXPECT_EQ(ShortestText(300), "300");
  EXPECT_EQ(ShortestText(0.1), "0.1");

  struct Parsed {
    const char* text;
    bool ok;
    double value;
  };
  for (const Parsed& c : {Parsed{"1.5", true, 1.5}, Parsed{"300", true, 300}, Parsed{"-2.25", true, -2.25},
                          Parsed{"3e2", true, 300}, Parsed{"1,5", false, 0}, Parsed{"", false, 0},
                          Parsed{"1.5 ", false, 0}, Parsed{" 1.5", false, 0}, Parsed{"abc", false, 0},
                          Parsed{"1e999", false, 0}}) {
    double value = -7;
    EXPECT_EQ(ParseNumber(c.text, value), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.ok ? c.value : -7) << '"' << c.text << '"';
  }
}

TEST(NumberText, ShortestTextReadsBackTheSameValue) {
  for (double v : {0.0, 1.0 / 3, 1e-7, 123456.789, -42.125, 86400.0}) {
    double back = NAN;
    ASSERT_TRUE(ParseNumber(ShortestText(v), back)) << ShortestText(v);
    EXPECT_EQ(back, v);
  }
}

// One parser, each caller's form: files and JSON strict; cells and typed entries looser.
TEST(NumberText, ParsesEachAcceptedForm) {
  struct Case {
    const char* text;
    std::optional<double> strict, loose, typed;
  };
  const std::optional<double> no;
  for (const Case& c : {Case{"12.5", 12.5, 12.5, 12.5}, Case{" 12.5\r", no, 12.5, 12.5}, Case{"+3", no, 3, 3},
                        Case{"12,5", no, no, 12.5}, Case{" -0,25 ", no, no, -0.25}, Case{"1,2,3", no, no, no},
                        Case{"nan", no, no, no}, Case{"inf", no, no, no}, Case{"-inf", no, no, no},
                        Case{"1e999", no, no, no}, Case{"+", no, no, no}, Case{"", no, no, no}, Case{"  ", no, no, no},
                        Case{"++1", no, no, no}, Case{"1.5x", no, no, no}, Case{"0x10", no, no, no}}) {
    EXPECT_EQ(ParseNumber(c.text), c.strict) << '"' << c.text << '"';
    EXPECT_EQ(ParseNumber(c.text, kLooseNumber), c.loose) << '"' << c.text << '"';
    EXPECT_EQ(ParseNumber(c.text, kTypedNumber), c.typed) << '"' << c.text << '"';
  }
}

TEST(NumberText, IntegersTakeDigitsOnlyWithinTheirType) {
  uint32_t u = 7;
  EXPECT_TRUE(ParseInteger("4294967295", u));
  EXPECT_EQ(u, 4294967295u);
  EXPECT_FALSE(ParseInteger("4294967296", u));
  EXPECT_FALSE(ParseInteger("-1", u));
  EXPECT_FALSE(ParseInteger("+1", u));
  EXPECT_FALSE(ParseInteger(" 1", u));
  EXPECT_FALSE(ParseInteger("", u));
  EXPECT_FALSE(ParseInteger("1.0", u));
  EXPECT_EQ(u, 4294967295u);
  int i = 0;
  EXPECT_TRUE(ParseInteger("-15", i));
  EXPECT_EQ(i, -15);
}

}  // namespace
}  // namespace zentrel
