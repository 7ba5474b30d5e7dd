#pragma once
// The calibration certificate ("Акт тарировки"): what a technician hands the vehicle's owner and
// both sign — the vehicle and tank, the sensor, the settings the session ran with, the points,
// the checks, the curve, the table as exported, the dates and the signature lines.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zentrel::documents {

struct CertificatePoint {
  double level = 0, litres = 0;
  bool manual = false;
  std::optional<int64_t> unixTime;  // when it was taken, when known
};

struct CertificateData {
  std::string vehicle, tankName, technician, customer;
  std::string sensorId, sensorSerial, sensorFirmware;
  std::optional<double> tankVolume;
  std::vector<std::pair<std::string, std::string>> settings;  // label, value (Russian)
  std::vector<CertificatePoint> points;                       // in the order taken
  std::vector<std::string> checks;                            // the checks' findings (Russian)
  std::vector<std::pair<double, double>> table;               // level, litres: as exported, in level order
  std::optional<int64_t> begun, ended;                        // first and last point
  int64_t issued = 0;                                         // when the certificate was written
  std::string sessionFile;
};

std::string CertificateHtml(const CertificateData& data);

}  // namespace zentrel::documents
