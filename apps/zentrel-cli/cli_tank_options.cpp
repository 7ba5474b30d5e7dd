#include "apps/zentrel-cli/cli_tank_options.h"

#include <cmath>

#include "tank/number_text.h"

namespace zentrel::cli {
namespace {

bool Number(const std::string& arg, const std::function<bool(std::string&)>& value, double lo, double hi,
            double& out, std::string& error) {
  std::string text;
  if (!value(text)) return false;
  auto number = tank::ParseNumber(text);
  if (!number || *number < lo || *number > hi) {
    error = arg + " takes a number from " + tank::NumberText(lo) + " to " + tank::NumberText(hi);
    return false;
  }
  out = *number;
  return true;
}

bool Whole(const std::string& arg, const std::function<bool(std::string&)>& value, int lo, int hi,
           std::optional<int>& out, std::string& error) {
  double number = 0;
  if (!Number(arg, value, lo, hi, number, error)) return false;
  if (number != std::floor(number)) {
    error = arg + " takes a whole number";
    return false;
  }
  out = static_cast<int>(number);
  return true;
}

bool Export(const std::function<bool(std::string&)>& value, TankOptions& tank, std::string& error) {
  std::string text;
  if (!value(text)) return false;
  const size_t colon = text.find(':');
  const auto format = colon == std::string::npos ? std::nullopt : tank::FormatByName(text.substr(0, colon));
  if (!format || colon + 1 >= text.size()) {
    error = "--export takes FORMAT:FILE with FORMAT one of";
    for (const auto& f : tank::TableFormats()) error += " " + std::string(f.name);
    return false;
  }
  tank.exports.emplace_back(*format, text.substr(colon + 1));
  return true;
}

// The options that take a text, or nullptr.
std::optional<std::string>* TextOption(const std::string& arg, TankOptions& tank) {
  if (arg == "--vehicle") return &tank.vehicle;
  if (arg == "--tank-name") return &tank.tankName;
  if (arg == "--technician") return &tank.technician;
  if (arg == "--customer") return &tank.customer;
  if (arg == "--certificate") return &tank.certificate;
  return nullptr;
}

}  // namespace

bool ParseTankOption(const std::string& arg, const std::function<bool(std::string&)>& value, TankOptions& tank,
                     std::string& error) {
  double number = 0;
  std::optional<int> whole;
  if (arg == "--auto") {
    tank.automatic = true;
  } else if (arg == "--export") {
    Export(value, tank, error);
  } else if (arg == "--portion") {
    if (Number(arg, value, 0.001, 100000, number, error)) tank.portion = number;
  } else if (arg == "--start") {
    if (Number(arg, value, 0, 1000000, number, error)) tank.start = number;
  } else if (arg == "--tank") {
    if (Number(arg, value, 1, 1000000, number, error)) tank.tankVolume = number;
  } else if (arg == "--settle") {
    if (Number(arg, value, 1, 600, number, error)) tank.settleSeconds = number;
  } else if (arg == "--idle") {
    if (Number(arg, value, 1, 86400, number, error)) tank.idleSeconds = number;
  } else if (arg == "--points") {
    Whole(arg, value, 1, 1000, tank.points, error);
  } else if (arg == "--rise") {
    Whole(arg, value, 1, 4095, tank.rise, error);
  } else if (arg == "--band") {
    Whole(arg, value, 0, 4095, tank.band, error);
  } else if (arg == "--poll") {
    if (Whole(arg, value, 1, 10, whole, error)) tank.pollSeconds = *whole;
  } else if (arg == "--wialon-lower" || arg == "--wialon-upper") {
    if (Number(arg, value, -1000000, 1000000, number, error)) {
      (arg == "--wialon-lower" ? tank.exportOptions.wialonLower : tank.exportOptions.wialonUpper) = number;
    }
  } else if (arg == "--navixy-tracker" || arg == "--navixy-sensor") {
    if (Number(arg, value, 1, 4294967295.0, number, error) && number == std::floor(number)) {
      (arg == "--navixy-tracker" ? tank.exportOptions.navixyTrackerId : tank.exportOptions.navixySensorId) =
          static_cast<uint64_t>(number);
    } else if (error.empty()) {
      error = arg + " takes a whole number";
    }
  } else if (std::optional<std::string>* text = TextOption(arg, tank)) {
    std::string given;
    if (!value(given)) return true;
    if (given.size() > 200) error = arg + " takes at most 200 bytes";
    else if (arg == "--certificate" && given.empty()) error = "--certificate needs a file";
    else *text = given;
  } else if (arg == "--resume" || arg == "--traccar-attribute" || arg == "--wialon-sensor" || arg == "--wialon-param") {
    std::string text;
    if (!value(text)) return true;
    if (arg == "--resume") tank.resume = text;
    else if (arg == "--traccar-attribute") tank.exportOptions.traccarInput = text;
    else if (arg == "--wialon-sensor") tank.exportOptions.wialonSensorName = text;
    else tank.exportOptions.wialonParameter = text;
  } else {
    return false;
  }
  return true;
}

std::string TankUsageText() {
  std::string text = R"(TANK CALIBRATION
    tank-calibrate --portion L [--start L] [--tank L] [--points N] [--settle S] [--rise R]
                   [--band D] [--poll S] [--out SESSION.json | --resume SESSION.json]
                   [--export FORMAT:FILE]... [--auto [--idle S]]
                   [--vehicle TEXT] [--tank-name TEXT] [--technician TEXT] [--customer TEXT]
                   [--certificate FILE.html]
                              guided calibration of a fuel sensor's tank: pour L litres at a
                              time; a point is taken when the level has risen by R units (default
                              15) and the readings stay within +-D units (default 3) as long as
                              the slosh seen needs: three readings at least, S seconds (default
                              8) at most, the whole S when no move from a steady level was seen;
                              readings every --poll seconds (default 2).
                              On a terminal: Enter takes a point now, u deletes the last point,
                              q ends. --auto: no prompts; ends after N points or when the level
                              has not risen for --idle seconds (default 300). The session is saved
                              after every point (default: the data folder's Tank folder);
                              --resume goes on with a saved one: only the sensor it was
                              started with, and one run of a session at a time (a link is
                              written through). A session holds 1000 points at most. On every
                              way out (q, the end of --auto, a lost link that is back, Ctrl+C)
                              the sensor is taken out of its calibration mode and its flag TT
                              read back; exit code 1 when TT is not 0, 4 after Ctrl+C (a second
                              Ctrl+C gives the switch-back up).
                              --vehicle, --tank-name, --technician, --customer are stored in the
                              session (given with --resume they replace the stored ones) and
                              shown on the calibration certificate, which --certificate writes
                              at the end: a self-contained HTML page to print and sign.
    table --export FORMAT:FILE...
                              read the sensor's 50-point table and export it
    convert-table IN.csv|SESSION.json --export FORMAT:FILE... [--certificate FILE.html]
                              convert a saved level,litres table, or re-open a stored
                              calibration session (points, checks, exports; no sensor needed);
                              the file's content tells which, and no export may overwrite it;
                              --certificate writes a session's calibration certificate (the
                              fields above, when given, replace the session's for the page)
    Export formats:
)";
  for (const auto& f : tank::TableFormats()) {
    std::string name(f.name);
    text += "      " + name + std::string(name.size() < 10 ? 10 - name.size() : 1, ' ') + std::string(f.description) + "\n";
  }
  text += R"(    --traccar-attribute NAME  the position attribute with the sensor's level (default adc1);
                              the expression gives litres: make it Traccar's computed attribute
                              "fuel" (litres), not "fuelLevel" (a percentage)
    --wialon-sensor NAME      the Wialon sensor's name (default Топливо)
    --wialon-param NAME       the message parameter with the level (default adc1)
    --wialon-lower L, --wialon-upper L
                              the sensor's bounds in litres (default 0 and the table's top)
    --navixy-tracker ID, --navixy-sensor ID
                              the tracker and sensor of the navixy-request body
    Every format takes one point per level: at a repeated bottom level the largest litres are
    kept, at a repeated top level the smallest (blind zones); said on stderr and in "notes".
)";
  text += "    With --json, tank-calibrate and convert-table print \"points\" (level, litres, manual),\n"
          "    \"checks\" (point, kind, text), \"session\" (the file) and \"files\" (the exports);\n"
          "    a session that could not be saved adds \"session_saved\": false and \"session_error\"\n"
          "    and ends with status 1.\n";
  return text;
}

}  // namespace zentrel::cli
