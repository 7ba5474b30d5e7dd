#pragma once
// zentrel-cli's manual page in roff, made from the same pages as its help.
#include <string>

namespace zentrel::cli {

std::string ManPage(const std::string& version);
// Text as roff shows it literally: backslashes and hyphens escaped, no line taken for a request.
std::string ManEscaped(const std::string& text);

}  // namespace zentrel::cli
