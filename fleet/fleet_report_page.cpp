/*
 * Builds the fleet's HTML page from job results and writes per-vehicle sums back into the results.
 * LineOf turns each JobResult into a documents::FleetJobLine, and documents::GroupByVehicle folds
 * those lines into one row per vehicle. AddVehicleSums matches those rows back to jobs by
 * VehicleOf and copies the sums into each job's values. WriteFleetPage passes the rows to
 * documents::FleetPageHtml, with a link to each job's page that exists on disk. Columns are
 * handled as an ordered list of name/value pairs, searched front to back.
 */
#include "fleet/fleet_report_page.h"

#include <ctime>
#include <filesystem>
#include <map>
#include <optional>

#include "documents/fleet_page.h"
#include "foundation/file.h"
#include "foundation/number_text.h"
#include "tank/number_text.h"

namespace zentrel::fleet {
namespace fs = std::filesystem;
namespace {

// Returns the first value stored under name, or empty text when there is none, so a missing cell
// and an empty one look the same.
std::string Cell(const Columns& columns, const std::string& name) {
  for (const auto& [key, value] : columns) {
    if (key == name) return value;
  }
  return {};
}

// An empty or unreadable cell gives nullopt, which lets the page tell a value that was never
// reported apart from a zero.
template <typename T>
std::optional<T> NumberCell(const Columns& values, const std::string& name) {
  const auto number = ParseNumber(Cell(values, name), kLooseNumber);
  if (!number) return std::nullopt;
  return static_cast<T>(*number);
}

// Overwrites the first pair with this name or appends a new one, so running AddVehicleSums again
// replaces its values instead of adding duplicates.
void SetValue(Columns& values, const std::string& name, const std::string& value) {
  for (auto& [key, v] : values) {
    if (key == name) return void(v = value);
  }
  values.emplace_back(name, value);
}

// The status in the page's words; the summary keeps its own (scripts read it).
std::string StatusWords(JobStatus status) {
  switch (status) {
    case JobStatus::Done: return "выполнено";
    case JobStatus::Refused: return "датчик отказал";
    case JobStatus::NotFound: return "датчик не найден";
    case JobStatus::LinkFailed: return "нет связи";
    case JobStatus::TimedOut: return "время вышло";
    case JobStatus::Failed: return "ошибка";
    case JobStatus::NotRun: return "не запускалось";
    case JobStatus::BadRow: return "ошибка в строке файла заданий";
  }
  return "ошибка";
}

documents::FleetJobLine LineOf(const JobResult& r, const std::string& page) {
  documents::FleetJobLine line;
  line.vehicle = Cell(r.extra, kVehicleColumn);
  line.trackerId = r.trackerId;
  line.sensorId = r.sensorId;
  // Only Done counts as done; every other status, BadRow included, is shown through its words and
  // reason.
  line.done = r.status == JobStatus::Done;
  line.status = StatusWords(r.status);
  line.reason = r.reason;
  line.refuels = NumberCell<size_t>(r.values, "refuels");
  line.drains = NumberCell<size_t>(r.values, "drains");
  line.consumed = NumberCell<double>(r.values, "consumed");
  line.page = page;
  return line;
}

// The link from the fleet page to a job's page, with forward slashes as a browser wants them.
std::string RelativeLink(const std::string& outDir, const std::string& page) {
  // When no relative path can be formed, or it comes out empty, the page path is used as given.
  // Only space, '#' and '?' are percent-encoded, so "job 7/fuel#2.html" becomes
  // "job%207/fuel%232.html".
  std::error_code ec;
  fs::path relative = fs::relative(FsPath(page), FsPath(outDir), ec);
  if (ec || relative.empty()) relative = FsPath(page);
  const std::string link = Utf8GenericPath(relative);
  std::string escaped;
  for (char c : link) escaped += c == ' ' ? std::string("%20") : c == '#' ? std::string("%23") : c == '?' ? std::string("%3F") : std::string(1, c);
  return escaped;
}

}  // namespace

std::string JobPageName(const std::string& reportName) {
  const size_t dot = reportName.find_last_of('.');
  // The dot must not be the first character, and no slash or backslash may follow it. So
  // "fuel.csv" gives "fuel.html", "out.d/fuel" gives "out.d/fuel.html" and ".csv" gives
  // ".csv.html".
  const bool hasExtension = dot != std::string::npos && dot > 0 && reportName.find_first_of("/\\", dot) == std::string::npos;
  return (hasExtension ? reportName.substr(0, dot) : reportName) + ".html";
}

std::string VehicleOf(const JobResult& r) {
  const std::string cell = Cell(r.extra, kVehicleColumn);
  return cell.empty() ? "трекер " + r.trackerId : cell;
}

void AddVehicleSums(std::vector<JobResult>& results) {
  std::vector<documents::FleetJobLine> lines;
  // The lines carry no page because only the grouped numbers are needed here.
  for (const JobResult& r : results) lines.push_back(LineOf(r, ""));
  std::map<std::string, documents::FleetVehicleRow> byVehicle;
  // emplace keeps the first row when two rows have the same vehicle name.
  for (const auto& row : documents::GroupByVehicle(lines)) byVehicle.emplace(row.vehicle, row);
  for (JobResult& r : results) {
    const auto it = byVehicle.find(VehicleOf(r));
    // A vehicle with nothing reported leaves its jobs' values as they are. Consumption is written
    // with one decimal.
    if (it == byVehicle.end() || it->second.reported == 0) continue;
    SetValue(r.values, "vehicle_refuels", std::to_string(it->second.refuels));
    SetValue(r.values, "vehicle_drains", std::to_string(it->second.drains));
    SetValue(r.values, "vehicle_consumed", tank::NumberText(it->second.consumed, 1));
  }
}

bool HasFuelReports(const std::vector<JobResult>& results) {
  for (const JobResult& r : results) {
    // Only a "consumed" value counts, so a job that reported refuels but no consumption is not a
    // fuel report here.
    if (!Cell(r.values, "consumed").empty()) return true;
  }
  return false;
}

bool WriteFleetPage(const std::string& outDir, const std::vector<JobResult>& results,
                    const std::vector<std::string>& jobDirs, const std::string& pageName, unsigned mode) {
  std::vector<documents::FleetJobLine> lines;
  for (size_t i = 0; i < results.size(); ++i) {
    std::string page;
    // jobDirs lines up with results by index. A missing or empty entry, or a page not yet on disk,
    // leaves that job without a link.
    if (i < jobDirs.size() && !jobDirs[i].empty()) {
      const std::string path = jobDirs[i] + "/" + pageName;
      if (PathExists(path)) page = RelativeLink(outDir, path);
    }
    lines.push_back(LineOf(results[i], page));
  }
  documents::FleetPageData data;
  data.title = Utf8Path(FsPath(outDir).filename());
  // A path that ends in a separator has an empty filename, so the whole folder path becomes the
  // title instead.
  if (data.title.empty()) data.title = outDir;
  // Wall-clock seconds since the epoch, taken when the page is built.
  data.issued = static_cast<int64_t>(std::time(nullptr));
  data.rows = documents::GroupByVehicle(lines);
  return WriteFileAtomically(outDir + "/" + kFleetPageName, documents::FleetPageHtml(data), static_cast<mode_t>(mode));
}

}  // namespace zentrel::fleet
