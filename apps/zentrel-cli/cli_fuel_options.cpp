/*
 * Parses the fuel report's options into FuelOptions and turns them into
 * tank::FuelReportParameters. ParseFuelOption recognises the option, takes its value through the
 * caller's callback and dispatches on its kind: file, zone, window, ignored value, minutes or
 * volume. When that value passes, it checks the whole parameter set with tank::CheckParameters, so
 * an error can come from a combination of options rather than the single value. Minute and volume
 * options are table-driven: their names, limits and target fields live in FuelMinutesOptions and
 * FuelVolumeOptions, which IsFuelOption also reads.
 */
#include "apps/zentrel-cli/cli_fuel_options.h"

#include <cmath>

#include "foundation/number_text.h"
#include "tank/fuel_report.h"
#include "tank/log_loader.h"
#include "tank/number_text.h"

namespace zentrel::cli {

// Built once on first call. The member pointers let ParseMinutes write any of the three fields
// without a branch per option.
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

// Rounds minutes to the nearest whole second. For example, 6.5 gives 390 and 0.01 gives 1.
uint32_t Seconds(double minutes) { return static_cast<uint32_t>(std::lround(minutes * 60)); }

// Returns true whenever arg is a minutes option, even with a bad value, so the caller does not go
// on to try it as a volume. For example, "--rise 1" sets an error because the minimum is 2.
bool ParseMinutes(const std::string& arg, const std::string& text, FuelOptions& fuel, std::string& error) {
  for (const FuelMinutesOption& m : FuelMinutesOptions()) {
    if (arg != m.name) continue;
    const auto number = ParseNumber(text, kLooseNumber);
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
    const auto number = ParseNumber(text, kLooseNumber);
    // A volume is accepted in (0, 1 000 000]; the message names only the lower bound.
    if (!number || *number <= 0 || *number > 1000000) error = arg + " takes a volume above 0";
    else fuel.*v.field = *number;
    return true;
  }
  return false;
}

void ParseWindow(const std::string& text, FuelOptions& fuel, std::string& error) {
  const auto number = ParseNumber(text, kLooseNumber);
  if (!number || !tank::IsWindowSize(*number))
    error = "--window takes an odd number of entries from 1 to 31";
  else fuel.window = static_cast<int>(*number);
}

// A sensor value the log holds that is no reading (a probe that gives 0 when it loses the fuel).
void ParseIgnored(const std::string& text, FuelOptions& fuel, std::string& error) {
  const auto number = ParseNumber(text, kLooseNumber);
  // Values such as 12.5 or 70000 are refused, and a 17th value is refused even when it is valid.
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
  // Only the options that were given overwrite the defaults of a fresh FuelReportParameters.
  if (fuel.window) p.window = *fuel.window;
  if (fuel.minVolume) p.minVolume = *fuel.minVolume;  // else it follows the tank and the log
  if (fuel.minRefuel) p.minRefuel = *fuel.minRefuel;
  if (fuel.minDrain) p.minDrain = *fuel.minDrain;
  p.ignoreValues = fuel.ignore;
  // The minute options become seconds here, the unit the report's parameters take.
  if (fuel.riseMinutes) p.maxRiseSeconds = Seconds(*fuel.riseMinutes);
  if (fuel.joinMinutes) p.joinSeconds = Seconds(*fuel.joinMinutes);
  if (fuel.settleMinutes) p.settleSeconds = Seconds(*fuel.settleMinutes);
  return p;
}

bool ParseFuelOption(const std::string& arg, const std::function<bool(std::string&)>& value, FuelOptions& fuel,
                     std::string& error) {
  if (!IsFuelOption(arg)) return false;
  std::string text;
  // When value() yields nothing, the option still counts as taken; nothing is set and no error is
  // set here.
  if (!value(text)) return true;
  if (arg == "--table" || arg == "--report" || arg == "--html") {
    // An empty file name sets the error but is still stored.
    if (text.empty()) error = arg + " needs a file";
    (arg == "--table" ? fuel.table : arg == "--report" ? fuel.report : fuel.html) = text;
  } else if (arg == "--tz") {
    // The optional result is assigned as it is, so a bad zone leaves utcOffsetSeconds empty.
    if (!(fuel.utcOffsetSeconds = tank::ParseUtcOffset(text))) error = "--tz takes a zone as +03:00 or -05:00";
  } else if (arg == "--window") {
    ParseWindow(text, fuel, error);
  } else if (arg == "--ignore") {
    ParseIgnored(text, fuel, error);
  } else if (!ParseMinutes(arg, text, fuel, error)) {
    ParseVolume(arg, text, fuel, error);
  }
  // The check runs over every parameter given so far, after each option, and only when this
  // option's own value passed.
  if (error.empty()) {
    if (std::string why = tank::CheckParameters(ReportParameters(fuel)); !why.empty()) error = arg + ": " + why;
  }
  return true;
}

}  // namespace zentrel::cli
