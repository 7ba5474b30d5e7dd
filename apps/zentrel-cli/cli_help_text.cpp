/*
 * Lays help text out in kHelpWidth columns, measuring UTF-8 text by characters on screen rather
 * than bytes. Words splits text on whitespace, and Fill packs words greedily onto lines. Wrap,
 * Hanging and ColumnText differ only in the first-line and continuation indents they hand to Fill,
 * and OptionText is ColumnText applied to an option. CommandLineText breaks lines its own way,
 * with a trailing " \", and uses OptionChunks to keep an option with its value.
 */
#include "apps/zentrel-cli/cli_help_text.h"

#include <sstream>

namespace zentrel::cli {
namespace {

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

// One paragraph's words into lines: the first starts at `first` columns used, the rest at `indent`.
std::string Fill(const std::vector<std::string>& words, size_t first, size_t indent, size_t width) {
  std::string text;
  size_t used = first;
  bool lineEmpty = true;
  for (const std::string& word : words) {
    const size_t w = ScreenWidth(word);
    // A word moves to a new line only when the current line already holds a word. A word wider
    // than the whole line is therefore placed alone and overflows, rather than being pushed down
    // again.
    if (!lineEmpty && used + 1 + w > width) {
      text += "\n" + std::string(indent, ' ');
      used = indent;
      lineEmpty = true;
    }
    if (!lineEmpty) {
      text += ' ';
      ++used;
    }
    text += word;
    used += w;
    lineEmpty = false;
  }
  return text + "\n";
}

}  // namespace

size_t ScreenWidth(const std::string& text) {
  size_t width = 0;
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so each character counts
  // once: a two-byte Cyrillic letter adds 1, as an ASCII letter does.
  for (unsigned char c : text) width += (c & 0xC0) != 0x80 ? 1 : 0;
  return width;
}

std::string Wrap(const std::string& text, size_t indent, size_t width) {
  std::string out;
  std::istringstream in(text);
  std::string paragraph;
  while (std::getline(in, paragraph)) {
    // A line with no words is kept as an empty line, so blank lines still separate paragraphs.
    if (Words(paragraph).empty()) {
      out += "\n";
      continue;
    }
    out += std::string(indent, ' ') + Fill(Words(paragraph), indent, indent, width);
  }
  return out;
}

std::string Hanging(const std::string& text, size_t indent) {
  return Fill(Words(text), 0, indent, kHelpWidth);
}

std::string ColumnText(const std::string& left, const std::string& right) {
  const std::string head = "    " + left;
  // When the left text would leave fewer than two spaces before column 24, it goes alone on its
  // line and the right text is wrapped below at indent 24. For example, "
  // --tracker-password-file FILE" is 32 wide. Otherwise the left text is padded to column 24 and
  // the right text is filled from there.
  if (ScreenWidth(head) + 2 > kDescriptionColumn) return head + "\n" + Wrap(right, kDescriptionColumn);
  return head + std::string(kDescriptionColumn - ScreenWidth(head), ' ') +
         Fill(Words(right), kDescriptionColumn, kDescriptionColumn, kHelpWidth);
}

std::string OptionText(const OptionDoc& option) {
  return ColumnText(option.value.empty() ? option.name : option.name + " " + option.value, option.text);
}

// The words of a command line with each option joined to its value, so a break never parts them.
std::vector<std::string> OptionChunks(const std::string& line) {
  std::vector<std::string> chunks;
  for (const std::string& word : Words(line)) {
    // A word joins the previous chunk when it does not start with '-' and that chunk is a lone
    // "--option" with no value yet, so "--port /dev/ttyACM0" stays together. A plain word after a
    // flag, such as "read" after "--demo", is joined the same way.
    const bool value = !chunks.empty() && word[0] != '-' && chunks.back().rfind("--", 0) == 0 &&
                       chunks.back().find(' ') == std::string::npos;
    if (value)
      chunks.back() += " " + word;
    else
      chunks.push_back(word);
  }
  return chunks;
}

std::string CommandLineText(const std::string& line, size_t indent) {
  std::string text = std::string(indent, ' ');
  size_t used = indent;
  bool first = true;
  for (const std::string& word : OptionChunks(line)) {
    const size_t w = ScreenWidth(word);
    // Two columns are kept free for the " \" that ends a broken line; continued lines start 4
    // columns further in.
    if (!first && used + 1 + w + 2 > kHelpWidth) {
      text += " \\\n" + std::string(indent + 4, ' ');
      used = indent + 4;
    } else if (!first) {
      text += ' ';
      ++used;
    }
    text += word;
    used += w;
    first = false;
  }
  return text + "\n";
}

std::string Joined(const std::vector<std::string>& words, const std::string& between) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : between) + word;
  return text;
}

std::string Indented(const std::string& text, size_t indent) {
  std::string out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out += line.empty() ? "\n" : std::string(indent, ' ') + line + "\n";
  return out;
}

}  // namespace zentrel::cli
