#include "tank/table_formats.h"

#include <cmath>

#include "foundation/file.h"
#include "foundation/json_value.h"
#include "tank/export_points.h"
#include "tank/number_text.h"
#include "tank/traccar_expression.h"

namespace zentrel::tank {
namespace {

struct Table {
  const CalibrationTable& points;  // rising levels
  int levelDecimals;
  std::string Level(size_t i) const { return NumberText(points[i].level, levelDecimals); }
  std::string Litres(size_t i) const { return NumberText(points[i].litres); }
};

std::string Csv(const Table& t) {
  std::string out = "level,litres\n";
  for (size_t i = 0; i < t.points.size(); ++i) out += t.Level(i) + "," + t.Litres(i) + "\n";
  return out;
}

std::string Xy(const Table& t) {
  std::string out;
  for (size_t i = 0; i < t.points.size(); ++i) out += t.Level(i) + "\t" + t.Litres(i) + "\n";
  return out;
}

double Slope(const TablePoint& a, const TablePoint& b) { return (b.litres - a.litres) / (b.level - a.level); }

std::string Row(const std::string& x, double a, double b) {
  return "{\"x\":" + x + ",\"a\":" + PreciseText(a) + ",\"b\":" + PreciseText(b) + "}";
}

// One row per segment, each holding from its x up to the next row's x; closed at both ends by a
// flat row, so no level reads beyond the table's first or last litres (a row has no end of its
// own: the last segment's would keep rising above the top).
std::string WialonRows(const Table& t, const std::string& indent) {
  const CalibrationTable& p = t.points;
  std::vector<std::string> rows;
  if (p.front().level > 0) rows.push_back(Row("0", 0, p.front().litres));
  for (size_t i = 0; i + 1 < p.size(); ++i) {
    const double a = Slope(p[i], p[i + 1]);
    rows.push_back(Row(t.Level(i), a, p[i].litres - a * p[i].level));
  }
  rows.push_back(Row(t.Level(p.size() - 1), 0, p.back().litres));
  std::string out = "[";
  for (size_t i = 0; i < rows.size(); ++i) out += (i ? ",\n" : "\n") + indent + rows[i];
  return out + "\n" + indent.substr(1) + "]";
}

// The unit properties file: one fuel level sensor ("t"), litres ("m"), the bounds applied after
// the calculation (flag 0x40) so that they hold litres.
std::string WialonUnit(const Table& t, const ExportOptions& o) {
  const double lower = o.wialonLower.value_or(0);
  const double upper = o.wialonUpper.value_or(t.points.back().litres);
  const std::string config = "{\"lower_bound\":" + NumberText(lower) + ",\"upper_bound\":" + NumberText(upper) +
                             ",\"appear_in_popup\":true}";
  return "{\"type\":\"avl_unit\",\"version\":\"b4\",\"mu\":0,\n"
         " \"sensors\":[{\"id\":1,\"n\":" + json::Quoted(o.wialonSensorName) +
         ",\"t\":\"fuel level\",\"d\":\"\",\"m\":\"л\",\"p\":" + json::Quoted(o.wialonParameter) +
         ",\"f\":64,\"c\":" + json::Quoted(config) + ",\"vt\":1,\"vs\":0,\n  \"tbl\":" + WialonRows(t, "   ") +
         "}]}\n";
}

std::string NavixyData(const Table& t) {
  std::string out = "[";
  for (size_t i = 0; i < t.points.size(); ++i) {
    out += (i ? ",\n " : "\n ");
    out += "{\"in\":" + t.Level(i) + ",\"out\":" + t.Litres(i) + "}";
  }
  return out + "\n]";
}

bool NavixyRequest(const Table& t, const ExportOptions& o, std::string& out, std::string& error) {
  if (!o.navixyTrackerId || !o.navixySensorId) {
    error = "the Navixy request needs --navixy-tracker ID and --navixy-sensor ID";
    return false;
  }
  // The API key stays out of the file: the user puts it in place of the word.
  out = "{\"hash\":\"API_KEY\",\"tracker_id\":" + std::to_string(*o.navixyTrackerId) +
        ",\"sensor_id\":" + std::to_string(*o.navixySensorId) + ",\"data\":" + NavixyData(t) + "}\n";
  return true;
}

bool ValidAttributeName(std::string_view name) {
  if (name.empty() || name.size() > 64 || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (!ok) return false;
  }
  return true;
}

bool Traccar(const Table& t, const ExportOptions& o, std::string& out, std::string& error,
             std::vector<std::string>& notes) {
  // The name goes into an expression the platform evaluates: only a plain identifier.
  if (!ValidAttributeName(o.traccarInput)) {
    error = "the Traccar attribute name must be letters, digits and _";
    return false;
  }
  TraccarExpression e = MakeTraccarExpression(t.points, o.traccarInput, t.levelDecimals);
  if (e.text.empty()) {
    error = e.error;
    return false;
  }
  if (!e.note.empty()) notes.push_back(e.note);
  out = std::move(e.text);
  return true;
}

std::string Joined(const std::vector<std::string>& errors) {
  std::string text;
  for (const std::string& e : errors) text += (text.empty() ? "" : "; ") + e;
  return text;
}

}  // namespace

const std::vector<FormatInfo>& TableFormats() {
  static const std::vector<FormatInfo> formats = {
      {TableFormat::Csv, "csv", "level,litres rows (our own; convert-table reads it back)"},
      {TableFormat::Wialon, "wialon", "Wialon unit properties file (WLP) with a fuel level sensor and its table"},
      {TableFormat::WialonTbl, "wialon-tbl", "Wialon \"tbl\" rows {x, a, b} for the unit/update_sensor API call"},
      {TableFormat::Navixy, "navixy", "Navixy calibration data: [{\"in\": level, \"out\": litres}, ...]"},
      {TableFormat::NavixyRequest, "navixy-request",
       "Navixy request body for tracker/sensor/calibration_data/update (--navixy-tracker, --navixy-sensor)"},
      {TableFormat::Traccar, "traccar", "Traccar computed attribute expression for \"fuel\" (litres, JEXL)"},
      {TableFormat::Xy, "xy", "X<tab>Y lines to copy into a platform's table editor"},
  };
  return formats;
}

std::optional<TableFormat> FormatByName(std::string_view name) {
  for (const FormatInfo& f : TableFormats()) {
    if (f.name == name) return f.format;
  }
  return std::nullopt;
}

bool ExportTable(const CalibrationTable& table, TableFormat format, std::string& out, std::string& error,
                 const ExportOptions& options, std::vector<std::string>* notes) {
  ExportPoints points = PointsForExport(table);
  if (!points.errors.empty()) {
    error = Joined(points.errors);
    return false;
  }
  std::vector<std::string> said = points.notes;
  const Table t{points.points, points.levelDecimals};
  bool ok = true;
  switch (format) {
    case TableFormat::Csv: out = Csv(t); break;
    case TableFormat::Xy: out = Xy(t); break;
    case TableFormat::Wialon: out = WialonUnit(t, options); break;
    case TableFormat::WialonTbl: out = WialonRows(t, "  ") + "\n"; break;
    case TableFormat::Navixy: out = NavixyData(t) + "\n"; break;
    case TableFormat::NavixyRequest: ok = NavixyRequest(t, options, out, error); break;
    case TableFormat::Traccar: ok = Traccar(t, options, out, error, said); break;
  }
  if (ok && notes) notes->insert(notes->end(), said.begin(), said.end());
  return ok;
}

bool WriteTableFile(const std::string& path, const CalibrationTable& table, TableFormat format, std::string& error,
                    const ExportOptions& options, std::vector<std::string>* notes) {
  std::string text;
  if (!ExportTable(table, format, text, error, options, notes)) return false;
  if (!WriteFileAtomically(path, text, 0644)) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace zentrel::tank
