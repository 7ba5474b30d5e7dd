// The lines a wrapping status label shows: breaks at spaces, inside a word only when it is wider
// than the label, and an ellipsis on the last line when the label holds fewer lines than needed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/behaviour/text_lines.h"

namespace zentrel {
namespace {

// Every code point one unit wide, as a fixed-width font would measure it.
int CodePoints(const std::string& s) {
  int n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

TEST(TextLines, BreaksAtSpacesAndElidesTheLastLineShown) {
  struct Case {
    const char* name;
    std::string text;
    int width, maxLines;
    std::vector<std::string> lines;
    bool whole;
  };
  const Case cases[] = {
      {"one line", "связь есть", 20, 2, {"связь есть"}, true},
      {"wraps onto a second line", "сервер недоступен: вход", 18, 2, {"сервер недоступен:", "вход"}, true},
      {"two lines are not enough", "нет ответа от трекера 12345 на порту 5455", 12, 2,
       {"нет ответа", "от трекера…"}, false},
      {"one line allowed", "нет ответа от трекера", 12, 1, {"нет ответа…"}, false},
      {"a word wider than the label", "/dev/ttyACM0abc", 6, 3, {"/dev/t", "tyACM0", "abc"}, true},
      {"its own line breaks", "первая\nвторая", 20, 2, {"первая", "вторая"}, true},
      {"an empty text", "", 10, 2, {""}, true},
      {"a zero width still moves on", "аб", 0, 3, {"а", "б"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FittedLines fitted = FitToLines(c.text, c.width, c.maxLines, CodePoints);
    EXPECT_EQ(fitted.lines, c.lines);
    EXPECT_EQ(fitted.whole, c.whole);
    for (const std::string& line : fitted.lines) EXPECT_LE(CodePoints(line), std::max(c.width, 1)) << line;
  }
}

TEST(TextLines, ALabelHoldsAtLeastOneLine) {
  EXPECT_EQ(LinesThatFit(40, 16), 2);
  EXPECT_EQ(LinesThatFit(47, 16), 2);
  EXPECT_EQ(LinesThatFit(48, 16), 3);
  EXPECT_EQ(LinesThatFit(10, 16), 1);
  EXPECT_EQ(LinesThatFit(10, 0), 1);
}

}  // namespace
}  // namespace zentrel
