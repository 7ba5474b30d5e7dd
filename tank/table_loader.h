#pragma once
// The one reader of a calibration table file for every front end (the log window, fuel-report,
// log --table, convert-table, the fleet): the content decides, not the name. A stored calibration
// session (JSON) gives its table; anything else is read as a CSV table.
#include <optional>
#include <string>
#include <string_view>

#include "tank/calibration_table.h"
#include "tank/session_store.h"

namespace zentrel::tank {

enum class TableOrigin { Csv, Session };

struct LoadedTable {
  CalibrationTable table;
  TableOrigin origin = TableOrigin::Csv;
  std::optional<StoredSession> session;  // Session: the whole stored session (points, checks)
};

// Nothing with the reason in `error` when the file cannot be read or is neither form. A FIFO or a
// device is refused before it is read.
std::optional<LoadedTable> LoadTableFile(const std::string& path, std::string* error = nullptr);
std::optional<LoadedTable> ParseTableText(std::string_view text, std::string* error = nullptr);

// "CSV table" or "calibration session of E123456" (English), for the command line.
std::string TableOriginText(const LoadedTable& table);

}  // namespace zentrel::tank
