#include "sensor_data/log_csv.h"

#include <cstdio>

#include "foundation/file.h"
#include "foundation/text_codec.h"
#include "foundation/utc_time.h"
#include "sensor_data/catalogue.h"

namespace zentrel {

namespace {

// "09.01.2016 01:44:40": the form a Russian spreadsheet reads as a date and time.
std::string RussianUtcTime(uint32_t secondsSinceBase) {
  return UtcTimeText(kTimeBaseUnixSeconds + int64_t{secondsSinceBase}, "%d.%m.%Y %H:%M:%S");
}

}  // namespace

std::string IsoUtcTime(uint32_t secondsSinceBase) {
  return UtcTimeText(kTimeBaseUnixSeconds + int64_t{secondsSinceBase}, "%Y-%m-%dT%H:%M:%SZ");
}

std::string LogCsvText(const SensorLog& log, CsvForm form) {
  const bool russian = form == CsvForm::Russian;
  // The log's values and sensor times are whole numbers, so only the separator differs.
  const char separator = russian ? ';' : ',';
  std::string out = russian ? std::string("Время (UTC);Время датчика, с;Значение"_w1251) : std::string(kLogCsvHeader);
  out += "\r\n";
  out.reserve(out.size() + log.entries.size() * 40);
  for (const LogEntry& e : log.entries) {
    const uint32_t real = EntryRealTime(log, e);
    out += russian ? RussianUtcTime(real) : IsoUtcTime(real);
    out += separator + std::to_string(e.time) + separator + std::to_string(e.value) + "\r\n";
  }
  return out;
}

int WriteLogCsv(const SensorLog& log, const std::string& path, CsvForm form) {
  return WriteFileAtomically(path, LogCsvText(log, form), 0644) ? 1 : -1;
}

}  // namespace zentrel
