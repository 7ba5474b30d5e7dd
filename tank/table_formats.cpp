#include "tank/table_formats.h"

#include <cmath>

#include "foundation/file.h"
#include "tank/number_text.h"
#include "tank/session_store.h"

namespace zentrel::tank {
namespace {

// Points are numbered as in the level-ordered table.
bool StrictlyRising(const CalibrationTable& table, std::string& error) {
  if (table.size() < 2) {
    error = "the table needs at least 2 points";
    return false;
  }
  for (size_t i = 1; i < table.size(); ++i) {
    if (table[i].level > table[i - 1].level) continue;
    error = "points " + std::to_string(i) + " and " + std::to_string(i + 1) + " have the same level " +
            NumberText(table[i].level) + "; this format needs a different level at every point";
    return false;
  }
  return true;
}

std::string Csv(const CalibrationTable& table) {
  std::string out = "level,litres\n";
  for (const TablePoint& p : table) out += NumberText(p.level) + "," + NumberText(p.litres) + "\n";
  return out;
}

double Slope(const TablePoint& a, const TablePoint& b) { return (b.litres - a.litres) / (b.level - a.level); }

std::string Wialon(const CalibrationTable& table) {
  // One row per segment: each row holds from its x up to the next row's x; the last segment's
  // row reaches the last point.
  std::string out = "[";
  for (size_t i = 0; i + 1 < table.size(); ++i) {
    const double a = Slope(table[i], table[i + 1]);
    const double b = table[i].litres - a * table[i].level;
    out += (i ? ",\n " : "\n ");
    out += "{\"x\":" + NumberText(table[i].level) + ",\"a\":" + PreciseText(a) + ",\"b\":" + PreciseText(b) + "}";
  }
  return out + "\n]\n";
}

std::string Navixy(const CalibrationTable& table) {
  std::string out = "[";
  for (size_t i = 0; i < table.size(); ++i) {
    out += (i ? ",\n " : "\n ");
    out += "{\"in\":" + NumberText(table[i].level) + ",\"out\":" + NumberText(table[i].litres) + "}";
  }
  return out + "\n]\n";
}

std::string Traccar(const CalibrationTable& table, const std::string& input) {
  // in <= x0 ? y0 : (in <= x1 ? y0 + (in - x0) * s0 : (... : yN)); no value, no result.
  std::string body;
  for (size_t i = 0; i < table.size(); ++i) {
    const std::string x = NumberText(table[i].level);
    if (i == 0) {
      body += input + " <= " + x + " ? " + NumberText(table[0].litres) + " : (";
      continue;
    }
    const TablePoint& lo = table[i - 1];
    body += input + " <= " + x + " ? " + NumberText(lo.litres) + " + (" + input + " - " + NumberText(lo.level) + ") * " +
            PreciseText(Slope(lo, table[i])) + " : (";
  }
  body += NumberText(table.back().litres) + std::string(table.size(), ')');
  return input + " != null ? (" + body + ") : null\n";
}

bool ValidAttributeName(std::string_view name) {
  if (name.empty() || name.size() > 64 || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

const std::vector<FormatInfo>& TableFormats() {
  static const std::vector<FormatInfo> formats = {
      {TableFormat::Csv, "csv", "level,litres rows (our own; convert-table reads it back)"},
      {TableFormat::Wialon, "wialon", "Wialon calculation table: the \"tbl\" rows {x, a, b} of unit/update_sensor"},
      {TableFormat::Navixy, "navixy", "Navixy sensor calibration data: [{\"in\": level, \"out\": litres}, ...]"},
      {TableFormat::Traccar, "traccar", "Traccar computed attribute expression (piecewise linear, JEXL)"},
  };
  return formats;
}

std::optional<TableFormat> FormatByName(std::string_view name) {
  for (const FormatInfo& f : TableFormats()) {
    if (f.name == name) return f.format;
  }
  return std::nullopt;
}

bool ExportTable(const CalibrationTable& unordered, TableFormat format, std::string& out, std::string& error,
                 const ExportOptions& options) {
  const CalibrationTable table = SortedByLevel(unordered);
  if (format == TableFormat::Csv) {
    out = Csv(table);
    return true;
  }
  if (!StrictlyRising(table, error)) return false;
  switch (format) {
    case TableFormat::Wialon: out = Wialon(table); return true;
    case TableFormat::Navixy: out = Navixy(table); return true;
    case TableFormat::Traccar:
      // The name goes into an expression the platform evaluates: only a plain identifier.
      if (!ValidAttributeName(options.traccarInput)) {
        error = "the Traccar attribute name must be letters, digits and _";
        return false;
      }
      out = Traccar(table, options.traccarInput);
      return true;
    case TableFormat::Csv: break;
  }
  return false;
}

bool WriteTableFile(const std::string& path, const CalibrationTable& table, TableFormat format, std::string& error,
                    const ExportOptions& options) {
  std::string text;
  if (!ExportTable(table, format, text, error, options)) return false;
  if (!WriteFileAtomically(path, text, 0644)) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

std::optional<CalibrationTable> ImportCsv(std::string_view text, std::string* error) {
  auto fail = [error](std::string why) -> std::optional<CalibrationTable> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (text.size() > kMaxCsvBytes) return fail("file too large");
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  CalibrationTable table;
  size_t lineNo = 0;
  bool headerAllowed = true;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++lineNo;
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    const size_t sep = line.find_first_of(",;\t");
    auto level = sep == std::string_view::npos ? std::nullopt : ParseNumber(line.substr(0, sep));
    auto litres = sep == std::string_view::npos ? std::nullopt : ParseNumber(line.substr(sep + 1));
    if (!level || !litres) {
      if (headerAllowed) {
        headerAllowed = false;
        continue;
      }
      return fail("line " + std::to_string(lineNo) + " is not \"level,litres\"");
    }
    headerAllowed = false;
    if (std::fabs(*level) > kMaxCsvValue || std::fabs(*litres) > kMaxCsvValue) {
      return fail("line " + std::to_string(lineNo) + " holds a number beyond " + NumberText(kMaxCsvValue));
    }
    if (table.size() >= kMaxCsvRows) return fail("more than " + std::to_string(kMaxCsvRows) + " rows");
    table.push_back({*level, *litres});
  }
  if (table.empty()) return fail("no points");
  return SortedByLevel(std::move(table));
}

std::optional<CalibrationTable> LoadCsvTable(const std::string& path, std::string* error) {
  std::string text;
  if (!ReadSmallFile(path, kMaxCsvBytes, text)) {
    if (error) *error = "cannot read " + path;
    return std::nullopt;
  }
  return ImportCsv(text, error);
}

}  // namespace zentrel::tank
