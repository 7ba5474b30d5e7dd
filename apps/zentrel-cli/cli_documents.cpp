/*
 * Fills the documents module's certificate and fuel report page from session data, options and a
 * log, and writes them as HTML. Both go through WritePage, which writes atomically with mode 0644
 * and reports a failure on stderr. TableOriginText describes where the fuel page's litres come
 * from, with the Russian plural of the point count.
 */
#include "apps/zentrel-cli/cli_documents.h"

#include <cstdio>
#include <ctime>

#include "apps/zentrel-cli/cli_fuel_report.h"
#include "apps/zentrel-cli/cli_tank_options.h"
#include "documents/certificate_from_session.h"
#include "documents/fuel_page_from_report.h"
#include "foundation/file.h"

namespace zentrel::cli {
namespace {

int64_t NowUnix() { return static_cast<int64_t>(std::time(nullptr)); }

bool WritePage(const std::string& path, const std::string& html) {
  // A page is for others to read: no secret in it, so the umask decides as for any document.
  if (WriteFileAtomically(path, html, 0644)) return true;
  std::fprintf(stderr, "zentrel-cli: cannot write %s\n", path.c_str());
  return false;
}

std::string PointsWord(size_t n) {
  // The Russian plural is taken from the last digits: 1 and 21 give "точка", 2 to 4 and 24 give
  // "точки", and 11 to 14, 5 and 0 give "точек".
  const size_t last = n % 10, lastTwo = n % 100;
  if (last == 1 && lastTwo != 11) return "точка";
  if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) return "точки";
  return "точек";
}

}  // namespace

void ApplyIdentityOptions(const TankOptions& o, tank::TankIdentity& identity) {
  // Only options given overwrite; the identity's other fields keep their values.
  if (o.vehicle) identity.vehicle = *o.vehicle;
  if (o.tankName) identity.tankName = *o.tankName;
  if (o.technician) identity.technician = *o.technician;
  if (o.customer) identity.customer = *o.customer;
}

bool WriteCertificate(const std::string& path, const tank::SessionParams& params,
                      const std::vector<tank::CapturedPoint>& points, const std::string& sessionFile) {
  return WritePage(path, documents::CertificateHtml(documents::CertificateFromSession(params, points, NowUnix(), sessionFile)));
}

bool WriteFuelPage(const std::string& path, const SensorLog& log, const tank::CalibrationTable& table,
                   const tank::FuelReportParameters& params, const FuelPageSource& source) {
  // The volumes are computed once and serve both the report and the page.
  const tank::VolumeSeries volumes = tank::Volumes(log, table);
  const tank::FuelReport report = tank::MakeFuelReport(volumes, params);
  documents::FuelPageData page = documents::FuelPageFromReport(volumes, report, params, NowUnix());
  page.vehicle = source.vehicle;
  page.trackerId = source.trackerId;
  page.sensorId = source.sensorId;
  page.tableOrigin = source.tableOrigin;
  page.logFile = source.logFile;
  return WritePage(path, documents::FuelPageHtml(page));
}

std::string TableOriginText(const std::optional<std::string>& tableOption, const tank::CalibrationTable& table) {
  // The empty check comes first, so even the sensor's table with no points reads as sensor units.
  if (table.empty()) return "без таблицы: в единицах датчика";
  const std::string points = std::to_string(table.size()) + " " + PointsWord(table.size());
  if (tableOption && *tableOption == kSensorTable) return "по таблице датчика (" + points + ")";
  // Without a --table option the file name is left empty.
  return "по таблице из файла " + tableOption.value_or("") + " (" + points + ")";
}

}  // namespace zentrel::cli
