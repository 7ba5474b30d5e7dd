#include "apps/zentrel-cli/cli_fuel_report.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "apps/zentrel-cli/cli_documents.h"
#include "apps/zentrel-cli/cli_options.h"
#include "apps/zentrel-cli/cli_session.h"
#include "apps/zentrel-cli/json_writer.h"
#include "sensor_control/settings.h"
#include "sensor_data/log_import.h"
#include "foundation/file.h"
#include "tank/fuel_report.h"
#include "tank/fuel_report_csv.h"
#include "tank/number_text.h"
#include "tank/sensor_table.h"
#include "tank/table_formats.h"

namespace zentrel::cli {
namespace {

// A measurements file of a 30-day log is under 1 MB; far more is not one.
constexpr std::streamsize kMaxMeasurementsBytes = 64 << 20;

void Out(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  // Refused before it is read: a file from anywhere may be anything.
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxMeasurementsBytes) return false;
  in.seekg(0);
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  return true;
}

// Two decimals are finer than any tank's reading.
float Rounded(double v) { return static_cast<float>(std::round(v * 100) / 100); }

std::string Number(double v) { return tank::NumberText(v, 1); }

std::string JsonReport(const tank::FuelReport& r) {
  JsonWriter w;
  w.BeginObject();
  w.Field("unit", r.litres ? "l" : "units");
  w.Key("events").BeginArray();
  for (const tank::FuelEvent& e : r.events) {
    w.BeginObject();
    w.Field("kind", e.kind == tank::FuelEventKind::Refuel ? "refuel" : "drain");
    w.Field("start", tank::IsoUtc(e.start));
    w.Field("end", tank::IsoUtc(e.end));
    w.Field("before", Rounded(e.before));
    w.Field("after", Rounded(e.after));
    w.Field("change", Rounded(e.Change()));
    w.Field("uncertain", e.uncertain);
    w.EndObject();
  }
  w.EndArray();
  w.Field("consumed", Rounded(r.consumption.total));
  w.Field("first", tank::IsoUtc(r.first));
  w.Field("last", tank::IsoUtc(r.last));
  w.EndObject();
  return w.Text() + "\n";
}

std::string TextReport(const tank::FuelReport& r) {
  const std::string unit = r.litres ? " L" : " units";
  std::string out = "from " + tank::IsoUtc(r.first) + " to " + tank::IsoUtc(r.last) + ": " +
                    std::to_string(r.readings) + " readings, " + std::to_string(r.gaps) + " gaps\n";
  if (!r.litres) out += "no calibration table: volumes in sensor units\n";
  for (const tank::FuelEvent& e : r.events) {
    out += std::string(e.kind == tank::FuelEventKind::Refuel ? "refuel" : "drain ") + " " + tank::IsoUtc(e.start) +
           " .. " + tank::IsoUtc(e.end) + "  " + Number(e.before) + " -> " + Number(e.after) + unit + "  (" +
           (e.Change() >= 0 ? "+" : "") + Number(e.Change()) + ")" + (e.uncertain ? "  uncertain: next to a gap or the log's end" : "") +
           "\n";
  }
  if (r.events.empty()) out += "no refuels or drains\n";
  out += "consumed: " + Number(r.consumption.total) + unit + "\n";
  for (const tank::DailyConsumption& d : r.consumption.days)
    out += "  " + tank::IsoUtc(d.day).substr(0, 10) + ": " + Number(d.consumed) + unit + "\n";
  return out;
}

// The table of --table: a CSV file, or the sensor's own when a session is there to read it.
std::optional<tank::CalibrationTable> ReportTable(const FuelOptions& fuel, CliSession* session) {
  if (!fuel.table) return tank::CalibrationTable{};
  if (*fuel.table == kSensorTable && session) {
    CSensor& sensor = session->Sensor();
    if (session->RunOperation([&] { return sensor.SendParameterCommand(CmdGetTable, false); }) != kExitDone) {
      std::fprintf(stderr, "zentrel-cli: the sensor's table could not be read: %s\n", session->Reason().c_str());
      return std::nullopt;
    }
    tank::CalibrationTable table = tank::SensorOwnTable(sensor.Data());
    if (table.empty()) std::fprintf(stderr, "zentrel-cli: the sensor holds no table: the report is in sensor units\n");
    return table;
  }
  std::string error;
  auto loaded = tank::LoadCsvTable(*fuel.table, &error);
  if (!loaded) std::fprintf(stderr, "zentrel-cli: %s: %s\n", fuel.table->c_str(), error.c_str());
  return loaded;
}

tank::FuelReportParameters ReportParameters(const FuelOptions& fuel, bool litres) {
  tank::FuelReportParameters p;
  if (fuel.window) p.window = *fuel.window;
  p.minVolume = fuel.minVolume ? *fuel.minVolume : tank::DefaultMinVolume(litres);
  return p;
}

bool WriteReportCsv(const std::string& path, const tank::FuelReport& report) {
  if (WriteFileAtomically(path, tank::FuelReportCsv(report), 0644)) return true;
  std::fprintf(stderr, "zentrel-cli: cannot write %s\n", path.c_str());
  return false;
}

// The page of --html, when asked for; false when it could not be written.
bool WriteHtml(const Options& o, const SensorLog& log, const tank::CalibrationTable& table,
               const tank::FuelReportParameters& p, FuelPageSource source) {
  if (!o.fuel.html) return true;
  source.vehicle = o.tank.vehicle.value_or("");
  source.tableOrigin = TableOriginText(o.fuel.table, table);
  if (!WriteFuelPage(*o.fuel.html, log, table, p, source)) return false;
  if (!o.json && !o.quiet) std::fprintf(stderr, "page: %s\n", o.fuel.html->c_str());
  return true;
}

}  // namespace

bool ParseFuelOption(const std::string& arg, const std::function<bool(std::string&)>& value, FuelOptions& fuel,
                     std::string& error) {
  if (arg != "--table" && arg != "--report" && arg != "--html" && arg != "--min-volume" && arg != "--window") return false;
  std::string text;
  if (!value(text)) return true;
  if (arg == "--table" || arg == "--report" || arg == "--html") {
    if (text.empty()) error = arg + " needs a file";
    (arg == "--table" ? fuel.table : arg == "--report" ? fuel.report : fuel.html) = text;
    return true;
  }
  const auto number = tank::ParseNumber(text);
  if (arg == "--min-volume") {
    if (!number || *number <= 0 || *number > 1000000) error = "--min-volume takes a volume above 0";
    else fuel.minVolume = *number;
  } else {
    const bool odd = number && *number == std::floor(*number) && static_cast<long long>(*number) % 2 == 1;
    if (!odd || *number < tank::kMinWindow || *number > tank::kMaxWindow)
      error = "--window takes an odd number of entries from 1 to 31";
    else fuel.window = static_cast<int>(*number);
  }
  return true;
}

std::string FuelUsageText() {
  return R"(
fuel-report MEASUREMENTS.txt [--table FILE.csv] [--min-volume L] [--window N] [--report FILE.csv]
            [--html FILE.html [--vehicle TEXT]] [--json]
    Refuels, drains and consumption of a saved measurements file; no tracker needed.
    --table FILE.csv   calibration table (level,litres); without it volumes stay in sensor units
    --report FILE.csv  also write the report as CSV: a row per refuel or drain
                       (kind,start,end,before,after,change,uncertain,unit), then the rows
                       refuels, drains and consumed with the sums over the whole log
    --html FILE.html   also write the report as a page to look at, print or mail: the volume
                       curve with the refuels and drains numbered, the stretches without data
                       shaded, the events, consumption per day, the parameters; self-contained
                       (opens offline), times in the computer's time zone; --vehicle names it
log ... --report FILE.csv [--html FILE.html] [--table FILE.csv|sensor] [--min-volume L] [--window N]
    Downloads the log and writes its report as above; --table sensor takes the sensor's own
    table (read with "GF" after the download).
    --min-volume L     smallest refuel or drain (default 10 L; without a table 100 sensor units)
    --window N         median filter over N log entries, odd, 1..31 (default 7, 14 minutes)
)";
}

int RunFuelReport(const Options& o) {
  const auto table = ReportTable(o.fuel, nullptr);
  if (!table) return kExitRefused;
  const tank::FuelReportParameters p = ReportParameters(o.fuel, !table->empty());
  std::string text;
  if (!ReadFile(o.fuel.input, text)) {
    std::fprintf(stderr, "zentrel-cli: %s: cannot read the measurements file (or it is over 64 MB)\n", o.fuel.input.c_str());
    return kExitRefused;
  }
  SensorLog log;
  const MeasurementsResult read = ParseMeasurements(text, log);
  if (!read.ok) {
    std::fprintf(stderr, "zentrel-cli: %s: not a measurements file (line %zu)\n", o.fuel.input.c_str(), read.line);
    return kExitRefused;
  }
  const tank::FuelReport report = tank::MakeFuelReport(log, *table, p);
  Out(o.json ? JsonReport(report) : TextReport(report));
  if (o.fuel.report && !WriteReportCsv(*o.fuel.report, report)) return kExitRefused;
  FuelPageSource source;
  source.logFile = o.fuel.input;
  if (!WriteHtml(o, log, *table, p, source)) return kExitRefused;
  return kExitDone;
}

std::optional<tank::FuelTotals> WriteDownloadedLogReport(const Options& o, CliSession& session,
                                                         const std::string& logFile) {
  const auto table = ReportTable(o.fuel, &session);
  if (!table) return std::nullopt;
  const tank::FuelReportParameters p = ReportParameters(o.fuel, !table->empty());
  const SensorLog& log = session.Sensor().Data().log;
  const tank::FuelReport report = tank::MakeFuelReport(log, *table, p);
  if (o.fuel.report && !WriteReportCsv(*o.fuel.report, report)) return std::nullopt;
  FuelPageSource source;
  source.trackerId = o.trackerId ? std::to_string(*o.trackerId) : "";
  source.sensorId = AppSettings().sensorId;
  source.logFile = logFile;
  if (!WriteHtml(o, log, *table, p, source)) return std::nullopt;
  return tank::TotalsOf(report);
}

}  // namespace zentrel::cli
