#pragma once
// zentrel-cli's tank options: tank-calibrate's session parameters, the exports of tank-calibrate,
// table and convert-table. Parsed beside the other options (cli_options.cpp hands them over);
// the session file is the common --out.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tank/table_formats.h"

namespace zentrel::cli {

struct TankOptions {
  std::optional<double> portion;       // --portion L
  double start = 0;                    // --start L
  std::optional<int> points;           // --points N
  std::optional<double> settleSeconds; // --settle S
  std::optional<int> rise, band;       // --rise R, --band D
  std::optional<double> tankVolume;    // --tank L
  int pollSeconds = 2;                 // --poll S
  std::optional<std::string> resume;   // --resume SESSION.json
  bool automatic = false;              // --auto
  double idleSeconds = 300;            // --idle S
  std::vector<std::pair<tank::TableFormat, std::string>> exports;  // --export FORMAT:FILE
  // --traccar-attribute, --wialon-sensor, --wialon-param, --wialon-lower, --wialon-upper,
  // --navixy-tracker, --navixy-sensor
  tank::ExportOptions exportOptions;
  std::string input;                   // convert-table IN.csv
  // --vehicle, --tank-name, --technician, --customer: stored in the session, on the certificate
  std::optional<std::string> vehicle, tankName, technician, customer;
  std::optional<std::string> certificate;  // --certificate FILE.html
};

// Takes a tank option (value() yields its value, false when there is none); returns false when
// `arg` is not one. A bad value sets `error`.
bool ParseTankOption(const std::string& arg, const std::function<bool(std::string&)>& value, TankOptions& tank,
                     std::string& error);

}  // namespace zentrel::cli
