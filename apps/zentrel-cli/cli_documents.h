#pragma once
// zentrel-cli's documents: the calibration certificate of a session and the fuel report page of
// a log, written as self-contained HTML files. The pages are the documents module's; this fills
// their data from the options and writes the files.
#include <optional>
#include <string>
#include <vector>

#include "tank/fuel_report.h"
#include "tank/tank_session.h"

namespace zentrel::cli {

struct Options;
struct TankOptions;

// The technician's fields given on the command line put into the session's identity.
void ApplyIdentityOptions(const TankOptions& options, tank::TankIdentity& identity);

// Writes the certificate (atomically); false with the reason on stderr.
bool WriteCertificate(const std::string& path, const tank::SessionParams& params,
                      const std::vector<tank::CapturedPoint>& points, const std::string& sessionFile);

// What a fuel report page names besides the report itself.
struct FuelPageSource {
  std::string vehicle, trackerId, sensorId;
  std::string tableOrigin;  // where the litres come from, in the reader's words
  std::string logFile;
};

// Writes the fuel report page of a log (atomically); false with the reason on stderr.
bool WriteFuelPage(const std::string& path, const SensorLog& log, const tank::CalibrationTable& table,
                   const tank::FuelReportParameters& params, const FuelPageSource& source);

// "по таблице из файла tank.csv (24 точки)" and the like, for --table as given.
std::string TableOriginText(const std::optional<std::string>& tableOption, const tank::CalibrationTable& table);

}  // namespace zentrel::cli
