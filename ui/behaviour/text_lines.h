#pragma once
// A text broken into the lines a label shows: at spaces (and at its own line breaks), inside a
// word only when the word alone is wider than the label. When the label holds fewer lines than
// the text needs, its last line ends with "…" and the text is not whole: the label's tooltip
// then has it all. Both renderers draw their wrapping status lines from here.
#include <functional>
#include <string>
#include <vector>

namespace zentrel {

struct FittedLines {
  std::vector<std::string> lines;  // UTF-8
  bool whole = true;
};

// `measure` gives a piece's width in the same units as `width`; `maxLines` is at least 1.
FittedLines FitToLines(const std::string& text, int width, int maxLines,
                       const std::function<int(const std::string&)>& measure);

// The lines a label `height` high holds with lines `lineHeight` apart: at least one.
int LinesThatFit(int height, int lineHeight);

}  // namespace zentrel
