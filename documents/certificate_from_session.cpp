/*
 * Fills CertificateData from a calibration session's parameters and captured points. Identity
 * fields are copied, and the settings are worded as Russian label and value pairs. Each capture
 * time becomes Unix seconds only when it looks like a real date. The checks and the table both
 * come from one TankSession built over the same parameters and points. The table goes out through
 * a CSV export and back in, so the certificate lists exactly what a CSV file would hold.
 */
#include "documents/certificate_from_session.h"

#include "documents/html_text.h"
#include "foundation/clock.h"
#include "tank/table_formats.h"

namespace zentrel::documents {
namespace {

// A capture's loop time is the precise clock's milliseconds since 1601; a time before 2000 is a
// test's virtual clock, not a date.
constexpr int64_t kUnixEpochMs = static_cast<int64_t>(kFileTimeUnixEpoch / 10000);
// Capture times converting to fewer seconds than this cutoff are treated as virtual-clock times
// and get no date.
constexpr int64_t kYear2000Unix = 946684800;

std::optional<int64_t> UnixOfCapture(int64_t timeMs) {
  // Shifts to the Unix epoch, then divides by 1000 with truncation, e.g. kUnixEpochMs +
  // 1,700,000,000,500 gives 1,700,000,000. Times before the epoch come out negative and so fall
  // under the cutoff.
  const int64_t seconds = (timeMs - kUnixEpochMs) / 1000;
  if (seconds < kYear2000Unix) return std::nullopt;
  return seconds;
}

std::vector<std::pair<std::string, std::string>> Settings(const tank::SessionParams& p) {
  // Five rows in fixed order. Integers are printed with to_string, portion and start volume with 3
  // decimals, and the settling rule's seconds with 1 decimal.
  return {{"Диапазон уровня, ед.", "0…" + std::to_string(p.rangeTop)},
          {"Порция, л", RuNumber(p.portion, 3)},
          {"Топливо в баке до первой порции, л", RuNumber(p.start, 3)},
          {"Опрос уровня", "каждые " + std::to_string(p.pollSeconds) + " с"},
          {"Правило успокоения", "подъём от " + std::to_string(p.rule.rise) + " ед., разброс ±" +
                                     std::to_string(p.rule.band) + " ед., не дольше " + RuNumber(p.rule.seconds, 1) + " с"}};
}

}  // namespace

CertificateData CertificateFromSession(const tank::SessionParams& params,
                                       const std::vector<tank::CapturedPoint>& points, int64_t issuedUnix,
                                       const std::string& sessionFile) {
  CertificateData d;
  const tank::TankIdentity& id = params.identity;
  d.vehicle = id.vehicle, d.tankName = id.tankName, d.technician = id.technician, d.customer = id.customer;
  d.sensorId = params.sensorId, d.sensorSerial = id.sensorSerial, d.sensorFirmware = id.sensorFirmware;
  d.tankVolume = params.tankVolume;
  d.settings = Settings(params);
  d.issued = issuedUnix;
  d.sessionFile = sessionFile;
  // Built once, so the checks and the table below describe the same session.
  const tank::TankSession session(params, points);
  for (const tank::CapturedPoint& p : points) {
    d.points.push_back({p.level, p.litres, p.manual, UnixOfCapture(p.timeMs)});
    // begun and ended are the earliest and latest known times, whatever order the points came in.
    // Points with no date are skipped, and when none has a date both stay empty.
    if (const auto at = d.points.back().unixTime) {
      if (!d.begun || *at < *d.begun) d.begun = at;
      if (!d.ended || *at > *d.ended) d.ended = at;
    }
  }
  for (const tank::Check& c : session.Checks()) d.checks.push_back(c.text);
  // The table exactly as a CSV export writes it (level order; a CSV takes any points).
  std::string csv, error;
  // If the export or the re-import fails, the table silently stays empty and the certificate shows
  // its "no table" note. The error text is not used.
  if (tank::ExportTable(session.Table(), tank::TableFormat::Csv, csv, error)) {
    if (auto rows = tank::ImportCsv(csv)) {
      for (const tank::TablePoint& p : *rows) d.table.emplace_back(p.level, p.litres);
    }
  }
  return d;
}

}  // namespace zentrel::documents
