#pragma once
// Writing a calibration table to a file of a chosen type, with the Russian line that says how it
// went: the tank window's export and the calibration-table page's share it.
#include <string>

#include "tank/calibration_table.h"

namespace zentrel {

struct TableExportResult {
  bool written = false;
  std::string text;  // for the user (UTF-8)
};

// `path` in the file system's encoding, `shownPath` as the user reads it; `typeIndex` into
// TableFileTypes().
TableExportResult ExportTableFile(const std::string& path, const std::string& shownPath,
                                  const tank::CalibrationTable& table, size_t typeIndex);

}  // namespace zentrel
