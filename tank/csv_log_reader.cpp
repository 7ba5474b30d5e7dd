#include "tank/csv_log_reader.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <string>

#include "foundation/text_codec.h"
#include "sensor_data/catalogue.h"
#include "sensor_data/log_csv.h"
#include "tank/number_text.h"

namespace zentrel::tank {
namespace {

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '"')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '"' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Fields between separators; a quoted field may hold the separator ("12,5" in a comma file).
std::vector<std::string_view> Fields(std::string_view line, char separator) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  bool quoted = false;
  for (size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size() && line[i] == '"') quoted = !quoted;
    if (i == line.size() || (line[i] == separator && !quoted)) {
      fields.push_back(Trimmed(line.substr(start, i - start)));
      start = i + 1;
    }
  }
  return fields;
}

bool IsUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n;
  }
  return true;
}

// Lower case for ASCII and the Russian letters of a header, in UTF-8.
std::string Lowered(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      ++i;
      continue;
    }
    const size_t n = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    char32_t cp = c & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < n && i + k < utf8.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    if (cp >= U'А' && cp <= U'Я') cp += 32;
    if (cp == U'Ё') cp = U'ё';
    AppendUtf8(out, cp);
    i += n;
  }
  return out;
}

bool HasAny(const std::string& name, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (name.find(w) != std::string::npos) return true;
  return false;
}

struct Layout {
  LogForm form = LogForm::PlatformLevels;
  char separator = ',';
  size_t time = 0, value = 1;
  std::optional<size_t> sensor;
  bool utc = false;  // the header says the times are UTC
};

std::optional<Layout> PlatformLayout(const std::vector<std::string_view>& header, char separator) {
  Layout l;
  l.separator = separator;
  std::optional<size_t> time, level, litres;
  for (size_t i = 0; i < header.size(); ++i) {
    const std::string name = Lowered(header[i]);
    if (!time && HasAny(name, {"time", "date", "время", "дата"})) time = i;
    else if (!level && HasAny(name, {"level", "уровень", "value", "значение"})) level = i;
    else if (!litres && (HasAny(name, {"litre", "liter", "volume", "fuel", "литр", "объём", "объем", "топливо"}) ||
                         name == "l" || name == "л"))
      litres = i;
  }
  if (!time || (!level && !litres)) return std::nullopt;
  l.time = *time;
  // A file with both gives the volumes it computed; the level would need a table again.
  l.form = litres ? LogForm::PlatformLitres : LogForm::PlatformLevels;
  l.value = litres ? *litres : *level;
  return l;
}

std::optional<Layout> LayoutOf(std::string_view firstLine) {
  if (Trimmed(firstLine) == kLogCsvHeader) return Layout{LogForm::LogCsv, ',', 0, 2, 1, true};
  const std::string utf8 = IsUtf8(firstLine) ? std::string(firstLine) : Cp1251ToUtf8(firstLine);
  if (Trimmed(utf8) == "Время (UTC);Время датчика, с;Значение") return Layout{LogForm::LogCsvRussian, ';', 0, 2, 1, true};
  const char separator = utf8.find(';') != std::string::npos ? ';' : utf8.find('\t') != std::string::npos ? '\t' : ',';
  const auto header = Fields(utf8, separator);
  if (header.size() < 2) return std::nullopt;
  return PlatformLayout(header, separator);
}

std::optional<int> Number(std::string_view s, size_t& at, size_t most) {
  int v = 0;
  size_t n = 0;
  while (at < s.size() && n < most && s[at] >= '0' && s[at] <= '9') v = v * 10 + (s[at++] - '0'), ++n;
  if (n == 0) return std::nullopt;
  return v;
}

bool Take(std::string_view s, size_t& at, char c) {
  if (at >= s.size() || s[at] != c) return false;
  ++at;
  return true;
}

// "Z", "+03:00", "+0300", "-03" after the time into `zone`; nothing at the end of the text leaves
// it empty. False when something else follows the time.
bool ZoneSuffix(std::string_view s, size_t at, std::optional<int32_t>& zone) {
  zone.reset();
  if (at == s.size()) return true;
  if (s.substr(at) == "Z" || s.substr(at) == "z") return zone = 0, true;
  if (s[at] != '+' && s[at] != '-') return false;
  const int sign = s[at++] == '-' ? -1 : 1;
  const auto h = Number(s, at, 2);
  Take(s, at, ':');
  const auto m = at < s.size() ? Number(s, at, 2) : std::optional<int>(0);
  if (!h || !m || at != s.size() || *h > 14 || *m > 59) return false;
  zone = sign * (*h * 3600 + *m * 60);
  return true;
}

int64_t LocalToUnix(int y, int mo, int d, int h, int mi, int sec) {
  std::tm t{};
  t.tm_year = y - 1900, t.tm_mon = mo - 1, t.tm_mday = d, t.tm_hour = h, t.tm_min = mi, t.tm_sec = sec;
  t.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&t));
}

}  // namespace

std::optional<uint32_t> ParseCsvTime(std::string_view s, std::optional<int32_t> zone) {
  size_t at = 0;
  std::optional<int> y, mo, d;
  if (s.size() >= 10 && s[4] == '-') {
    y = Number(s, at, 4);
    if (!Take(s, at, '-') || !(mo = Number(s, at, 2)) || !Take(s, at, '-') || !(d = Number(s, at, 2))) return std::nullopt;
  } else {
    d = Number(s, at, 2);
    if (!Take(s, at, '.') || !(mo = Number(s, at, 2)) || !Take(s, at, '.') || !(y = Number(s, at, 4))) return std::nullopt;
  }
  if (!y || !(Take(s, at, 'T') || Take(s, at, ' '))) return std::nullopt;
  const auto h = Number(s, at, 2);
  std::optional<int> mi, sec = 0;
  if (!h || !Take(s, at, ':') || !(mi = Number(s, at, 2))) return std::nullopt;
  if (Take(s, at, ':') && !(sec = Number(s, at, 2))) return std::nullopt;
  if (Take(s, at, '.') || Take(s, at, ','))
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
  std::optional<int32_t> stated;
  if (!ZoneSuffix(s, at, stated)) return std::nullopt;
  using namespace std::chrono;
  const year_month_day ymd{year{*y}, month{static_cast<unsigned>(*mo)}, day{static_cast<unsigned>(*d)}};
  if (!ymd.ok() || *h > 23 || *mi > 59 || *sec > 59) return std::nullopt;
  const std::optional<int32_t> offset = stated ? stated : zone;
  int64_t unixSeconds = 0;
  if (offset) {
    unixSeconds = duration_cast<seconds>(sys_days{ymd}.time_since_epoch()).count() + *h * 3600 + *mi * 60 + *sec - *offset;
  } else {
    unixSeconds = LocalToUnix(*y, *mo, *d, *h, *mi, *sec);
  }
  const int64_t since = unixSeconds - kTimeBaseUnixSeconds;
  if (since < 0 || since > int64_t{UINT32_MAX}) return std::nullopt;
  return static_cast<uint32_t>(since);
}

std::optional<CsvLog> ReadCsvLog(std::string_view text, const LogLoadOptions& options) {
  size_t pos = 0, number = 0;
  std::optional<Layout> layout;
  CsvLog out;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trimmed(text.substr(pos, end - pos));
    pos = end + 1;
    ++number;
    if (line.empty()) continue;
    if (!layout) {
      if (!(layout = LayoutOf(line))) return std::nullopt;
      out.form = layout->form;
      continue;
    }
    const auto fields = Fields(line, layout->separator);
    const size_t need = std::max(layout->time, std::max(layout->value, layout->sensor.value_or(0)));
    if (fields.size() <= need) return out.error = LogLoadError::BadLine, out.line = number, out;
    // A platform leaves the value empty where it had no reading.
    if (fields[layout->value].empty() && !layout->utc) continue;
    const auto time = ParseCsvTime(fields[layout->time], layout->utc ? std::optional<int32_t>(0) : options.utcOffsetSeconds);
    // With "," between fields a comma cannot be a decimal one.
    const auto v = zentrel::ParseNumber(fields[layout->value], layout->separator != ',' ? kTypedNumber : kLooseNumber);
    std::optional<double> sensor =
        layout->sensor ? zentrel::ParseNumber(fields[*layout->sensor], kLooseNumber) : std::optional<double>(0);
    if (!time || !v || *v < 0 || *v > 4e9 || !sensor || *sensor < 0 || *sensor > UINT32_MAX)
      return out.error = LogLoadError::BadLine, out.line = number, out;
    const uint32_t clock = layout->sensor ? static_cast<uint32_t>(*sensor) : *time;
    out.readings.push_back({*time, clock, *v});
  }
  if (!layout) return std::nullopt;
  return out;
}

}  // namespace zentrel::tank
