#include "apps/zentrel-cli/cli_tank_options.h"

#include <cmath>

#include "foundation/number_text.h"
#include "tank/number_text.h"

namespace zentrel::cli {
namespace {

bool Number(const std::string& arg, const std::function<bool(std::string&)>& value, double lo, double hi,
            double& out, std::string& error) {
  std::string text;
  if (!value(text)) return false;
  auto number = ParseNumber(text, kLooseNumber);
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

}  // namespace zentrel::cli
