/*
 * Turns outside text and numbers into HTML-ready, Russian-formatted strings and supplies the frame
 * of a page. Escaped walks its input one UTF-8 sequence at a time, replacing invalid bytes and
 * neutralising markup and control characters. RuNumber formats through tank::NumberText, then
 * swaps in a decimal comma, groups thousands and uses a true minus sign; RuSigned adds a plus on
 * top of it. PageStart opens a page with the shared styles in its head, and PageEnd closes it,
 * appending the optional sort script just before </body>.
 */
#include "documents/html_text.h"

#include <cmath>

#include "tank/number_text.h"

namespace zentrel::documents {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at text[i], 0 when there is none.
size_t Utf8Length(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and 11110xxx is 4;
  // a continuation byte (10xxxxxx) or a byte of 0xF8 and above gives 0.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  // 0xC0 and 0xC1 could only encode ASCII in two bytes (an overlong form), so they are refused; a
  // sequence cut off by the end of the text is refused too.
  if (n == 0 || i + n > text.size() || (n == 2 && c < 0xC2)) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  // E0 followed by less than A0 is an overlong three-byte form; ED followed by A0 or more would
  // encode a UTF-16 surrogate.
  if (n == 3 && ((c == 0xE0 && byte(i + 1) < 0xA0) || (c == 0xED && byte(i + 1) >= 0xA0))) return 0;
  // F0 followed by less than 90 is overlong; F4 followed by 90 or more, or any lead byte above F4,
  // lies beyond U+10FFFF.
  if (n == 4 && ((c == 0xF0 && byte(i + 1) < 0x90) || c > 0xF4 || (c == 0xF4 && byte(i + 1) >= 0x90))) return 0;
  return n;
}

constexpr std::string_view kStyles = R"(
:root { --ink: #1b1b1b; --line: #c8c8c8; --soft: #f3f3f3; --refuel: #1f7a33; --drain: #b3261e; --curve: #1d5fa8; }
* { box-sizing: border-box; }
body { font: 14px/1.4 "DejaVu Sans", "Segoe UI", Arial, sans-serif; color: var(--ink); margin: 24px auto; max-width: 190mm; padding: 0 8px; }
h1 { font-size: 22px; margin: 0 0 4px; }
h2 { font-size: 16px; margin: 20px 0 6px; border-bottom: 1px solid var(--line); padding-bottom: 2px; }
p.meta { color: #555; margin: 2px 0; }
table { border-collapse: collapse; width: 100%; margin: 4px 0; }
th, td { border: 1px solid var(--line); padding: 3px 6px; text-align: left; vertical-align: top; overflow-wrap: break-word; }
table.compact { font-size: 12px; } table.compact th, table.compact td { padding: 2px 4px; }
td.when { white-space: nowrap; }
thead th { background: var(--soft); }
td.num, th.num { text-align: right; white-space: nowrap; }
table.fields th { width: 38%; font-weight: normal; color: #444; background: var(--soft); }
table.sortable thead th { cursor: pointer; }
tr.refuel td.kind { color: var(--refuel); } tr.drain td.kind { color: var(--drain); }
tr.failed td { background: #fdecea; }
tfoot td { font-weight: bold; background: var(--soft); }
figure { margin: 6px 0; } figcaption { color: #555; font-size: 12px; }
svg { width: 100%; height: auto; display: block; }
svg text { font: 11px "DejaVu Sans", Arial, sans-serif; fill: #333; }
.note { color: #555; font-size: 12px; }
.warn { color: var(--drain); }
.columns { columns: 4; column-gap: 12px; } .columns table { break-inside: avoid; margin-top: 0; }
.signatures { display: grid; grid-template-columns: 1fr 1fr; gap: 28px 40px; margin-top: 56px; }
.signatures div { border-top: 1px solid var(--ink); padding-top: 2px; font-size: 12px; color: #444; }
@page { size: A4; margin: 15mm 12mm 15mm 15mm; }
@media print {
  body { margin: 0; max-width: none; padding: 0; font-size: 11pt; }
  tr, figure, .signatures, .keep { break-inside: avoid; }
  h2 { break-after: avoid; }
  thead { display: table-header-group; }
  a { color: inherit; text-decoration: none; }
}
)";

// A click sorts the body rows by that column, preferring a cell's data-sort attribute to its text.
// Two keys that parse as numbers compare numerically; otherwise they compare by Russian collation.
// A heading not marked ascending sorts ascending, the next click descending. Appending the rows in
// their new order moves them.
constexpr std::string_view kSortScript = R"(<script>
document.querySelectorAll('table.sortable').forEach(function (table) {
  table.querySelectorAll('thead th').forEach(function (th, column) {
    th.addEventListener('click', function () {
      var body = table.tBodies[0], rows = Array.prototype.slice.call(body.rows);
      var down = th.getAttribute('aria-sort') !== 'ascending';
      var key = function (row) { var cell = row.cells[column]; return cell ? (cell.getAttribute('data-sort') || cell.textContent) : ''; };
      rows.sort(function (a, b) {
        var x = key(a), y = key(b), nx = parseFloat(x), ny = parseFloat(y);
        var order = (!isNaN(nx) && !isNaN(ny)) ? nx - ny : x.localeCompare(y, 'ru');
        return down ? order : -order;
      });
      table.querySelectorAll('thead th').forEach(function (other) { other.removeAttribute('aria-sort'); });
      th.setAttribute('aria-sort', down ? 'ascending' : 'descending');
      rows.forEach(function (row) { body.appendChild(row); });
    });
  });
});
</script>
)";

// Expects RuNumber's text: an optional '-', digits and an optional ',' fraction. Example: in
// "-12345,6" end is 6 (the comma) and begin is 1, so one thin space goes in at 3, giving "-12
// 345,6".
std::string WithThousands(std::string digits) {
  const size_t point = digits.find(',');
  size_t end = point == std::string::npos ? digits.size() : point;
  const size_t begin = digits[0] == '-' ? 1 : 0;
  if (end - begin <= 4) return digits;  // "1234" reads better than "1 234" in a table
  while (end > begin + 3) {
    end -= 3;
    digits.insert(end, "\u2009");
  }
  return digits;
}

}  // namespace

std::string Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // i advances by the sequence length, so a multi-byte character is copied whole.
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    const size_t n = Utf8Length(text, i);
    // An invalid byte is replaced and skipped on its own, so decoding starts again at the next
    // byte.
    if (n == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        // Only a single-byte character can be a C0 control or DEL; each becomes a space rather
        // than being dropped, so neighbouring words stay apart.
        if (n == 1 && (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)) out += ' ';
        else out.append(text.substr(i, n));
    }
    i += n;
  }
  return out;
}

std::string RuNumber(double value, int decimals) {
  if (!std::isfinite(value)) return "—";
  std::string text = tank::NumberText(value, decimals);
  // A "-0" from NumberText is shown as plain "0".
  if (text == "-0") text = "0";
  for (char& c : text) {
    if (c == '.') c = ',';
  }
  // Grouping runs before the minus is swapped, because WithThousands recognises the sign only as
  // an ASCII '-'.
  text = WithThousands(text);
  // U+2212 takes three bytes in UTF-8, so this one-byte hyphen is replaced by three bytes.
  if (text[0] == '-') text.replace(0, 1, "\u2212");
  return text;
}

std::string RuSigned(double value, int decimals) {
  const std::string text = RuNumber(value, decimals);
  // The check is on the formatted text, so a value such as 0.01 that prints as "0" gets no plus; a
  // negative value already carries its minus from RuNumber.
  return value > 0 && text != "0" ? "+" + text : text;
}

std::string PageStart(std::string_view title, std::string_view extraCss) {
  std::string s = "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n";
  s += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  // extraCss goes in unescaped after the shared styles, so its rules win over shared rules of
  // equal specificity.
  s += "<title>" + Escaped(title) + "</title>\n<style>";
  s += kStyles;
  s += extraCss;
  s += "</style>\n</head>\n<body>\n";
  return s;
}

std::string PageEnd(bool sortable) {
  std::string s;
  if (sortable) s += kSortScript;
  return s + "</body>\n</html>\n";
}

std::string FieldRow(std::string_view label, std::string_view value) {
  return "<tr><th>" + Escaped(label) + "</th><td>" + (value.empty() ? std::string("—") : Escaped(value)) +
         "</td></tr>\n";
}

}  // namespace zentrel::documents
