#include "ui/behaviour/text_lines.h"

#include <algorithm>

namespace zentrel {
namespace {

using Measure = std::function<int(const std::string&)>;

constexpr const char* kEllipsis = "…";

// The byte where the UTF-8 code point before `end` starts.
size_t PreviousCodePoint(const std::string& s, size_t end) {
  size_t i = end;
  while (i > 0) {
    --i;
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) break;
  }
  return i;
}

size_t NextCodePoint(const std::string& s, size_t at) {
  size_t i = at + 1;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

// The longest start of `word` that fits `width`; one code point at least, so the text moves on.
size_t FittingPrefix(const std::string& word, int width, const Measure& measure) {
  size_t end = NextCodePoint(word, 0);
  while (end < word.size()) {
    const size_t next = NextCodePoint(word, end);
    if (measure(word.substr(0, next)) > width) break;
    end = next;
  }
  return end;
}

// Greedy breaking of one paragraph (no line breaks in it).
void BreakParagraph(const std::string& text, int width, const Measure& measure, std::vector<std::string>& out) {
  const size_t before = out.size();
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    const size_t space = text.find(' ', at);
    std::string word = text.substr(at, space == std::string::npos ? std::string::npos : space - at);
    at = space == std::string::npos ? text.size() : space + 1;
    if (word.empty()) continue;
    const std::string joined = line.empty() ? word : line + " " + word;
    if (measure(joined) <= width) {
      line = joined;
      continue;
    }
    if (!line.empty()) out.push_back(line);
    line.clear();
    while (measure(word) > width) {
      const size_t cut = FittingPrefix(word, width, measure);
      out.push_back(word.substr(0, cut));
      word.erase(0, cut);
    }
    line = word;
  }
  // An empty paragraph is an empty line.
  if (!line.empty() || out.size() == before) out.push_back(line);
}

// `rest` cut from its end until it and the ellipsis fit `width`.
std::string Elided(std::string rest, int width, const Measure& measure) {
  while (!rest.empty() && measure(rest + kEllipsis) > width) rest.erase(PreviousCodePoint(rest, rest.size()));
  while (!rest.empty() && rest.back() == ' ') rest.pop_back();
  return rest + kEllipsis;
}

}  // namespace

int LinesThatFit(int height, int lineHeight) { return lineHeight > 0 ? std::max(1, height / lineHeight) : 1; }

FittedLines FitToLines(const std::string& text, int width, int maxLines, const Measure& measure) {
  FittedLines fitted;
  maxLines = std::max(maxLines, 1);
  size_t at = 0;
  while (at <= text.size()) {
    const size_t end = std::min(text.find('\n', at), text.size());
    BreakParagraph(text.substr(at, end - at), width, measure, fitted.lines);
    at = end + 1;
  }
  if (static_cast<int>(fitted.lines.size()) <= maxLines) return fitted;
  // The last line shown takes what is left of the text, cut to fit with the ellipsis.
  std::string rest;
  for (size_t i = static_cast<size_t>(maxLines) - 1; i < fitted.lines.size(); ++i)
    rest += (rest.empty() ? "" : " ") + fitted.lines[i];
  fitted.lines.resize(static_cast<size_t>(maxLines));
  fitted.lines.back() = Elided(rest, width, measure);
  fitted.whole = false;
  return fitted;
}

}  // namespace zentrel
