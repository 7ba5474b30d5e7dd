#include "fleet/fleet_jobs.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "fleet/fleet_csv.h"
#include "foundation/number_text.h"
#include "foundation/json_value.h"
#include "foundation/text_codec.h"
#include "foundation/text_codec.h"
#include "sensor_control/settings.h"

namespace zentrel::fleet {
namespace {

constexpr const char* kRequired[] = {"tracker_id", "tracker_password", "sensor_id"};
constexpr const char* kPasswordColumns[] = {"tracker_password", "sensor_password"};
// Parts of a column name that make it look like a password's, in lower case.
constexpr std::string_view kPasswordLike[] = {"pass", "pwd", "secret", "парол"};

std::string Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return std::string(text);
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// ASCII and Cyrillic letters in lower case; other characters as they are.
std::string LowerUtf8(std::string_view text) {
  std::u16string wide = Utf8ToUtf16(text);
  for (char16_t& c : wide) {
    if (c < 0x80) c = static_cast<char16_t>(std::tolower(c));
    else if (c >= u'А' && c <= u'Я') c = static_cast<char16_t>(c + (u'а' - u'А'));
    else if (c == u'Ё') c = u'ё';
  }
  return Utf16ToUtf8(wide);
}

// A header name as UTF-8: a spreadsheet may have saved the file in Windows-1251.
std::string NameAsUtf8(const std::string& name) { return IsValidUtf8(name) ? name : Cp1251ToUtf8(name); }

// Edits (a letter added, dropped, changed, or two swapped) between two words.
size_t EditDistance(const std::u16string& a, const std::u16string& b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'а' && c <= u'я') || c == u'ё'; }

// The name's words: runs of letters ("sensor_pw" → sensor, pw; "пин-код" → пин, код).
std::vector<std::u16string> WordsOf(const std::u16string& name) {
  std::vector<std::u16string> words(1);
  for (char16_t c : name) {
    if (IsLetter(c)) words.back() += c;
    else if (!words.back().empty()) words.emplace_back();
  }
  if (words.back().empty()) words.pop_back();
  return words;
}

// Why a word reads as a password's name, or "": a short form or a PIN said as it is, or a word a
// typo or two away from "password" (one from the shorter words; none from "parol", which "patrol"
// is one from). A vehicle's "код" alone is no PIN.
std::string PasswordWordReason(const std::u16string& word) {
  static const char16_t* const kExact[] = {u"pw", u"pwd", u"psw", u"pass", u"pin", u"pincode", u"пин", u"пинкод", u"пасс"};
  for (const char16_t* exact : kExact) {
    if (word == exact) return "\"" + Utf16ToUtf8(word) + "\" is a short name for a password or PIN";
  }
  static const std::pair<const char16_t*, size_t> kNear[] = {
      {u"password", 2}, {u"passwd", 1}, {u"пароль", 1}, {u"secret", 1}, {u"parol", 0}};
  for (const auto& [near, edits] : kNear) {
    if (word.size() + edits >= std::u16string(near).size() && EditDistance(word, near) <= edits) {
      return "\"" + Utf16ToUtf8(word) + "\" reads as \"" + Utf16ToUtf8(near) + "\"";
    }
  }
  return "";
}

// Why the column looks like a password's ("" when it does not).
std::string PasswordLikeReason(const std::string& column) {
  const std::string lower = LowerUtf8(NameAsUtf8(column));
  for (const char* allowed : kPasswordColumns) {
    if (lower == allowed) return "";
  }
  for (std::string_view part : kPasswordLike) {
    if (lower.find(part) != std::string::npos) return "it holds \"" + std::string(part) + "\"";
  }
  for (const std::u16string& word : WordsOf(Utf8ToUtf16(lower))) {
    if (std::string why = PasswordWordReason(word); !why.empty()) return why;
  }
  return "";
}

// Semicolons when the header holds more of them than commas, as a Russian spreadsheet saves it.
char SeparatorOf(std::string_view text) {
  const std::string_view header = text.substr(0, text.find_first_of("\r\n"));
  const auto count = [&](char c) { return std::count(header.begin(), header.end(), c); };
  return count(';') > count(',') ? ';' : ',';
}

bool IsNumber(const std::string& text, uint64_t max, bool zeroAllowed) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t value = 0;
  return ParseInteger(text, value) && value <= max && (zeroAllowed || value > 0);
}

std::string RowError(const FleetJob& job) {
  if (!IsNumber(job.trackerId, UINT32_MAX, false)) return "tracker_id is not a tracker ID (a number from 1)";
  if (job.trackerPassword.empty()) return "tracker_password is empty";
  if (Utf8ToCp1251(job.trackerPassword).size() > kMaxTrackerPasswordLength) {
    return "tracker_password is longer than " + std::to_string(kMaxTrackerPasswordLength) +
           " characters, more than the server's login takes";
  }
  // It travels inside the server's login line.
  if (job.trackerPassword.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
    return "tracker_password holds a line end";
  }
  if (SensorTypeFromId(job.sensorId) == 0) {
    return "sensor_id is not a sensor ID (E, ET, EL, EU or EH followed by digits)";
  }
  if (!job.sensorPassword.empty() && !IsNumber(job.sensorPassword, UINT32_MAX, true)) {
    return "sensor_password is not a number";
  }
  return "";
}

}  // namespace

std::string FleetJob::Key() const {
  std::string key = trackerId + "-" + sensorId;
  // Only what a folder name can hold safely on every system; bad rows may carry anything.
  for (char& c : key) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') c = '_';
  }
  return key;
}

namespace {

using ColumnIndex = std::map<std::string, size_t>;  // lower-case name → field

// Why the header cannot be a jobs file's, or "": a name twice, a password-like column, a required
// column missing. Fills the columns' places.
std::string HeaderError(const std::vector<std::string>& header, ColumnIndex& column) {
  for (size_t i = 0; i < header.size(); ++i) {
    std::string name = Lower(Trimmed(header[i]));
    if (!column.emplace(name, i).second) return "the header names the column \"" + name + "\" twice";
  }
  for (const std::string& name : header) {
    if (std::string why = PasswordLikeReason(Lower(Trimmed(name))); !why.empty()) {
      return "the column \"" + NameAsUtf8(Trimmed(name)) + "\" looks like a password (" + why +
             "); only tracker_password and sensor_password are read as "
             "passwords, and any other column is copied into the summary in clear: rename or remove it";
    }
  }
  for (const char* name : kRequired) {
    if (!column.count(name)) {
      return std::string("the header has no column \"") + name + "\" (it needs tracker_id,tracker_password,sensor_id)";
    }
  }
  return "";
}

FleetJob JobOf(const CsvRecord& rec, const ColumnIndex& column, size_t headerSize,
               const std::vector<std::string>& extraColumns) {
  FleetJob job;
  job.line = rec.line;
  auto field = [&](const std::string& name) {
    auto it = column.find(name);
    return it != column.end() && it->second < rec.fields.size() ? rec.fields[it->second] : std::string();
  };
  job.trackerId = Trimmed(field("tracker_id"));
  // 0100001 is tracker 100001: one tracker, however the spreadsheet wrote it.
  if (IsNumber(job.trackerId, UINT32_MAX, false)) job.trackerId = std::to_string(std::stoull(job.trackerId));
  job.trackerPassword = field("tracker_password");
  job.sensorId = Trimmed(field("sensor_id"));
  job.sensorPassword = Trimmed(field("sensor_password"));
  for (const std::string& name : extraColumns) job.extra.emplace_back(name, field(name));
  if (rec.fields.size() != headerSize) {
    job.error = "has " + std::to_string(rec.fields.size()) + " fields, the header " + std::to_string(headerSize);
  } else {
    job.error = RowError(job);
  }
  return job;
}

}  // namespace

JobsFile ParseJobsFile(std::string_view text) {
  JobsFile file;
  std::vector<CsvRecord> records = ReadCsvRecords(text, SeparatorOf(text));
  if (records.empty()) {
    file.error = "the jobs file is empty (it needs a header: tracker_id,tracker_password,sensor_id)";
    return file;
  }
  ColumnIndex column;
  const std::vector<std::string>& header = records[0].fields;
  if (file.error = HeaderError(header, column); !file.error.empty()) return file;
  for (size_t i = 0; i < header.size(); ++i) {
    std::string name = Lower(Trimmed(header[i]));
    if (name != "sensor_password" && name != kRequired[0] && name != kRequired[1] && name != kRequired[2]) {
      file.extraColumns.push_back(name);
    }
  }
  std::map<std::string, int> seen;  // job key → line
  for (size_t r = 1; r < records.size(); ++r) {
    FleetJob job = JobOf(records[r], column, header.size(), file.extraColumns);
    job.index = r - 1;
    if (job.error.empty()) {
      auto [it, fresh] = seen.emplace(job.Key(), job.line);
      if (!fresh) job.error = "the same tracker and sensor as line " + std::to_string(it->second);
    }
    file.jobs.push_back(std::move(job));
  }
  return file;
}

bool ParseShard(std::string_view text, Shard& shard) {
  const size_t slash = text.find('/');
  if (slash == std::string_view::npos) return false;
  std::string k(text.substr(0, slash)), n(text.substr(slash + 1));
  if (!IsNumber(k, 1000000, false) || !IsNumber(n, 1000000, false)) return false;
  shard.index = std::stoul(k);
  shard.count = std::stoul(n);
  return shard.index <= shard.count;
}

}  // namespace zentrel::fleet
