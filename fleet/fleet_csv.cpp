/*
 * Writes CSV lines, quoting a field only when it needs it, and makes text cells that a spreadsheet
 * will not take for formulas. SpreadsheetCell adds a leading apostrophe and CellFromSpreadsheet
 * strips one.
 */
#include "fleet/fleet_csv.h"

namespace zentrel::fleet {

std::string CsvLine(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += ',';
    const std::string& f = fields[i];
    // Only a comma, a quote or a line break needs quoting; inside quotes each quote is doubled, so
    // a"b becomes "a""b".
    if (f.find_first_of(",\"\r\n") == std::string::npos) {
      out += f;
      continue;
    }
    out += '"';
    for (char c : f) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out + "\n";
}

std::string SpreadsheetCell(std::string_view text) {
  std::string cell;
  // Text that already begins with an apostrophe gets a second one, so stripping one in
  // CellFromSpreadsheet gives the text back.
  if (!text.empty() && std::string_view("=+-@\t\r'").find(text.front()) != std::string_view::npos) cell += '\'';
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) cell += c;
  }
  return cell;
}

std::string CellFromSpreadsheet(std::string_view cell) {
  if (!cell.empty() && cell.front() == '\'') cell.remove_prefix(1);
  return std::string(cell);
}

}  // namespace zentrel::fleet
