#pragma once
// A calibration table in the formats people paste it into: our CSV, and what the fleet platforms
// take, each as the platform documents it:
//   wialon         - a unit properties file (WLP: JSON, "type":"avl_unit") holding one fuel level
//                    sensor with the table, for the unit's "Import from WLP";
//   wialon-tbl     - the bare "tbl" rows {"x","a","b"} of the unit/update_sensor API call;
//                    Y = a*X + b from a row's x up to the next row's x;
//   navixy         - the "data" of tracker/sensor/calibration_data/update: [{"in","out"}, ...];
//   navixy-request - the whole body of that call (hash, tracker_id, sensor_id, data);
//   traccar        - a computed attribute's expression (JEXL), see traccar_expression.h;
//   xy             - X <tab> Y lines to copy into a platform's table editor.
// Every format, the CSV too, takes one point per level (export_points.h says how blind-zone
// points become one), levels written with the decimals that keep them apart.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tank/calibration_table.h"

namespace zentrel::tank {

enum class TableFormat { Csv, Wialon, WialonTbl, Navixy, NavixyRequest, Traccar, Xy };

struct FormatInfo {
  TableFormat format;
  std::string_view name;         // as --export takes it
  std::string_view description;  // for --help
};

const std::vector<FormatInfo>& TableFormats();
std::optional<TableFormat> FormatByName(std::string_view name);

struct ExportOptions {
  // The position attribute the tracker reports the sensor's level in (Traccar's expression).
  std::string traccarInput = "adc1";
  // Wialon's sensor: its name, the message parameter with the level, and the bounds applied to
  // the litres after calculation (default: 0 and the table's top litres).
  std::string wialonSensorName = "Топливо";
  std::string wialonParameter = "adc1";
  std::optional<double> wialonLower, wialonUpper;
  // Navixy's call: which tracker and which of its sensors.
  std::optional<uint64_t> navixyTrackerId, navixySensorId;
};

// The table in the format; false with every reason in `error` when it cannot be. `notes` gets
// what was done to the points on the way (Russian): blind zones kept by the rule, thinning.
bool ExportTable(const CalibrationTable& table, TableFormat format, std::string& out, std::string& error,
                 const ExportOptions& options = {}, std::vector<std::string>* notes = nullptr);
// Writes the export atomically.
bool WriteTableFile(const std::string& path, const CalibrationTable& table, TableFormat format, std::string& error,
                    const ExportOptions& options = {}, std::vector<std::string>* notes = nullptr);

// A CSV table: an optional header, then rows of level and litres. Separated by commas,
// semicolons or tabs (the first line's tab, else semicolon, else comma); with semicolons or tabs
// a decimal comma is read too. UTF-8 or Windows-1251, a byte-order mark, CR LF, quoted cells and
// a spreadsheet's empty trailing columns are fine. A first row is a header only when none of its
// cells is a number; its names (level/litres, уровень/литры, x/y, in/out) say which column is
// which. Blank lines are skipped; every other row that is not two numbers is an error, and the
// error lists them all.
std::optional<CalibrationTable> ImportCsv(std::string_view text, std::string* error = nullptr);
std::optional<CalibrationTable> LoadCsvTable(const std::string& path, std::string* error = nullptr);

constexpr size_t kMaxCsvRows = 10000;
constexpr size_t kMaxCsvBytes = 1 << 20;
constexpr double kMaxCsvValue = 1e9;  // no level or volume comes near it

}  // namespace zentrel::tank
