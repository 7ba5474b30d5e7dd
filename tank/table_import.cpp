// Reading a level/litres table from CSV as people have it: the program's own file, Excel's with
// Russian settings, a hand-written one.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "foundation/csv_reader.h"
#include "foundation/file.h"
#include "foundation/text_codec.h"
#include "tank/number_text.h"
#include "tank/session_store.h"
#include "tank/table_formats.h"

namespace zentrel::tank {
namespace {

// Tab, else semicolon, else comma: a semicolon file may hold decimal commas, a comma file never
// holds semicolons.
char SeparatorOf(std::string_view text) {
  // Only the first line, up to CR or LF, is examined, so separators that appear only in later rows
  // change nothing. Empty text gives ','.
  const std::string_view first = text.substr(0, text.find_first_of("\r\n"));
  if (first.find('\t') != std::string_view::npos) return '\t';
  return first.find(';') != std::string_view::npos ? ';' : ',';
}

// A CR is stripped only at the end, which cleans the last cell of a CR LF line.
std::string Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return std::string(s);
}

// A number as the file writes it; with a decimal comma allowed, also "1 234,5" (blanks or
// no-break spaces between thousands, as a spreadsheet shows them).
std::optional<double> CellNumber(const std::string& cell, bool decimalComma) {
  // With a decimal comma allowed, plain spaces and UTF-8 no-break spaces are removed before
  // parsing, so "1 234,5" is read from "1234,5".
  if (!decimalComma) return zentrel::ParseNumber(cell, kLooseNumber);
  std::string plain;
  for (size_t i = 0; i < cell.size(); ++i) {
    // Skipping here and in the loop step passes both bytes of the no-break space.
    if (cell.compare(i, 2, "\xC2\xA0") == 0) {
      ++i;
      continue;
    }
    if (cell[i] == ' ') continue;
    plain += cell[i];
  }
  return zentrel::ParseNumber(plain, kTypedNumber);
}

// Lower case for the Latin and Russian letters a header uses.
std::string Lower(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    // DecodeUtf8 advances i itself. Only A–Z, А–Я (+0x20) and Ё (to ё) change case; every other
    // code point is re-encoded as it is.
    char32_t cp = detail::DecodeUtf8(text.data(), text.size(), i);
    if (cp >= 'A' && cp <= 'Z') cp += 32;
    else if (cp >= 0x410 && cp <= 0x42F) cp += 0x20;
    else if (cp == 0x401) cp = 0x451;
    AppendUtf8(out, cp);
  }
  return out;
}

enum class Column { Unknown, Level, Litres };

// By the header's first word: the names this program writes and the usual ones.
Column ColumnNamed(const std::string& cell) {
  std::string name = Lower(Trimmed(cell));
  // Only the text before the first space, punctuation, bracket, underscore or hyphen counts:
  // "Уровень (код)" gives "уровень". With no such character the whole name stays.
  name = name.substr(0, name.find_first_of(" ,.(/[;_-"));
  static const char* const kLevel[] = {"level", "уровень", "уров", "x", "in", "показания", "код", "adc"};
  static const char* const kLitres[] = {"litres", "liters", "litre", "liter", "volume", "литры", "литров", "литр",
                                        "л",      "объём",  "объем", "y",     "out",    "топливо"};
  for (const char* n : kLevel) {
    if (name == n) return Column::Level;
  }
  for (const char* n : kLitres) {
    if (name == n) return Column::Litres;
  }
  return Column::Unknown;
}

// Cells that are numbers, or that try to be ("nan", "1,5" in a comma file): a row holding one is
// data, never a header.
bool LooksNumeric(const std::string& cell) {
  // "1,5" counts because it starts with a digit, and "-5" or ".5" count by their second character.
  // A lone "-" or "." does not count.
  const std::string t = Lower(Trimmed(cell));
  if (t.empty()) return false;
  if (t == "nan" || t == "inf" || t == "-inf" || t == "+inf" || t == "infinity") return true;
  return std::isdigit(static_cast<unsigned char>(t[0])) ||
         ((t[0] == '-' || t[0] == '+' || t[0] == '.') && t.size() > 1);
}

// Field indexes of level and litres within a record, and whether record 0 is a header. The default
// is level in column 0, litres in column 1, no header.
struct Layout {
  size_t level = 0, litres = 1;
  bool header = false;
};

// Any numeric-looking cell, or fewer than two cells, makes the record data. Otherwise it is a
// header, and "литры;уровень" swaps the columns (level 1, litres 0). Bad names are recorded as
// problems, but the layout is still returned.
Layout ReadHeader(const CsvRecord& first, std::vector<std::string>& problems) {
  Layout layout;
  if (first.fields.size() < 2 ||
      std::any_of(first.fields.begin(), first.fields.end(), LooksNumeric)) {
    return layout;
  }
  layout.header = true;
  const Column a = ColumnNamed(first.fields[0]), b = ColumnNamed(first.fields[1]);
  if (a == Column::Litres || b == Column::Level) {
    layout.level = 1;
    layout.litres = 0;
  }
  if (a == Column::Unknown && b == Column::Unknown) {
    problems.push_back("line " + std::to_string(first.line) + ": the header names neither a level nor a litres column "
                       "(level/litres, уровень/литры)");
  } else if (a == b) {
    problems.push_back("line " + std::to_string(first.line) + ": the header names the same column twice");
  }
  return layout;
}

void ReadRow(const CsvRecord& rec, const Layout& layout, bool decimalComma, CalibrationTable& table,
             std::vector<std::string>& problems) {
  const std::string where = "line " + std::to_string(rec.line) + ": ";
  // Empty trailing cells are dropped, but never below two: "10;20;;" passes, while "10;20;30" and
  // "10" fail.
  size_t used = rec.fields.size();
  while (used > 2 && Trimmed(rec.fields[used - 1]).empty()) --used;  // a spreadsheet's empty columns
  if (used != 2) {
    problems.push_back(where + "not two values (level and litres)");
    return;
  }
  const auto level = CellNumber(rec.fields[layout.level], decimalComma);
  const auto litres = CellNumber(rec.fields[layout.litres], decimalComma);
  if (!level || !litres) {
    // The quoted cell is the level cell when level failed, else the litres cell; when both fail,
    // only the level cell is quoted.
    problems.push_back(where + "\"" + Trimmed(rec.fields[level ? layout.litres : layout.level]) + "\" is not a number");
    return;
  }
  if (std::fabs(*level) > kMaxCsvValue || std::fabs(*litres) > kMaxCsvValue) {
    problems.push_back(where + "a number beyond " + NumberText(kMaxCsvValue));
    return;
  }
  table.push_back({*level, *litres});
}

// At most 20 problems are listed; 23 problems give 20 messages and "; and 3 more".
std::string Joined(const std::vector<std::string>& problems) {
  constexpr size_t kShown = 20;
  std::string text;
  for (size_t i = 0; i < problems.size() && i < kShown; ++i) text += (i ? "; " : "") + problems[i];
  if (problems.size() > kShown) text += "; and " + std::to_string(problems.size() - kShown) + " more";
  return text;
}

}  // namespace

// The steps run in order: a byte cap on the raw input, conversion to UTF-8, the separator,
// records, removal of all-blank records, a row cap, the header, then each row. Any problem fails
// the whole import, and the points are sorted only at the end.
std::optional<CalibrationTable> ImportCsv(std::string_view bytes, std::string* error) {
  auto fail = [error](std::string why) -> std::optional<CalibrationTable> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (bytes.size() > kMaxCsvBytes) return fail("file too large");
  const std::string text = CsvTextAsUtf8(bytes);
  const char separator = SeparatorOf(text);
  std::vector<CsvRecord> records = ReadCsvRecords(text, separator);
  std::erase_if(records, [](const CsvRecord& rec) {
    return std::all_of(rec.fields.begin(), rec.fields.end(), [](const std::string& f) { return Trimmed(f).empty(); });
  });
  // The +1 lets a table of exactly kMaxCsvRows rows carry a header; blank records have already
  // been removed before this count.
  if (records.size() > kMaxCsvRows + 1) return fail("more than " + std::to_string(kMaxCsvRows) + " rows");
  std::vector<std::string> problems;
  const Layout layout = records.empty() ? Layout{} : ReadHeader(records[0], problems);
  CalibrationTable table;
  for (size_t r = layout.header ? 1 : 0; r < records.size(); ++r) {
    // A decimal comma is allowed whenever the separator is a semicolon or a tab.
    ReadRow(records[r], layout, separator != ',', table, problems);
  }
  // Problems are reported before "no points", so a file of bad rows lists them. A file holding
  // only a header ends with "no points".
  if (!problems.empty()) return fail(Joined(problems));
  if (table.empty()) return fail("no points");
  return SortedByLevel(std::move(table));
}

std::optional<CalibrationTable> LoadCsvTable(const std::string& path, std::string* error) {
  // Every read failure, including one over the byte cap, becomes just "cannot read <path>".
  const std::optional<std::string> text = ReadFileBytes(path, kMaxCsvBytes);
  if (!text) {
    if (error) *error = "cannot read " + path;
    return std::nullopt;
  }
  return ImportCsv(*text, error);
}

}  // namespace zentrel::tank
