#pragma once
// The pieces every document page is made of: escaped text, Russian numbers, the page's frame with
// its A4 print styles, and the small table-sorting script (the page is complete without it).
#include <cstdint>
#include <string>
#include <string_view>

namespace zentrel::documents {

// Text from outside (names, reasons, file names) made safe inside an element or an attribute:
// & < > " ' become entities, control characters a space, bytes that are not UTF-8 U+FFFD.
std::string Escaped(std::string_view text);

// "1 234,5": a decimal comma, a thin space between thousands, at most `decimals` places (trailing
// zeros dropped); "−" for a negative number.
std::string RuNumber(double value, int decimals = 1);
// "+12,5" / "−3" — a change with its sign.
std::string RuSigned(double value, int decimals = 1);

// The page up to and including <body>: the title, the styles (screen and A4 print) and `extraCss`.
std::string PageStart(std::string_view title, std::string_view extraCss = {});
// Closes the page; with `sortable`, the script that sorts tables of class "sortable" by a click on
// a column's heading.
std::string PageEnd(bool sortable = false);

// "<tr><th>label</th><td>value</td></tr>" with both escaped; an empty value shows "—".
std::string FieldRow(std::string_view label, std::string_view value);

}  // namespace zentrel::documents
