/*
 * Checks the HTML text helpers. Escaped is tested against markup, quotes, control bytes and bad
 * UTF-8. RuNumber and RuSigned are tested for Russian number style, and PageStart with PageEnd for
 * a self-contained A4 frame. Escape cases form a parameterised table, and each case's name is its
 * test name.
 */
#include "documents/html_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentrel::documents {
namespace {

struct EscapeCase {
  std::string name, in, out;
};

class EscapedText : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapedText, IsTextNeverMarkup) { EXPECT_EQ(Escaped(GetParam().in), GetParam().out); }

// Each control byte, newline included, becomes one space. Each invalid byte, and each of the three
// bytes of an encoded surrogate, becomes one U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Cases, EscapedText,
    testing::Values(EscapeCase{"Plain", "КамАЗ 65115", "КамАЗ 65115"},
                    EscapeCase{"Markup", "<b>x</b>", "&lt;b&gt;x&lt;/b&gt;"},
                    EscapeCase{"Ampersand", "Ромашка & сыновья", "Ромашка &amp; сыновья"},
                    EscapeCase{"Quotes", "ООО \"Альфа\" 'Бета'", "ООО &quot;Альфа&quot; &#39;Бета&#39;"},
                    EscapeCase{"AttributeBreakout", "\" onmouseover=\"x", "&quot; onmouseover=&quot;x"},
                    EscapeCase{"ControlCharacters", std::string("a\x01\nb\x7f", 5), "a  b "},
                    EscapeCase{"NotUtf8", "a\xff\xc3(b", "a\xEF\xBF\xBD\xEF\xBF\xBD(b"},
                    EscapeCase{"Surrogate", "\xed\xa0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return info.param.name; });

TEST(RuNumberTest, WritesADecimalCommaAndGroupsThousands) {
  EXPECT_EQ(RuNumber(12.5), "12,5");
  EXPECT_EQ(RuNumber(1234.5), "1234,5");           // four digits stay together
  EXPECT_EQ(RuNumber(12345.25, 2), "12\u2009345,25");
  EXPECT_EQ(RuNumber(-3), "\u22123");
  EXPECT_EQ(RuNumber(-0.01), "0");
  EXPECT_EQ(RuSigned(40), "+40");
  EXPECT_EQ(RuSigned(-40), "\u221240");
  EXPECT_EQ(RuSigned(0), "0");
}

// The frame must load nothing from outside, and PageEnd(false) must add no script.
TEST(PageFrameTest, IsA4AndNeedsNothingFromOutside) {
  const std::string page = PageStart("Акт <1>") + PageEnd(true);
  EXPECT_NE(page.find("<title>Акт &lt;1&gt;</title>"), std::string::npos);
  EXPECT_NE(page.find("@page { size: A4"), std::string::npos);
  EXPECT_NE(page.find("break-inside: avoid"), std::string::npos);
  EXPECT_EQ(page.find("http"), std::string::npos);
  EXPECT_EQ(page.find(" src="), std::string::npos);
  EXPECT_EQ(page.find("<link"), std::string::npos);
  EXPECT_EQ(PageEnd(false).find("<script"), std::string::npos);
}

}  // namespace
}  // namespace zentrel::documents
