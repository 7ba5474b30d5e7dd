#pragma once
// Writing CSV for spreadsheets; reading it is foundation/csv_reader's.
#include <string>
#include <string_view>
#include <vector>

#include "foundation/csv_reader.h"

namespace zentrel::fleet {

// One record with its line end ("\n"); fields are quoted only when they need it.
std::string CsvLine(const std::vector<std::string>& fields);

// A cell as a spreadsheet may safely open it: one beginning with = + - @, a tab or a carriage
// return (or with the apostrophe this adds) gets a leading apostrophe, so it is never taken for
// a formula; control characters are dropped. CellFromSpreadsheet takes the apostrophe off again.
std::string SpreadsheetCell(std::string_view text);
std::string CellFromSpreadsheet(std::string_view cell);

}  // namespace zentrel::fleet
