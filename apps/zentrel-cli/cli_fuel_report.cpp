/*
 * Builds fuel reports in two ways. RunFuelReport loads a saved log, takes or loads a calibration
 * table, makes the report and prints it as JSON or text before writing the optional CSV and HTML
 * files. WriteDownloadedLogReport does the same for a log just downloaded in a session, but writes
 * only the files and returns the report's totals. Both use ReportTable to get the table and
 * WriteHtml for the page. A failure at any step is printed on stderr and stops the rest:
 * RunFuelReport then returns kExitRefused, and WriteDownloadedLogReport returns std::nullopt.
 */
#include "apps/zentrel-cli/cli_fuel_report.h"

#include <cmath>
#include <cstdio>

#include "apps/zentrel-cli/cli_documents.h"
#include "apps/zentrel-cli/cli_options.h"
#include "apps/zentrel-cli/cli_session.h"
#include "sensor_control/settings.h"
#include "foundation/json_value.h"
#include "foundation/file.h"
#include "tank/fuel_report.h"
#include "tank/fuel_report_csv.h"
#include "tank/log_loader.h"
#include "tank/number_text.h"
#include "tank/sensor_table.h"
#include "tank/table_loader.h"

namespace zentrel::cli {
namespace {

// Writes the text as it is and flushes, so the report is on stdout before any later file error
// appears on stderr.
void Out(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// Two decimals are finer than any tank's reading.
float Rounded(double v) { return static_cast<float>(std::round(v * 100) / 100); }

// One decimal, for the text form.
std::string Number(double v) { return tank::NumberText(v, 1); }

// Fields come in a fixed order: unit, events, consumed, used, breaks, first, last. Amounts are
// rounded to two decimals; for example, 41.678 becomes 41.68.
std::string JsonReport(const tank::FuelReport& r) {
  json::Writer w;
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
  w.Key("used");
  w.BeginArray();
  for (const std::string& reason : r.used.reasons) w.Value(reason);
  w.EndArray();
  w.Key("breaks");
  w.BeginArray();
  for (const tank::LogBreak& b : r.breaks) {
    w.BeginObject();
    w.Field("start", tank::IsoUtc(b.start));
    w.Field("seconds", static_cast<int64_t>(b.length));
    w.Field("dropout", b.dropout);
    w.EndObject();
  }
  w.EndArray();
  w.Field("first", tank::IsoUtc(r.first));
  w.Field("last", tank::IsoUtc(r.last));
  w.EndObject();
  return w.Text() + "\n";
}

// The text form prints the period and counts, the reasons for the parameters used, the breaks, a
// note when there are no litres, the events, and then the total and per-day consumption. A
// 540-second break is shown as 9 minutes.
std::string TextReport(const tank::FuelReport& r) {
  const std::string unit = r.litres ? " L" : " units";
  std::string out = "from " + tank::IsoUtc(r.first) + " to " + tank::IsoUtc(r.last) + ": " +
                    std::to_string(r.readings) + " readings, " + std::to_string(r.gaps) + " gaps, " +
                    std::to_string(r.dropouts) + " dropouts\n";
  for (const std::string& reason : r.used.reasons) out += "  " + reason + "\n";
  for (const tank::LogBreak& b : r.breaks)
    out += std::string(b.dropout ? "dropout " : "gap     ") + tank::IsoUtc(b.start) + " for " + Number(b.length / 60.0) + " min\n";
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
  // Without --table an empty table is returned, which leaves volumes in sensor units.
  if (!fuel.table) return tank::CalibrationTable{};
  // The sensor word is read from the sensor only when a session is given. RunFuelReport passes
  // nullptr, so there the word is treated as a file name.
  if (*fuel.table == kSensorTable && session) {
    CSensor& sensor = session->Sensor();
    // The table is read with the GF command through the session. Any result other than kExitDone
    // is a failure, reported with the session's reason.
    if (session->RunOperation([&] { return sensor.SendParameterCommand(CmdGetTable, false); }) != kExitDone) {
      std::fprintf(stderr, "zentrel-cli: the sensor's table could not be read: %s\n", session->Reason().c_str());
      return std::nullopt;
    }
    tank::CalibrationTable table = tank::SensorOwnTable(sensor.Data());
    // An empty table is only a warning; the report goes on in sensor units.
    if (table.empty()) std::fprintf(stderr, "zentrel-cli: the sensor holds no table: the report is in sensor units\n");
    return table;
  }
  std::string error;
  auto loaded = tank::LoadTableFile(*fuel.table, &error);
  if (!loaded) {
    std::fprintf(stderr, "zentrel-cli: %s: %s\n", fuel.table->c_str(), error.c_str());
    return std::nullopt;
  }
  return std::move(loaded->table);
}

bool WriteReportCsv(const std::string& path, const tank::FuelReport& report) {
  // Written with mode 0644; a failure is printed, and the caller stops on false.
  if (WriteFileAtomically(path, tank::FuelReportCsv(report), 0644)) return true;
  std::fprintf(stderr, "zentrel-cli: cannot write %s\n", path.c_str());
  return false;
}

// The page of --html, when asked for; false when it could not be written.
bool WriteHtml(const Options& o, const tank::VolumeSeries& volumes, const tank::CalibrationTable& table,
               const tank::FuelReportParameters& p, FuelPageSource source) {
  // Without --html there is nothing to write, which counts as success.
  if (!o.fuel.html) return true;
  source.vehicle = o.tank.vehicle.value_or("");
  source.tableOrigin = TableOriginText(o.fuel.table, table);
  if (!WriteFuelPage(*o.fuel.html, volumes, p, source)) return false;
  if (!o.json && !o.quiet) std::fprintf(stderr, "page: %s\n", o.fuel.html->c_str());
  return true;
}

}  // namespace

int RunFuelReport(const Options& o) {
  tank::LogLoadOptions load;
  load.utcOffsetSeconds = o.fuel.utcOffsetSeconds.value_or(0);
  const tank::LogLoadResult read = tank::LoadLog(o.fuel.input, load);
  if (!read.loaded) {
    std::fprintf(stderr, "zentrel-cli: %s: %s\n", o.fuel.input.c_str(), tank::LogLoadErrorText(read).c_str());
    return kExitRefused;
  }
  const tank::LoadedLog& log = *read.loaded;
  // A log in litres needs no table, so --table only draws a warning.
  if (log.InLitres() && o.fuel.table)
    std::fprintf(stderr, "zentrel-cli: %s gives litres: --table is not used\n", o.fuel.input.c_str());
  // A litres log gets an empty table; any other log uses ReportTable without a session.
  const auto table = log.InLitres() ? std::optional<tank::CalibrationTable>(tank::CalibrationTable{}) : ReportTable(o.fuel, nullptr);
  if (!table) return kExitRefused;
  const tank::FuelReportParameters p = ReportParameters(o.fuel);
  // Through the table, so that a table covering none of the log's levels is told as such.
  const tank::FuelReport report =
      log.InLitres() ? tank::MakeFuelReport(log.litres, p) : tank::MakeFuelReport(log.log, *table, p);
  if (!report.problem.empty()) {
    std::fprintf(stderr, "zentrel-cli: %s: %s\n", o.fuel.input.c_str(), report.problem.c_str());
    return kExitRefused;
  }
  Out(o.json ? JsonReport(report) : TextReport(report));
  // The report is already on stdout, so a CSV that cannot be written still ends with kExitRefused
  // after the output.
  if (o.fuel.report && !WriteReportCsv(*o.fuel.report, report)) return kExitRefused;
  FuelPageSource source;
  source.logFile = o.fuel.input;
  // The page gets the litres series directly, or the volumes computed through the table.
  if (o.fuel.html && !WriteHtml(o, log.InLitres() ? log.litres : tank::Volumes(log.log, *table), *table, p, source))
    return kExitRefused;
  return kExitDone;
}

std::optional<tank::FuelTotals> WriteDownloadedLogReport(const Options& o, CliSession& session,
                                                         const std::string& logFile) {
  // A session is present here, so "--table sensor" reads the sensor's own table.
  const auto table = ReportTable(o.fuel, &session);
  if (!table) return std::nullopt;
  const tank::FuelReportParameters p = ReportParameters(o.fuel);
  const tank::VolumeSeries volumes = tank::Volumes(session.Sensor().Data().log, *table);
  // Nothing is printed to stdout on this path; the report goes only to the requested files and to
  // the returned totals.
  const tank::FuelReport report = tank::MakeFuelReport(volumes, p);
  if (o.fuel.report && !WriteReportCsv(*o.fuel.report, report)) return std::nullopt;
  FuelPageSource source;
  // The tracker id is empty when none was given; the sensor id comes from the application's
  // settings.
  source.trackerId = o.trackerId ? std::to_string(*o.trackerId) : "";
  source.sensorId = AppSettings().sensorId;
  source.logFile = logFile;
  if (!WriteHtml(o, volumes, *table, p, source)) return std::nullopt;
  // The totals are the caller's only view of the report.
  return tank::TotalsOf(report);
}

}  // namespace zentrel::cli
