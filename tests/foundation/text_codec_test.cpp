#include "foundation/text_codec.h"

#include <gtest/gtest.h>

namespace zentrel {
namespace {

TEST(TextCodec, LiteralBecomesWindows1251AtCompileTime) {
  constexpr std::string_view text = "Ёлка ДУТ №1"_w1251;
  static_assert(text.size() == 11);
  EXPECT_EQ(text, std::string_view("\xA8\xEB\xEA\xE0 \xC4\xD3\xD2 \xB9\x31"));
  EXPECT_EQ(text.data()[text.size()], '\0');
}

TEST(TextCodec, RoundTripsEveryDefinedByte) {
  std::string all;
  for (int b = 1; b < 256; ++b) {
    if (b != 0x98) all += static_cast<char>(b);
  }
  EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(all)), all);
  EXPECT_EQ(Utf16ToUtf8(Cp1251ToUtf16(all)), Cp1251ToUtf8(all));
}

TEST(TextCodec, UnmappableAndBrokenInputBecomeReplacement) {
  EXPECT_EQ(Utf8ToCp1251("a\xE4\xB8\xAD" "b"), "a?b");  // a CJK character
  EXPECT_EQ(Utf8ToCp1251("\xFF\xD0"), "??");
  EXPECT_EQ(Cp1251ToUtf8("\x98"), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace zentrel
