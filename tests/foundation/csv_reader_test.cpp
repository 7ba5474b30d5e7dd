#include "foundation/csv_reader.h"
#include "foundation/text_codec.h"

#include <gtest/gtest.h>

namespace zentrel {
namespace {

using Fields = std::vector<std::string>;

TEST(CsvReader, ReadsQuotedFieldsLineEndsAndBlankLines) {
  const auto records = ReadCsvRecords("\xEF\xBB\xBF" "a;\"b;c\";\"say \"\"hi\"\"\"\r\n\r\n1;\"two\nlines\";3\n", ';');
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].fields, (Fields{"a", "b;c", "say \"hi\""}));
  EXPECT_EQ(records[0].line, 1);
  EXPECT_EQ(records[1].fields, (Fields{"1", "two\nlines", "3"}));
  EXPECT_EQ(records[1].line, 3);
  EXPECT_EQ(ReadCsvRecords("x,y", ',').at(0).fields, (Fields{"x", "y"}));  // no line end at the end
}

TEST(CsvReader, TakesWhatIsNotUtf8ForWindows1251) {
  EXPECT_EQ(CsvTextAsUtf8("\xEF\xBB\xBF\xD0\x9B\xD0\xB8\xD1\x82\xD1\x80\xD1\x8B"), "Литры");
  EXPECT_EQ(CsvTextAsUtf8("\xCB\xE8\xF2\xF0\xFB"), "Литры");
  EXPECT_EQ(CsvTextAsUtf8("plain"), "plain");
  EXPECT_TRUE(IsValidUtf8("\xEF\xBF\xBD"));  // U+FFFD itself
  EXPECT_FALSE(IsValidUtf8("\xFF"));
}

}  // namespace
}  // namespace zentrel
