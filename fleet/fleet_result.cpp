/*
 * Converts job results to and from a job's result.json, the run's summary.csv and summary.json,
 * and plans resumed and merged runs. Every format carries the same fields: the lead columns, then
 * kValueColumns in a fixed order, then the jobs file's extra columns. The CSV joins the file list
 * with ';', JSON writes it as an array, and FlatJsonReader folds arrays back into ';'-joined text,
 * so FromFields can rebuild a JobResult from either. PlanResume and MergeResults then compare
 * those results by job key and status.
 */
#include "fleet/fleet_result.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "fleet/fleet_csv.h"
#include "foundation/number_text.h"
#include "foundation/json_value.h"
#include "foundation/text_codec.h"

namespace zentrel::fleet {

// This order is both the summary's column order and the JSON field order. Any name listed here
// counts as a known column, not an extra one, when ResultsFromSummaryCsv reads a summary back.
const std::vector<std::string> kValueColumns = {"type",   "firmware", "serial", "work_mode",
                                                "blocks", "validity", "entries", "differs",
                                                "refuels", "drains", "consumed", "vehicle_refuels",
                                                "vehicle_drains", "vehicle_consumed"};

namespace {

struct StatusName {
  JobStatus status;
  const char* text;
};
// These texts are what summaries and result.json store, and StatusFromText is their exact inverse.
// A stored status with any other text makes ResultFromJson reject the record, while
// ResultsFromSummaryCsv turns it into Failed.
constexpr StatusName kStatusNames[] = {
    {JobStatus::Done, "done"},         {JobStatus::Refused, "refused"},   {JobStatus::NotFound, "not found"},
    {JobStatus::LinkFailed, "link failed"}, {JobStatus::TimedOut, "timed out"}, {JobStatus::Failed, "failed"},
    {JobStatus::NotRun, "not run"},    {JobStatus::BadRow, "bad row"},
};

// Must stay in the same order as the first nine cells SummaryRow builds.
const std::vector<std::string> kLeadColumns = {"line",     "job",        "tracker_id", "sensor_id", "status",
                                               "reason",   "attempts",   "duration_ms", "files"};

// List items inside one text field: in the CSV one field, in JSON an array.
constexpr char kListSeparator = ';';

std::string JoinFiles(const std::vector<std::string>& files) {
  std::string out;
  // For example, {"a.csv","Logs/b.txt"} becomes "a.csv;Logs/b.txt", which SplitList splits back
  // into two items.
  for (const auto& f : files) out += (out.empty() ? "" : std::string(1, kListSeparator)) + f;
  return out;
}

// Empty items are dropped: "a;;b;" gives {"a","b"} and empty text gives no items.
std::vector<std::string> SplitList(const std::string& text, char separator) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    if (end > start) items.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

template <class T>
T NumberOr(const std::string& text, T fallback) {
  T value{};
  // Any text ParseInteger rejects, empty text included, yields the fallback.
  return ParseInteger(text, value) ? value : fallback;
}

std::string ValueOf(const Columns& columns, const std::string& name) {
  for (const auto& [k, v] : columns) {
    if (k == name) return v;
  }
  return "";
}

// --- a small reader for the flat objects this program writes ---

class FlatJsonReader {
public:
  // Reads one object whose values are strings, bare scalars or arrays of strings, and turns each
  // value into text. A nested object, or a number inside an array, makes the whole parse fail. t_
  // is a view, so the text must outlive the reader.
  explicit FlatJsonReader(std::string_view text) : t_(text) {}

  // Numbers and true/false keep their written form, null becomes empty text and arrays become
  // ';'-joined text. A repeated key keeps its last value, and anything but whitespace after the
  // closing brace rejects the object.
  std::optional<std::map<std::string, std::string>> Object() {
    std::map<std::string, std::string> out;
    if (!Eat('{')) return std::nullopt;
    if (Eat('}')) return End(out);
    do {
      std::string key, value;
      if (!String(key) || !Eat(':') || !Value(value)) return std::nullopt;
      out[key] = std::move(value);
    } while (Eat(','));
    if (!Eat('}')) return std::nullopt;
    return End(out);
  }

private:
  std::optional<std::map<std::string, std::string>> End(std::map<std::string, std::string>& out) {
    Space();
    if (i_ != t_.size()) return std::nullopt;
    return out;
  }
  void Space() {
    while (i_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[i_]))) ++i_;
  }
  bool Eat(char c) {
    Space();
    if (i_ < t_.size() && t_[i_] == c) return ++i_, true;
    return false;
  }
  // A bare token is any run of letters, digits, '-', '+' and '.', taken as written without
  // checking that it is a valid JSON number. An empty run, such as a '{', returns false.
  bool Value(std::string& out) {
    Space();
    if (i_ >= t_.size()) return false;
    if (t_[i_] == '"') return String(out);
    if (t_[i_] == '[') return List(out);
    size_t start = i_;
    while (i_ < t_.size() && (std::isalnum(static_cast<unsigned char>(t_[i_])) || t_[i_] == '-' || t_[i_] == '+' ||
                              t_[i_] == '.')) {
      ++i_;
    }
    out = std::string(t_.substr(start, i_ - start));
    if (out == "null") out.clear();
    return i_ > start;
  }
  bool List(std::string& out) {
    // Skips the '[' that Value has already seen.
    ++i_;
    if (Eat(']')) return true;
    do {
      std::string item;
      if (!String(item)) return false;
      // Items are appended to out, which the caller passes in empty.
      out += (out.empty() ? "" : std::string(1, kListSeparator)) + item;
    } while (Eat(','));
    return Eat(']');
  }
  bool String(std::string& out) {
    if (!Eat('"')) return false;
    while (i_ < t_.size()) {
      char c = t_[i_++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i_ >= t_.size()) return false;
      char e = t_[i_++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          if (i_ + 4 > t_.size()) return false;
          unsigned code = 0;
          auto [end, ec] = std::from_chars(t_.data() + i_, t_.data() + i_ + 4, code, 16);
          if (ec != std::errc() || end != t_.data() + i_ + 4) return false;
          i_ += 4;
          Utf8(code, out);
          break;
        }
        default: out += e; break;
      }
    }
    return false;
  }
  // Writes one code up to 0xFFFF as one to three UTF-8 bytes; for example, 0xE9 becomes the two
  // bytes 0xC3 0xA9.
  static void Utf8(unsigned code, std::string& out) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  std::string_view t_;
  size_t i_ = 0;
};

// Values the job did not report are written as null, which FlatJsonReader reads back as empty
// text, so FromFields leaves them out again. Extra columns are always written as text, even when
// empty, and operation is written only when it is set.
void WriteResultObject(json::Writer& w, const JobResult& r, const std::vector<std::string>& extraColumns) {
  w.BeginObject();
  w.Field("line", static_cast<int64_t>(r.line));
  w.Field("job", r.key);
  w.Field("tracker_id", r.trackerId);
  w.Field("sensor_id", r.sensorId);
  w.Field("status", StatusText(r.status));
  w.Field("reason", r.reason);
  w.Field("attempts", static_cast<int64_t>(r.attempts));
  w.Field("duration_ms", r.durationMs);
  w.Key("files").BeginArray();
  for (const auto& f : r.files) w.Value(f);
  w.EndArray();
  for (const auto& name : kValueColumns) {
    std::string v = ValueOf(r.values, name);
    if (v.empty()) w.Key(name).Null();
    else w.Field(name, v);
  }
  for (const auto& name : extraColumns) w.Field(name, ValueOf(r.extra, name));
  if (!r.operation.empty()) w.Field("operation", r.operation);
  w.EndObject();
}

// A missing key reads as empty text, an unreadable number as 0 and an unknown status as Failed.
// Values with empty text are left out, while every extra column gets a pair even when its text is
// empty.
JobResult FromFields(const std::map<std::string, std::string>& f, const std::vector<std::string>& extraColumns) {
  auto get = [&](const std::string& k) {
    auto it = f.find(k);
    return it == f.end() ? std::string() : it->second;
  };
  JobResult r;
  r.line = NumberOr<int>(get("line"), 0);
  r.key = get("job");
  r.trackerId = get("tracker_id");
  r.sensorId = get("sensor_id");
  r.status = StatusFromText(get("status")).value_or(JobStatus::Failed);
  r.reason = get("reason");
  r.attempts = NumberOr<int>(get("attempts"), 0);
  r.durationMs = NumberOr<int64_t>(get("duration_ms"), 0);
  r.files = SplitList(get("files"), kListSeparator);
  for (const auto& name : kValueColumns) {
    if (std::string v = get(name); !v.empty()) r.values.emplace_back(name, v);
  }
  for (const auto& name : extraColumns) r.extra.emplace_back(name, get(name));
  r.operation = get("operation");
  return r;
}

std::vector<std::string> SpreadsheetCells(std::vector<std::string> cells) {
  // Takes the cells by value and returns the converted copy. ResultsFromSummaryCsv undoes this
  // with CellFromSpreadsheet.
  for (auto& c : cells) c = SpreadsheetCell(c);
  return cells;
}

}  // namespace

const char* StatusText(JobStatus status) {
  for (const auto& s : kStatusNames) {
    if (s.status == status) return s.text;
  }
  return "failed";
}

std::optional<JobStatus> StatusFromText(std::string_view text) {
  for (const auto& s : kStatusNames) {
    if (text == s.text) return s.status;
  }
  return std::nullopt;
}

std::optional<std::map<std::string, std::string>> ParseFlatJson(std::string_view text) {
  return FlatJsonReader(text).Object();
}

std::string ResultJson(const JobResult& result) {
  json::Writer w;
  std::vector<std::string> extraColumns;
  // The extra columns come from the result's own pairs, in their order.
  for (const auto& [name, value] : result.extra) extraColumns.push_back(name);
  WriteResultObject(w, result, extraColumns);
  return w.Text() + "\n";
}

std::optional<JobResult> ResultFromJson(std::string_view text) {
  auto fields = ParseFlatJson(text);
  // Only a recognised status is required; any other field may be missing. Extra columns are not
  // read back, so the returned result has none.
  if (!fields || !fields->count("status") || !StatusFromText(fields->at("status"))) return std::nullopt;
  return FromFields(*fields, {});
}

std::vector<std::string> SummaryHeader(const std::vector<std::string>& extraColumns) {
  // Lead columns, then value columns, then the extra columns, the same order SummaryRow fills.
  std::vector<std::string> header = kLeadColumns;
  header.insert(header.end(), kValueColumns.begin(), kValueColumns.end());
  header.insert(header.end(), extraColumns.begin(), extraColumns.end());
  return header;
}

std::vector<std::string> SummaryRow(const JobResult& r, const std::vector<std::string>& extraColumns) {
  std::vector<std::string> row = {std::to_string(r.line),     r.key,      r.trackerId,
                                  r.sensorId,                 StatusText(r.status), r.reason,
                                  std::to_string(r.attempts), std::to_string(r.durationMs), JoinFiles(r.files)};
  for (const auto& name : kValueColumns) row.push_back(ValueOf(r.values, name));
  for (const auto& name : extraColumns) row.push_back(ValueOf(r.extra, name));
  return row;
}

std::string SummaryCsv(const std::vector<JobResult>& results, const std::vector<std::string>& extraColumns) {
  // Rows carry text from the jobs file, the server and the devices: none may become a formula.
  std::string out = CsvLine(SpreadsheetCells(SummaryHeader(extraColumns)));
  for (const auto& r : results) out += CsvLine(SpreadsheetCells(SummaryRow(r, extraColumns)));
  return out;
}

std::string SummaryJson(const std::vector<JobResult>& results, const std::vector<std::string>& extraColumns) {
  json::Writer w;
  w.BeginObject();
  w.Key("counts").BeginObject();
  // Every status gets a count, zero included, in kStatusNames order.
  for (const auto& s : kStatusNames) {
    int64_t n = std::count_if(results.begin(), results.end(), [&](const JobResult& r) { return r.status == s.status; });
    w.Field(s.text, n);
  }
  w.EndObject();
  w.Key("jobs").BeginArray();
  for (const auto& r : results) WriteResultObject(w, r, extraColumns);
  w.EndArray().EndObject();
  return w.Text() + "\n";
}

bool ResultsFromSummaryCsv(std::string_view text, std::vector<JobResult>& results,
                           std::vector<std::string>& extraColumns, std::string& error) {
  std::vector<CsvRecord> records = ReadCsvRecords(text);
  for (auto& record : records) {
    // Cells are converted back from their spreadsheet form before the header is searched for
    // "status".
    for (auto& field : record.fields) field = CellFromSpreadsheet(field);
  }
  if (records.empty() || std::find(records[0].fields.begin(), records[0].fields.end(), "status") ==
                             records[0].fields.end()) {
    error = "not a fleet summary (no \"status\" column)";
    return false;
  }
  const std::vector<std::string>& header = records[0].fields;
  const std::vector<std::string> known = SummaryHeader({});
  // Header names that are not summary columns are appended to extraColumns once each. Calling this
  // for several shards therefore gathers all their extra columns, and results is appended to,
  // never cleared.
  for (const auto& name : header) {
    if (std::find(known.begin(), known.end(), name) == known.end() &&
        std::find(extraColumns.begin(), extraColumns.end(), name) == extraColumns.end()) {
      extraColumns.push_back(name);
    }
  }
  for (size_t i = 1; i < records.size(); ++i) {
    std::map<std::string, std::string> fields;
    // A short row leaves its missing cells empty, and cells beyond the header are ignored. When a
    // header name repeats, the later column's cell wins.
    for (size_t c = 0; c < header.size() && c < records[i].fields.size(); ++c) fields[header[c]] = records[i].fields[c];
    results.push_back(FromFields(fields, extraColumns));
  }
  return true;
}

ResumePlan PlanResume(const std::vector<FleetJob>& jobs, const std::map<std::string, JobResult>& previous,
                      bool force, const std::string& operation) {
  // The same operation is given to every job.
  return PlanResume(jobs, previous, force, std::vector<std::string>(jobs.size(), operation));
}

// operations must hold one entry per job, indexed like jobs. A previous Done result with the same
// operation is carried over unless force is set. Anything else runs, and if it was Done under
// another operation, a reason is noted as well; for example, a Done result recorded with no
// operation gives "run again: the earlier done result was of an unrecorded operation".
ResumePlan PlanResume(const std::vector<FleetJob>& jobs, const std::map<std::string, JobResult>& previous,
                      bool force, const std::vector<std::string>& operations) {
  ResumePlan plan;
  for (size_t i = 0; i < jobs.size(); ++i) {
    auto it = previous.find(jobs[i].Key());
    const bool done = it != previous.end() && it->second.status == JobStatus::Done;
    if (!force && done && it->second.operation == operations[i]) {
      plan.carried.emplace(i, it->second);
      continue;
    }
    plan.toRun.push_back(i);
    if (!force && done) {
      const std::string earlier = it->second.operation.empty() ? "an unrecorded operation" : "\"" + it->second.operation + "\"";
      plan.doneOtherwise.emplace(i, "run again: the earlier done result was of " + earlier);
    }
  }
  return plan;
}

std::vector<JobResult> MergeResults(const std::vector<std::vector<JobResult>>& shards) {
  std::map<std::string, JobResult> byKey;
  for (const auto& shard : shards) {
    for (const auto& r : shard) {
      // Bad rows have no usable key of their own; their line tells them apart.
      const std::string key = r.status == JobStatus::BadRow ? "line " + std::to_string(r.line) : r.key;
      auto it = byKey.find(key);
      if (it == byKey.end()) {
        byKey.emplace(key, r);
      } else if (it->second.status != JobStatus::Done || r.status == JobStatus::Done) {
        it->second = r;
      }
    }
  }
  std::vector<JobResult> merged;
  for (auto& [key, r] : byKey) merged.push_back(std::move(r));
  // The map yields rows in key order, and the stable sort keeps that order among rows that share a
  // line.
  std::stable_sort(merged.begin(), merged.end(), [](const JobResult& a, const JobResult& b) { return a.line < b.line; });
  return merged;
}

int FleetExitCode(const std::vector<JobResult>& results) {
  for (const auto& r : results) {
    // An empty list of results gives 0.
    if (r.status != JobStatus::Done) return 1;
  }
  return 0;
}

}  // namespace zentrel::fleet
