/*
 * Chooses a table file's reader by its content. Text whose first non-blank character, after an
 * optional UTF-8 byte-order mark, is "{" is parsed as a stored session and turned into a table
 * through a TankSession; anything else goes to ImportCsv. LoadTableFile reads the bytes and hands
 * them to ParseTableText, and TableOriginText describes the result for the command line.
 */
#include "tank/table_loader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "foundation/error_codes.h"
#include "foundation/file.h"
#include "tank/table_formats.h"
#include "tank/tank_session.h"

namespace zentrel::tank {
namespace {

// A session file is a JSON object; no CSV table starts with "{".
bool LooksLikeJson(std::string_view text) {
  // The mark is skipped so that a byte-order mark does not hide the "{"; empty or all-blank text
  // is never taken for JSON.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const size_t first = text.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && text[first] == '{';
}

}  // namespace

std::optional<LoadedTable> ParseTableText(std::string_view text, std::string* error) {
  LoadedTable out;
  if (LooksLikeJson(text)) {
    std::optional<StoredSession> session = ParseSession(text, error);
    if (!session) return std::nullopt;
    // The session's table keeps the points in capture order, whereas a CSV import comes back
    // sorted by level.
    out.table = TankSession(session->params, session->points).Table();
    out.origin = TableOrigin::Session;
    out.session = std::move(session);
    return out;
  }
  std::optional<CalibrationTable> table = ImportCsv(text, error);
  if (!table) return std::nullopt;
  out.table = std::move(*table);
  return out;
}

std::optional<LoadedTable> LoadTableFile(const std::string& path, std::string* error) {
  // The cap is the larger of the two limits because the form of the file is not known until its
  // bytes are read.
  const std::optional<std::string> text = ReadFileBytes(path, std::max(kMaxCsvBytes, kMaxSessionFileBytes));
  if (!text) {
    // errno is saved at once so that building the message cannot change it; kErrNotRegularFile
    // gets its own wording.
    const int why = errno;
    if (error)
      *error = why == static_cast<int>(kErrNotRegularFile) ? "not a file (a FIFO or a device)"
                                                           : "cannot read " + path + ": " + std::strerror(why);
    return std::nullopt;
  }
  return ParseTableText(*text, error);
}

std::string TableOriginText(const LoadedTable& table) {
  if (table.origin == TableOrigin::Csv) return "CSV table";
  // A session without a sensor id, or a LoadedTable with Session origin but no session, gives the
  // plain "calibration session".
  const std::string sensor = table.session ? table.session->params.sensorId : std::string();
  return sensor.empty() ? "calibration session" : "calibration session of " + sensor;
}

}  // namespace zentrel::tank
