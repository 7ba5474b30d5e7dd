#include "apps/zentrel-cli/cli_fuel_options.h"

#include <cmath>

#include "tank/fuel_report.h"
#include "tank/log_loader.h"
#include "tank/number_text.h"

namespace zentrel::cli {

const std::vector<FuelMinutesOption>& FuelMinutesOptions() {
  static const std::vector<FuelMinutesOption> options = {
      {"--rise", 2, 240, &FuelOptions::riseMinutes},
      {"--join", 0, 240, &FuelOptions::joinMinutes},
      {"--settle", 0, 120, &FuelOptions::settleMinutes},
  };
  return options;
}

const std::vector<FuelVolumeOption>& FuelVolumeOptions() {
  static const std::vector<FuelVolumeOption> options = {
      {"--min-volume", &FuelOptions::minVolume},
      {"--min-refuel", &FuelOptions::minRefuel},
      {"--min-drain", &FuelOptions::minDrain},
  };
  return options;
}

namespace {

uint32_t Seconds(double minutes) { return static_cast<uint32_t>(std::lround(minutes * 60)); }

bool ParseMinutes(const std::string& arg, const std::string& text, FuelOptions& fuel, std::string& error) {
  for (const FuelMinutesOption& m : FuelMinutesOptions()) {
    if (arg != m.name) continue;
    const auto number = tank::ParseNumber(text);
    if (!number || *number < m.min || *number > m.max)
      error = arg + " takes minutes from " + tank::NumberText(m.min) + " to " + tank::NumberText(m.max);
    else fuel.*m.field = *number;
    return true;
  }
  return false;
}

bool ParseVolume(const std::string& arg, const std::string& text, FuelOptions& fuel, std::string& error) {
  for (const FuelVolumeOption& v : FuelVolumeOptions()) {
    if (arg != v.name) continue;
    const auto number = tank::ParseNumber(text);
    if (!number || *number <= 0 || *number > 1000000) error = arg + " takes a volume above 0";
    else fuel.*v.field = *number;
    return true;
  }
  return false;
}

void ParseWindow(const std::string& text, FuelOptions& fuel, std::string& error) {
  const auto number = tank::ParseNumber(text);
  const bool odd = number && *number == std::floor(*number) && static_cast<long long>(*number) % 2 == 1;
  if (!odd || *number < tank::kMinWindow || *number > tank::kMaxWindow)
    error = "--window takes an odd number of entries from 1 to 31";
  else fuel.window = static_cast<int>(*number);
}

// A sensor value the log holds that is no reading (a probe that gives 0 when it loses the fuel).
void ParseIgnored(const std::string& text, FuelOptions& fuel, std::string& error) {
  const auto number = tank::ParseNumber(text);
  if (!number || *number != std::floor(*number) || *number < 0 || *number > 65535)
    error = "--ignore takes a sensor value, a whole number from 0 to 65535";
  else if (fuel.ignore.size() >= 16)
    error = "--ignore takes at most 16 values";
  else fuel.ignore.push_back(static_cast<uint32_t>(*number));
}

bool IsFuelOption(const std::string& arg) {
  for (const FuelMinutesOption& m : FuelMinutesOptions())
    if (arg == m.name) return true;
  for (const FuelVolumeOption& v : FuelVolumeOptions())
    if (arg == v.name) return true;
  return arg == "--table" || arg == "--report" || arg == "--html" || arg == "--window" || arg == "--tz" ||
         arg == "--ignore";
}

}  // namespace

tank::FuelReportParameters ReportParameters(const FuelOptions& fuel) {
  tank::FuelReportParameters p;
  if (fuel.window) p.window = *fuel.window;
  if (fuel.minVolume) p.minVolume = *fuel.minVolume;  // else it follows the tank and the log
  if (fuel.minRefuel) p.minRefuel = *fuel.minRefuel;
  if (fuel.minDrain) p.minDrain = *fuel.minDrain;
  p.ignoreValues = fuel.ignore;
  if (fuel.riseMinutes) p.maxRiseSeconds = Seconds(*fuel.riseMinutes);
  if (fuel.joinMinutes) p.joinSeconds = Seconds(*fuel.joinMinutes);
  if (fuel.settleMinutes) p.settleSeconds = Seconds(*fuel.settleMinutes);
  return p;
}

bool ParseFuelOption(const std::string& arg, const std::function<bool(std::string&)>& value, FuelOptions& fuel,
                     std::string& error) {
  if (!IsFuelOption(arg)) return false;
  std::string text;
  if (!value(text)) return true;
  if (arg == "--table" || arg == "--report" || arg == "--html") {
    if (text.empty()) error = arg + " needs a file";
    (arg == "--table" ? fuel.table : arg == "--report" ? fuel.report : fuel.html) = text;
  } else if (arg == "--tz") {
    if (!(fuel.utcOffsetSeconds = tank::ParseUtcOffset(text))) error = "--tz takes a zone as +03:00 or -05:00";
  } else if (arg == "--window") {
    ParseWindow(text, fuel, error);
  } else if (arg == "--ignore") {
    ParseIgnored(text, fuel, error);
  } else if (!ParseMinutes(arg, text, fuel, error)) {
    ParseVolume(arg, text, fuel, error);
  }
  if (error.empty()) {
    if (std::string why = tank::CheckParameters(ReportParameters(fuel)); !why.empty()) error = arg + ": " + why;
  }
  return true;
}

std::string FuelUsageText() {
  return R"(
fuel-report LOG [--table FILE.csv|SESSION.json] [--min-volume L] [--window N] [--rise MIN]
            [--join MIN] [--settle MIN] [--tz +HH:MM] [--report FILE.csv]
            [--html FILE.html [--vehicle TEXT]] [--json]
    Refuels, drains and consumption of a saved log; no tracker needed. LOG is told by its
    content: a measurements file, the tracker's raw log, a log CSV this program wrote (either
    --csv-format), or a platform's CSV with a header naming a time column and a level column
    (or a litres column: its volumes are taken as they are, without a table). Platform times:
    ISO 8601 or dd.mm.yyyy hh:mm:ss, "," or ";" between fields, a decimal point or comma.
    --table FILE       calibration table: a level,litres CSV or a stored calibration session
                       (.json); without it volumes stay in sensor units
    --tz +HH:MM        the zone of a platform CSV's times that name none (default UTC)
    --report FILE.csv  also write the report as CSV: a row per refuel or drain
                       (kind,start,end,before,after,change,uncertain,unit), then the rows
                       refuels, drains and consumed with the sums over the whole log, a row
                       per gap or dropout of the log and a row "used" per derived default;
                       it must not be the log or the table
    --html FILE.html   also write the report as a page to look at, print or mail: the volume
                       curve with the refuels and drains numbered, the stretches without data
                       shaded, the events, consumption per day, the parameters; self-contained
                       (opens offline), times in the computer's time zone; --vehicle names it
log ... --report FILE.csv [--html FILE.html] [--table FILE|sensor] [--min-volume L] [--window N] [--rise MIN]
        [--join MIN] [--settle MIN]
    Downloads the log and writes its report as above; --table sensor takes the sensor's own
    table (read with "GF" after the download).
    The report's parameters, as the log window's fuel report names them; by default they follow
    the data and the report says what it used and why:
    --min-volume L     smallest refuel or drain (default: the largest of 10 L (100 sensor units
                       without a table), 2 % of the table's capacity and 3 level steps of the log)
    --min-refuel L     smallest refuel; --min-drain L smallest drain (each, when given, takes
                       the place of --min-volume and its default for its kind)
    --ignore VALUE     a sensor value that is no reading (e.g. 0 of a probe that lost the fuel);
                       may be given several times; 6500 and 7000 never are readings
    --window N         median filter over N log entries, odd, 1..31 (default: the entries of
                       14 minutes at the log's own step, at least 5; 7 at 2 minutes)
    --rise MIN         the minimum volume must be reached within MIN minutes, 2..240 (default 6)
    --join MIN         refuels (drains) closer than MIN minutes are one, 0..240 (default 20)
    --settle MIN       the volume after an event is read MIN minutes after it, 0..120 (default 10)
)";
}

}  // namespace zentrel::cli
