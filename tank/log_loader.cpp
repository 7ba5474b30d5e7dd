#include "tank/log_loader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "foundation/error_codes.h"
#include "foundation/file.h"
#include "sensor_data/log_csv.h"
#include "sensor_data/log_import.h"
#include "sensor_data/sensor_parameters.h"
#include "tank/csv_log_reader.h"

namespace zentrel::tank {
namespace {

LogLoadResult Failed(LogLoadError error, size_t line = 0) {
  LogLoadResult r;
  r.error = error;
  r.line = line;
  return r;
}

LogLoadResult Loaded(LoadedLog log) {
  LogLoadResult r;
  r.loaded = std::move(log);
  return r;
}

// "2016-01-09 01:44:40; 5000; 812": the levels of a CSV as the measurements file has them, so they
// are read back under one reference exactly as a saved log is.
std::string MeasurementsText(const std::vector<CsvLogReading>& readings) {
  std::string text;
  text.reserve(readings.size() * 40);
  for (const CsvLogReading& r : readings) {
    std::string time = IsoUtcTime(r.time);
    time[10] = ' ';
    time.pop_back();  // the "Z"
    text += time + "; " + std::to_string(r.sensorTime) + "; " + std::to_string(std::llround(r.value)) + "\n";
  }
  return text;
}

LogLoadResult FromCsv(CsvLog csv) {
  if (csv.error != LogLoadError::None) return Failed(csv.error, csv.line);
  if (csv.readings.empty()) return Failed(LogLoadError::NotALog);
  LoadedLog out;
  out.form = csv.form;
  out.validity = kLogValid;
  if (csv.form == LogForm::PlatformLitres) {
    out.litres.litres = true;
    for (const CsvLogReading& r : csv.readings) out.litres.samples.push_back({r.time, r.value, false});
    std::stable_sort(out.litres.samples.begin(), out.litres.samples.end(),
                     [](const VolumeSample& a, const VolumeSample& b) { return a.time < b.time; });
    return Loaded(std::move(out));
  }
  const MeasurementsResult read = ParseMeasurements(MeasurementsText(csv.readings), out.log);
  // The generated text has no empty lines, but the CSV's header and blank lines shift the numbers:
  // only whether the times fit one log is told.
  if (!read.ok) return Failed(LogLoadError::NotALog);
  return Loaded(std::move(out));
}

}  // namespace

LogLoadResult ParseLogText(std::string text, const LogLoadOptions& options) {
  LoadedLog out;
  const MeasurementsResult measurements = ParseMeasurements(text, out.log);
  if (measurements.ok) {
    out.form = LogForm::Measurements;
    out.validity = kLogValid;
    return Loaded(std::move(out));
  }
  if (std::optional<CsvLog> csv = ReadCsvLog(text, options)) return FromCsv(std::move(*csv));
  // Else the tracker's log as it was received, judged as a download is.
  SensorParameters p;
  p.logValidity = kLogUnusable;
  p.EvaluateLog(text);
  if (p.logValidity != kLogPartly && p.logValidity != kLogValid) return Failed(LogLoadError::NotALog, measurements.line);
  out.form = LogForm::TrackerRaw;
  out.log = std::move(p.log);
  out.validity = p.logValidity;
  out.raw = std::move(text);
  return Loaded(std::move(out));
}

LogLoadResult LoadLog(const std::string& path, const LogLoadOptions& options) {
  std::optional<std::string> bytes = ReadFileBytes(path, kMaxLogFileBytes);
  if (!bytes) {
    const int error = errno;
    LogLoadResult r = Failed(error == static_cast<int>(kErrNotRegularFile) ? LogLoadError::NotAFile : LogLoadError::CannotRead);
    r.systemError = error;
    return r;
  }
  if (bytes->size() > kMaxLogFileBytes) return Failed(LogLoadError::TooLarge);
  return ParseLogText(std::move(*bytes), options);
}

std::string LogLoadErrorText(const LogLoadResult& r) {
  switch (r.error) {
    case LogLoadError::None: return {};
    case LogLoadError::CannotRead: return std::string("cannot read the file: ") + std::strerror(r.systemError);
    case LogLoadError::NotAFile: return "not a file (a FIFO or a device): give a saved log";
    case LogLoadError::TooLarge: return "over 64 MB: not a log";
    case LogLoadError::BadLine: return "line " + std::to_string(r.line) + " is not a time and a number";
    case LogLoadError::NotALog: break;
  }
  // The line a measurements file would have been refused at: most files given are those.
  const std::string at = r.line ? " (line " + std::to_string(r.line) + ")" : "";
  return "not a measurements file" + at + ", a log CSV or a tracker's log";
}

std::string LogLoadErrorTextRu(const LogLoadResult& r) {
  switch (r.error) {
    case LogLoadError::None: return {};
    case LogLoadError::CannotRead: return std::string("не удалось прочитать файл: ") + std::strerror(r.systemError);
    case LogLoadError::NotAFile: return "это не файл, а канал или устройство";
    case LogLoadError::TooLarge: return "файл больше 64 МБ — это не лог";
    case LogLoadError::BadLine: return "в строке " + std::to_string(r.line) + " не время и число";
    case LogLoadError::NotALog: break;
  }
  return "файл не содержит действительных данных лога";
}

std::optional<int32_t> ParseUtcOffset(const std::string& text) {
  if (text.empty()) return std::nullopt;
  size_t at = 0;
  int sign = 1;
  if (text[0] == '+' || text[0] == '-') sign = text[at++] == '-' ? -1 : 1;
  int hours = 0, minutes = 0, digits = 0;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && digits < 2)
    hours = hours * 10 + (text[at++] - '0'), ++digits;
  if (digits == 0) return std::nullopt;
  if (at < text.size() && text[at] == ':') ++at;
  const size_t minuteStart = at;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && at - minuteStart < 2)
    minutes = minutes * 10 + (text[at++] - '0');
  if (at != text.size() || (at > minuteStart && at - minuteStart != 2) || hours > 14 || minutes > 59) return std::nullopt;
  return sign * (hours * 3600 + minutes * 60);
}

}  // namespace zentrel::tank
