/*
 * Writes a calibration table in a chosen format and returns the Russian line that reports the
 * result. ExportTableFile takes the format from TableFileTypes by index and first converts the
 * table with tank::ExportTable. When conversion fails, Reason explains it by checking the table
 * again, and the file is not written. Only a successful conversion reaches tank::WriteTableFile,
 * and the export's notes are added to the success line. The sensor functions send the sensor's own
 * table through the same path.
 */
#include "ui/behaviour/table_export.h"

#include "tank/export_points.h"
#include "tank/number_text.h"
#include "tank/sensor_table.h"
#include "tank/table_formats.h"
#include "tank/traccar_expression.h"
#include "ui/behaviour/tank_window_rules.h"

namespace zentrel {
namespace {

// Why a table cannot go out; the module's own reason is for the command line.
std::string Reason(const tank::CalibrationTable& table, tank::TableFormat format) {
  // Having fewer than two points with different levels is the first reason checked.
  const tank::ExportPoints points = tank::PointsForExport(table);
  if (points.points.size() < 2) return "в таблице меньше двух точек с разным уровнем";
  const tank::CalibrationTable sorted = tank::SortedByLevel(table);
  std::string levels;
  // Only inner duplicates are listed: a repeat of the first or last level is skipped, and each
  // level is named once, at its second occurrence. Example: levels 0, 5, 5, 5, 9 list 5 once.
  for (size_t i = 1; i + 1 < sorted.size(); ++i) {
    const bool repeated = sorted[i].level == sorted[i - 1].level && sorted[i].level != sorted.front().level &&
                          sorted[i].level != sorted.back().level;
    if (repeated && (i < 2 || sorted[i - 2].level != sorted[i].level)) {
      levels += (levels.empty() ? "" : ", ") + tank::LevelText(sorted[i].level);
    }
  }
  if (!levels.empty()) {
    return "внутри таблицы у нескольких точек один уровень (" + levels +
           "), а этот формат требует разные уровни";
  }
  // Any other failure in the Traccar format is reported as an expression that is too long.
  if (format == tank::TableFormat::Traccar) {
    return "выражение Traccar не укладывается в 4000 знаков даже с погрешностью 0,5 % объёма";
  }
  return "таблица не преобразуется в этот формат";
}

}  // namespace

TableExportResult ExportTableFile(const std::string& path, const std::string& shownPath,
                                  const tank::CalibrationTable& table, size_t typeIndex) {
  const auto& types = TableFileTypes();
  // An index past the list gives a not-saved line instead of being used.
  if (typeIndex >= types.size()) return {false, TableNotSavedText(shownPath, "неизвестный тип файла")};
  const tank::TableFormat format = types[typeIndex].format;
  std::string text, error;
  std::vector<std::string> notes;
  // The module's own error text is dropped here, and Reason's Russian explanation is shown
  // instead.
  if (!tank::ExportTable(table, format, text, error, {}, &notes)) {
    return {false, TableNotSavedText(shownPath, Reason(table, format))};
  }
  if (!tank::WriteTableFile(path, table, format, error)) return {false, TableNotSavedText(shownPath, "файл не удалось записать")};
  std::string said = TableSavedText(shownPath);
  for (const std::string& note : notes) said += ". " + note;
  return {true, said};
}

// Only the row count is checked here; the format's own checks happen at export.
bool SensorTableExportable(const SensorParameters& parameters) { return tank::SensorOwnTable(parameters).size() >= 2; }

// Type index 0 is the CSV entry, which has no suffix, so the name ends in ".csv".
std::string SensorTableFileName(const std::string& sensorId) { return TableFileName("table-" + sensorId, 0); }

TableExportResult ExportSensorTable(const std::string& path, const std::string& shownPath,
                                    const SensorParameters& parameters, size_t typeIndex) {
  return ExportTableFile(path, shownPath, tank::SensorOwnTable(parameters), typeIndex);
}

}  // namespace zentrel
