#pragma once
// CSV as spreadsheets write it: fields separated by one character, fields holding the separator,
// quotes or line ends in double quotes (a quote inside doubled), CR LF or LF line ends, a UTF-8
// byte-order mark at the start, blank lines skipped. Every CSV the program reads goes through here.
#include <string>
#include <string_view>
#include <vector>

namespace zentrel {

struct CsvRecord {
  int line = 0;  // where the record starts (from 1)
  std::vector<std::string> fields;
};

std::vector<CsvRecord> ReadCsvRecords(std::string_view text, char separator = ',');

// The text without a UTF-8 byte-order mark.
std::string_view WithoutBom(std::string_view text);
// UTF-8 text as it is; anything that is not valid UTF-8 is taken for Windows-1251 (what a Russian
// spreadsheet saves as "CSV") and converted. A byte-order mark is dropped.
std::string CsvTextAsUtf8(std::string_view bytes);

}  // namespace zentrel
