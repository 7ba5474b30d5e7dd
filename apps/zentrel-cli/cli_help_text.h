#pragma once
// Laying out help text in 80 columns: wrapped paragraphs, an option beside its description.
#include <string>
#include <vector>

#include "apps/zentrel-cli/cli_pages.h"

namespace zentrel::cli {

inline constexpr size_t kHelpWidth = 80;
inline constexpr size_t kDescriptionColumn = 24;

// Characters on screen of a UTF-8 text (the Russian words take two bytes each).
size_t ScreenWidth(const std::string& text);
// Each line ('\n' ends a paragraph) wrapped at word boundaries, every line indented.
std::string Wrap(const std::string& text, size_t indent, size_t width = kHelpWidth);
// The first line at the margin, the lines it wraps into indented (a synopsis).
std::string Hanging(const std::string& text, size_t indent);
// "    left            right", right wrapped in its column; left alone on its line when long.
std::string ColumnText(const std::string& left, const std::string& right);
// An option's line(s): "    --name VALUE      what it does".
std::string OptionText(const OptionDoc& option);
// A command line broken before words with " \" so that it fits, continued lines indented more.
std::string CommandLineText(const std::string& line, size_t indent);
std::string Joined(const std::vector<std::string>& words, const std::string& between);
// Every line of `text` indented.
std::string Indented(const std::string& text, size_t indent);

}  // namespace zentrel::cli
