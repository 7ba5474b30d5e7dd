#pragma once
// CSV as spreadsheets write it: comma-separated, fields with commas, quotes or line ends in double
// quotes (a quote inside doubled), CR LF or LF line ends, blank lines skipped.
#include <string>
#include <string_view>
#include <vector>

namespace zentrel::cli {

struct CsvRecord {
  int line = 0;  // where the record starts (from 1)
  std::vector<std::string> fields;
};

std::vector<CsvRecord> ReadCsv(std::string_view text);
// One record with its line end ("\n"); fields are quoted only when they need it.
std::string CsvLine(const std::vector<std::string>& fields);

}  // namespace zentrel::cli
