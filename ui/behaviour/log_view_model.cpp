#include "ui/behaviour/log_view_model.h"

#include <fcntl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <numeric>
#include <regex>

#include "foundation/file.h"
#include "foundation/text_codec.h"
#include "foundation/utc_time.h"
#include "sensor_control/kept_logs.h"
#include "sensor_data/catalogue.h"
#include "sensor_data/log_csv.h"
#include "sensor_data/log_export.h"
#include "sensor_data/log_import.h"
#include "sensor_data/sensor_parameters.h"
#include "tank/log_loader.h"

namespace zentrel {

namespace {

std::string NativePath(std::string path) {
#ifdef _WIN32
  std::replace(path.begin(), path.end(), '/', '\\');
#endif
  return path;
}

std::tm LocalCalendar(int64_t unixSeconds) {
  const auto t = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

// How far local time is ahead of UTC at that moment, in seconds.
int64_t LocalOffset(int64_t unixSeconds) {
  const std::tm l = LocalCalendar(unixSeconds);
  const int64_t asUtc = DaysFromCivil(l.tm_year + 1900, static_cast<unsigned>(l.tm_mon + 1), static_cast<unsigned>(l.tm_mday)) * 86400 +
                        l.tm_hour * 3600 + l.tm_min * 60 + l.tm_sec;
  return asUtc - unixSeconds;
}

std::string Formatted(int64_t unixSeconds, const char* format) {
  const std::tm local = LocalCalendar(unixSeconds);
  char text[64];
  const size_t n = std::strftime(text, sizeof text, format, &local);
  return std::string(text, n);
}

}  // namespace

// ---- loading --------------------------------------------------------------------------------

std::string OpenLogStartFolder(const std::string& keptFolder) {
  if (keptFolder.empty()) return {};
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(FsPath(keptFolder), error))
    if (entry.is_regular_file(error)) return keptFolder;
  return {};
}

std::string OpenLogStartFolder() { return OpenLogStartFolder(KeptLogsFolder()); }

bool LoadLogFile(const std::string& path, LogViewData& data, std::string& error) {
  tank::LogLoadResult read = tank::LoadLog(path);
  if (read.loaded && read.loaded->InLitres()) {
    error = "Файл " + NativePath(path) + " содержит объём в литрах, а не уровень датчика: отчёт по нему строит "
            "zentrel-cli fuel-report.";
    return false;
  }
  if (!read.loaded) {
    error = read.error == tank::LogLoadError::CannotRead
                ? "Не удалось открыть файл " + NativePath(path) + ":\n" + std::strerror(read.systemError)
                : "Файл " + NativePath(path) + ": " + tank::LogLoadErrorTextRu(read) + ".";
    return false;
  }
  LogViewData d;
  d.source = path;
  d.log = std::move(read.loaded->log);
  d.validity = read.loaded->validity;
  d.raw = std::move(read.loaded->raw);
  // Files saved from this program are named "<stamp>_<station>_<sensor>[_raw].txt"; a reopened
  // log proposes the same names again.
  static const std::regex named("^[0-9]{14}_([0-9]{1,10})_(.+?)(_raw)?\\.txt$");
  const std::string name = FileNameOf(path);
  std::smatch m;
  if (std::regex_match(name, m, named)) {
    d.stationId = static_cast<uint32_t>(std::stoull(m[1].str()));
    d.sensorId = Utf8ToCp1251(m[2].str());
  }
  data = std::move(d);
  return true;
}

std::vector<std::pair<size_t, size_t>> SplitAtGaps(const std::vector<uint32_t>& times) {
  std::vector<std::pair<size_t, size_t>> runs;
  if (times.empty()) return runs;
  std::vector<uint32_t> steps;
  for (size_t i = 1; i < times.size(); ++i) steps.push_back(times[i] - times[i - 1]);
  uint32_t limit = UINT32_MAX;
  if (!steps.empty()) {
    std::vector<uint32_t> sorted = steps;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<ptrdiff_t>(sorted.size() / 2), sorted.end());
    const uint32_t median = sorted[sorted.size() / 2];
    // Entries at one time (a sensor clock ahead of the reference) give a median of 0; then any
    // step is not yet a gap.
    if (median > 0) limit = median * 2;
  }
  size_t first = 0;
  for (size_t i = 0; i < steps.size(); ++i) {
    if (steps[i] > limit) {
      runs.emplace_back(first, i + 1);
      first = i + 1;
    }
  }
  runs.emplace_back(first, times.size());
  return runs;
}

std::string LocalTimeText(uint32_t secondsSinceBase) {
  return Formatted(kTimeBaseUnixSeconds + int64_t{secondsSinceBase}, "%Y-%m-%d %H:%M:%S");
}

std::string UtcOffsetName(int64_t offsetSeconds) {
  if (offsetSeconds == 0) return "UTC";
  const int64_t minutes = (offsetSeconds < 0 ? -offsetSeconds : offsetSeconds) / 60;
  char text[32];
  std::snprintf(text, sizeof text, "UTC%c%02lld:%02lld", offsetSeconds < 0 ? '-' : '+',
                static_cast<long long>(minutes / 60), static_cast<long long>(minutes % 60));
  return text;
}

std::string LocalZoneName(uint32_t secondsSinceBase) {
  return UtcOffsetName(LocalOffset(kTimeBaseUnixSeconds + int64_t{secondsSinceBase}));
}

// ---- the time span ---------------------------------------------------------------------------

TimeSpan ZoomSpan(TimeSpan span, double factor, double anchor) {
  anchor = std::clamp(anchor, span.start, span.end);
  double length = std::max(span.Length() * factor, kShortestSpan);
  const double share = span.Length() > 0 ? (anchor - span.start) / span.Length() : 0.5;
  const double start = anchor - share * length;
  return {start, start + length};
}

TimeSpan PanSpan(TimeSpan span, double share) {
  const double shift = span.Length() * share;
  return {span.start + shift, span.end + shift};
}

TimeSpan SpanBetween(double a, double b) {
  TimeSpan span{std::min(a, b), std::max(a, b)};
  if (span.Length() < kShortestSpan) {
    const double middle = (a + b) / 2;
    span = {middle - kShortestSpan / 2, middle + kShortestSpan / 2};
  }
  return span;
}

TimeSpan KeptWithin(TimeSpan span, TimeSpan data) {
  if (span.Length() >= data.Length()) return data;
  if (span.start < data.start) return {data.start, data.start + span.Length()};
  if (span.end > data.end) return {data.end - span.Length(), data.end};
  return span;
}

TimeSpan ZoomWithin(TimeSpan span, double factor, double anchor, TimeSpan data) {
  const TimeSpan zoomed = ZoomSpan(span, factor, anchor);
  // Zooming in where the user panned beyond the data stays there; zooming out comes back to it.
  return factor > 1 ? KeptWithin(zoomed, data) : zoomed;
}

TimeSpan SpanShowing(TimeSpan span, double at, TimeSpan data) {
  if (at >= span.start && at <= span.end) return span;
  const double half = span.Length() / 2;
  return KeptWithin({at - half, at + half}, data);
}

std::vector<AxisTick> FittingTimeTicks(TimeSpan span, int plotWidth, int gap,
                                       const std::function<int(const std::string&)>& textWidth) {
  // The labels' width depends on the format, which depends on how many there are: measure the
  // densest set, then take as many as fit.
  constexpr int kMostTicks = 40;
  int labelWidth = 1;
  for (const AxisTick& tick : TimeTicks(span, kMostTicks)) labelWidth = std::max(labelWidth, textWidth(tick.label) + gap);
  return TimeTicks(span, std::max(1, plotWidth / labelWidth));
}

std::vector<AxisTick> TimeTicks(TimeSpan span, int most) {
  static constexpr double kSteps[] = {5,        10,       15,        30,    60,        120,       300,        600,
                                      900,      1800,     3600,      7200,  3 * 3600,  6 * 3600,  12 * 3600,  86400,
                                      2 * 86400, 7 * 86400, 14 * 86400, 28 * 86400};
  std::vector<AxisTick> ticks;
  if (most < 1 || !(span.Length() > 0)) return ticks;
  double step = kSteps[std::size(kSteps) - 1];
  for (double s : kSteps) {
    if (span.Length() / s <= most) {
      step = s;
      break;
    }
  }
  // Labels a day or more apart name the day only; closer ones need the time, and the day too
  // when the span crosses days.
  const char* format = step >= 86400           ? "%d.%m"
                       : span.Length() > 86400 ? "%d.%m %H:%M"
                       : step < 60             ? "%H:%M:%S"
                                               : "%H:%M";
  // Round in local time: midnight and whole hours where the user's clock has them.
  const double base = static_cast<double>(kTimeBaseUnixSeconds);
  const double offset = static_cast<double>(LocalOffset(static_cast<int64_t>(base + span.start)));
  double at = std::ceil((base + span.start + offset) / step) * step - offset - base;
  for (; at <= span.end && ticks.size() < static_cast<size_t>(most) + 1; at += step)
    ticks.push_back({at, Formatted(static_cast<int64_t>(base + at), format)});
  return ticks;
}

ValueRange NiceValueRange(double min, double max, int most) {
  if (max <= min) max = min + 1;
  most = std::max(most, 1);
  const double raw = (max - min) / most;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = magnitude;
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    step = m * magnitude;
    if (step >= raw) break;
  }
  step = std::max(step, 1.0);  // the log's values are whole numbers
  return {std::floor(min / step) * step, std::ceil(max / step) * step, step};
}

std::string WithEnding(const std::string& name, const std::string& ending) {
  const bool txt = name.size() >= 4 && name.compare(name.size() - 4, 4, ".txt") == 0;
  return (txt ? name.substr(0, name.size() - 4) : name) + ending;
}

std::vector<SaveChoice> SaveChoices(LogFileKind kind) {
  switch (kind) {
    case LogFileKind::Csv:
    case LogFileKind::CsvRussian:
      return {{"CSV (*.csv)", "*.csv", LogFileKind::Csv},
              {"CSV для Excel (русский) (*.csv)", "*.csv", LogFileKind::CsvRussian}};
    case LogFileKind::Png: return {{"PNG (*.png)", "*.png", LogFileKind::Png}};
    default: return {{"Текстовые файлы (*.txt)", "*.txt", kind}};
  }
}

bool WriteLogFile(const LogViewData& data, LogFileKind kind, const std::string& path) {
  switch (kind) {
    case LogFileKind::Entries: return WriteLogEntries(data.log, path) == 1;
    case LogFileKind::Raw: return !data.raw.empty() && WriteRawLog(data.raw, path) == 1;
    case LogFileKind::Csv: return WriteLogCsv(data.log, path) == 1;
    case LogFileKind::CsvRussian: return WriteLogCsv(data.log, path, CsvForm::Russian) == 1;
    case LogFileKind::Png: return false;
  }
  return false;
}

// ---- the model ------------------------------------------------------------------------------

CLogViewModel::CLogViewModel(const LogViewData& data) : data_(data) {
  // The chart needs the entries in time order; the log has them newest first.
  const SensorLog& log = data_.log;
  byTime_.resize(log.entries.size());
  std::iota(byTime_.begin(), byTime_.end(), size_t{0});
  std::stable_sort(byTime_.begin(), byTime_.end(), [&](size_t a, size_t b) {
    return EntryRealTime(log, log.entries[a]) < EntryRealTime(log, log.entries[b]);
  });
  times_.reserve(byTime_.size());
  timeOfRow_.resize(byTime_.size());
  for (size_t k = 0; k < byTime_.size(); ++k) {
    times_.push_back(EntryRealTime(log, log.entries[byTime_[k]]));
    timeOfRow_[byTime_[k]] = k;
  }
  runs_ = SplitAtGaps(times_);
  FindSpans();
}

void CLogViewModel::FindSpans() {
  const SensorLog& log = data_.log;
  uint32_t newest = times_.empty() ? SecondsSinceTimeBase() : times_.back();
  uint32_t oldest = times_.empty() ? newest - 3600 : times_.front();
  // A log accepted in part ends where a block failed the checks: the hours it should have covered
  // stay on the axis as an empty stretch, so the missing part is plain to see.
  if (data_.validity == kLogPartly && log.blocks > 0) {
    const uint64_t span = uint64_t{log.blocks} * 3600 - 120;
    if (newest > span && newest - span < oldest) oldest = static_cast<uint32_t>(newest - span);
  }
  full_ = {static_cast<double>(oldest), static_cast<double>(newest)};
  // One moment has no span: a minute either side (in doubles, as the time may lie near 0).
  if (oldest == newest) full_ = {full_.start - 60, full_.end + 60};
  if (log.entries.empty()) return;
  auto [lo, hi] = std::minmax_element(log.entries.begin(), log.entries.end(),
                                      [](const LogEntry& a, const LogEntry& b) { return a.value < b.value; });
  const double margin = std::max<double>(1, (hi->value - lo->value) * 0.05);
  valueMin_ = std::max<double>(0, lo->value - margin);
  valueMax_ = hi->value + margin;
}

std::string CLogViewModel::Title() const {
  std::string title = "Лог датчика";
  if (!data_.sensorId.empty()) title += " " + Cp1251ToUtf8(data_.sensorId);
  if (!data_.source.empty()) title += " — " + FileNameOf(data_.source);
  return title;
}

std::string CLogViewModel::Summary() const {
  std::string text = "Блоков (часов): " + std::to_string(data_.log.blocks) + ", значений: " +
                     std::to_string(data_.log.entries.size()) + ".";
  if (!times_.empty())
    text += " С " + LocalTimeText(times_.front()) + " по " + LocalTimeText(times_.back()) + " (" + ZoneName() + ").";
  if (data_.validity == kLogPartly) text += " Лог принят не полностью: показаны только действительные значения.";
  return text;
}

std::string CLogViewModel::ZoneName() const {
  const double middle = (full_.start + full_.end) / 2;
  const uint32_t first = times_.empty() ? static_cast<uint32_t>(middle) : times_.front();
  const uint32_t last = times_.empty() ? first : times_.back();
  const std::string from = LocalZoneName(first), to = LocalZoneName(last);
  return from == to ? to : from + " / " + to;
}

std::string CLogViewModel::TimeTitle() const { return "Время (" + ZoneName() + ")"; }

std::string CLogViewModel::ColumnTitle(int column) const {
  switch (column) {
    case 0: return TimeTitle();
    case 1: return "Время датчика, с";
    default: return "Значение";
  }
}

std::string CLogViewModel::CellText(size_t row, int column) const {
  if (row >= data_.log.entries.size()) return {};
  const LogEntry& e = data_.log.entries[row];
  switch (column) {
    case 0: return LocalTimeText(EntryRealTime(data_.log, e));
    case 1: return std::to_string(e.time);
    default: return std::to_string(e.value);
  }
}

std::optional<size_t> CLogViewModel::NearestInTime(double seconds) const {
  if (times_.empty()) return std::nullopt;
  auto it = std::lower_bound(times_.begin(), times_.end(), seconds,
                             [](uint32_t t, double s) { return static_cast<double>(t) < s; });
  size_t i = static_cast<size_t>(it - times_.begin());
  if (i == times_.size() || (i > 0 && seconds - times_[i - 1] < static_cast<double>(times_[i]) - seconds)) --i;
  return i;
}

std::string CLogViewModel::Readout(size_t timeIndex) const {
  const LogEntry& e = EntryByTime(timeIndex);
  return LocalTimeText(times_[timeIndex]) + "   значение " + std::to_string(e.value) + "   (время датчика " +
         std::to_string(e.time) + " с)";
}

std::string CLogViewModel::PictureCaption(TimeSpan shown) const {
  auto at = [](double t) {
    return LocalTimeText(static_cast<uint32_t>(std::clamp(std::round(t), 0.0, static_cast<double>(UINT32_MAX))));
  };
  const std::string sensor = data_.sensorId.empty() ? "Лог датчика" : "Датчик " + Cp1251ToUtf8(data_.sensorId);
  return sensor + ": " + at(shown.start) + " — " + at(shown.end) + " (" + ZoneName() + ")";
}

std::string CLogViewModel::ProposedName(LogFileKind kind) const {
  const std::string name = ProposedLogFileName(data_.log, data_.stationId, data_.sensorId, kind == LogFileKind::Raw);
  switch (kind) {
    case LogFileKind::Csv:
    case LogFileKind::CsvRussian: return WithEnding(name, ".csv");
    case LogFileKind::Png: return WithEnding(name, ".png");
    default: return name;
  }
}

}  // namespace zentrel
