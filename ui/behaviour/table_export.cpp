#include "ui/behaviour/table_export.h"

#include "tank/number_text.h"
#include "tank/sensor_table.h"
#include "tank/table_formats.h"
#include "ui/behaviour/tank_window_rules.h"

namespace zentrel {
namespace {

// Why a table cannot go out in a format that needs a different level at every point; the
// module's own reason is for the command line.
std::string Reason(const tank::CalibrationTable& table) {
  if (table.size() < 2) return "в таблице меньше двух точек";
  const tank::CalibrationTable sorted = tank::SortedByLevel(table);
  for (size_t i = 1; i < sorted.size(); ++i) {
    if (sorted[i].level > sorted[i - 1].level) continue;
    return "у двух точек один уровень " + tank::LevelText(sorted[i].level) + ", а этот формат требует разные уровни";
  }
  return "таблица не преобразуется в этот формат";
}

}  // namespace

TableExportResult ExportTableFile(const std::string& path, const std::string& shownPath,
                                  const tank::CalibrationTable& table, size_t typeIndex) {
  const auto& types = TableFileTypes();
  if (typeIndex >= types.size()) return {false, TableNotSavedText(shownPath, "неизвестный тип файла")};
  std::string text, error;
  if (!tank::ExportTable(table, types[typeIndex].format, text, error)) return {false, TableNotSavedText(shownPath, Reason(table))};
  if (!tank::WriteTableFile(path, table, types[typeIndex].format, error))
    return {false, TableNotSavedText(shownPath, "файл не удалось записать")};
  return {true, TableSavedText(shownPath)};
}

bool SensorTableExportable(const SensorParameters& parameters) { return tank::SensorOwnTable(parameters).size() >= 2; }

std::string SensorTableFileName(const std::string& sensorId) { return TableFileName("table-" + sensorId, 0); }

TableExportResult ExportSensorTable(const std::string& path, const std::string& shownPath,
                                    const SensorParameters& parameters, size_t typeIndex) {
  return ExportTableFile(path, shownPath, tank::SensorOwnTable(parameters), typeIndex);
}

}  // namespace zentrel
