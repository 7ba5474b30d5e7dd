#include "sensor_data/log_import.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "sensor_data/catalogue.h"

namespace zentrel {
namespace {

// Digits only, at most 10 of them, and no more than 32 bits.
std::optional<uint32_t> ParseUint(std::string_view text) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(v);
}

std::optional<unsigned> Digits(std::string_view text, size_t at, size_t count) {
  unsigned v = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
    v = v * 10 + static_cast<unsigned>(text[i] - '0');
  }
  return v;
}

struct Line {
  uint32_t real;
  LogEntry entry;
  size_t number = 0;  // in the file, from 1
};

// One measurements line without its end.
std::optional<Line> ParseLine(std::string_view line) {
  if (line.size() < 19) return std::nullopt;
  std::optional<uint32_t> real = ParseCalendarTime(line.substr(0, 19));
  if (!real) return std::nullopt;
  std::string_view rest = line.substr(19);
  if (rest.substr(0, 2) != "; ") return std::nullopt;
  rest.remove_prefix(2);
  size_t sep = rest.find("; ");
  if (sep == std::string_view::npos) return std::nullopt;
  std::optional<uint32_t> time = ParseUint(rest.substr(0, sep));
  std::optional<uint32_t> value = ParseUint(rest.substr(sep + 2));
  if (!time || !value) return std::nullopt;
  return Line{*real, {*time, *value}};
}

}  // namespace

std::optional<uint32_t> ParseCalendarTime(std::string_view text) {
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':')
    return std::nullopt;
  auto year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
  auto hour = Digits(text, 11, 2), minute = Digits(text, 14, 2), second = Digits(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  if (*hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  using namespace std::chrono;
  year_month_day ymd{std::chrono::year{static_cast<int>(*year)}, std::chrono::month{*month}, std::chrono::day{*day}};
  if (!ymd.ok()) return std::nullopt;
  const int64_t unixSeconds = duration_cast<seconds>(sys_days{ymd}.time_since_epoch()).count() +
                              int64_t{*hour} * 3600 + int64_t{*minute} * 60 + int64_t{*second};
  const int64_t since = unixSeconds - kTimeBaseUnixSeconds;
  if (since < 0 || since > int64_t{UINT32_MAX}) return std::nullopt;
  return static_cast<uint32_t>(since);
}

MeasurementsResult ParseMeasurements(std::string_view text, SensorLog& log) {
  log.Clear();
  std::vector<Line> lines;
  size_t number = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(pos, end - pos);
    // CR LF is one line end; a lone CR (as written) or LF is one too.
    pos = end + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
    ++number;
    if (raw.empty()) continue;
    std::optional<Line> line = ParseLine(raw);
    if (!line) return {false, number};
    line->number = number;
    lines.push_back(*line);
  }
  if (lines.empty()) return {false, 0};

  // Under a reference (utc, S) an entry older than S lies utc - S + time, the rest at utc itself.
  // So the latest calendar time is utc, and every earlier line shares one offset utc - S.
  uint32_t utc = 0;
  for (const Line& l : lines) utc = std::max(utc, l.real);
  std::optional<uint32_t> offset;
  uint32_t smallestAtUtc = UINT32_MAX;
  for (const Line& l : lines) {
    if (l.real == utc) {
      smallestAtUtc = std::min(smallestAtUtc, l.entry.time);
    } else if (!offset) {
      offset = l.real - l.entry.time;
    }
  }
  log.utcTime = utc;
  // Without an earlier line every entry lies at the reference: S may be their smallest time.
  log.sensorTime = offset ? utc - *offset : smallestAtUtc;
  log.parseTime = utc;
  for (size_t i = 0; i < lines.size(); ++i) {
    log.entries.push_back(lines[i].entry);
    if (EntryRealTime(log, lines[i].entry) != lines[i].real) {
      log.Clear();
      return {false, lines[i].number};
    }
  }
  // The file does not say how the entries were blocked; a block holds 30 of them.
  log.blocks = static_cast<uint32_t>((lines.size() + 29) / 30);
  log.expectedBlocks = log.blocks;
  log.valid = true;
  return {true, 0};
}

}  // namespace zentrel
