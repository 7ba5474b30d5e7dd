#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "foundation/json_value.h"
#include "foundation/text_codec.h"

namespace zentrel::json {
namespace {

struct StringCase {
  const char* name;
  std::string text;
  std::string written;
};

class WriterString : public testing::TestWithParam<StringCase> {};

// Whatever bytes a string holds, the document is UTF-8 and reads back; bad bytes become U+FFFD.
TEST_P(WriterString, IsWrittenAsValidUtf8) {
  Writer w;
  w.BeginArray().Value(GetParam().text).EndArray();
  EXPECT_EQ(w.Text(), "[" + GetParam().written + "]");
  EXPECT_TRUE(IsValidUtf8(w.Text()));
  Value back;
  std::string error;
  ASSERT_TRUE(Parse(w.Text(), back, error)) << error;
  EXPECT_EQ(Quoted(GetParam().text), GetParam().written);
}

const std::string kFffd = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    Cases, WriterString,
    testing::Values(StringCase{"Cyrillic", "Бак №1", "\"Бак №1\""},
                    StringCase{"Cp1251Byte", "\xC1\xE0\xEA", "\"" + kFffd + kFffd + kFffd + "\""},
                    StringCase{"CutSequence", "a\xD0", "\"a" + kFffd + "\""},
                    StringCase{"Overlong", "\xC0\xAF", "\"" + kFffd + kFffd + "\""},
                    StringCase{"Surrogate", "\xED\xA0\x80", "\"" + kFffd + kFffd + kFffd + "\""},
                    StringCase{"FourBytes", "\xF0\x9F\x94\xA5", "\"\xF0\x9F\x94\xA5\""},
                    StringCase{"Controls", "\"\\\n\x01", "\"\\\"\\\\\\n\\u0001\""}),
    [](const testing::TestParamInfo<StringCase>& info) { return std::string(info.param.name); });

TEST(Writer, FloatsAreShortestAndNonFiniteIsNull) {
  Writer w;
  w.BeginArray().Value(0.1f).Value(300.0f).Value(std::numeric_limits<float>::quiet_NaN()).Value(INFINITY).EndArray();
  EXPECT_EQ(w.Text(), "[0.1,300,null,null]");
}

TEST(Writer, PrettyInlineObjectStaysOnItsLine) {
  Writer w;
  w.SetPretty(true);
  w.BeginObject().Field("a", int64_t{1}).Key("b").BeginInlineObject().Field("c", int64_t{2}).Key("d").Number("2.5");
  w.EndObject().Field("e", true).EndObject();
  EXPECT_EQ(w.Text(), "{\n  \"a\": 1,\n  \"b\": {\"c\": 2, \"d\": 2.5},\n  \"e\": true\n}\n");
}

}  // namespace
}  // namespace zentrel::json
