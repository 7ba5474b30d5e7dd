/*
 * Turns a fleet run's job lines into one HTML table with a row per vehicle. GroupByVehicle folds
 * the jobs into rows keyed by vehicle name, or by tracker when the name is empty, and Add
 * accumulates each job's counts, failures and page links into its row. FleetPageHtml then renders
 * those rows with Row and ends with a totals footer from TotalsRow. It takes rows already grouped
 * in FleetPageData, so GroupByVehicle must run first.
 */
#include "documents/fleet_page.h"

#include <algorithm>
#include <map>

#include "documents/fleet_failure_text.h"
#include "documents/html_text.h"
#include "documents/local_time.h"
#include "tank/number_text.h"

namespace zentrel::documents {
namespace {

// A linear search that keeps first-seen order, so trackers and sensors are listed in the order the
// jobs name them.
void AddUnique(std::vector<std::string>& list, const std::string& item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

void Add(FleetVehicleRow& row, const FleetJobLine& job) {
  ++row.jobs;
  AddUnique(row.trackers, job.trackerId);
  AddUnique(row.sensors, job.sensorId);
  if (!job.done) {
    ++row.failed;
    const std::string russian = FleetReasonInRussian(job.reason);
    // When the reason is already Russian, the detail is left empty. When it is unknown, the text
    // is empty and the detail keeps the English. An empty reason gives an empty text and an empty
    // detail.
    row.failures.push_back({job.sensorId, job.status, russian, russian == job.reason ? std::string() : job.reason});
  }
  // A job counts as reported when any of the three figures is present, even a failed job. Missing
  // figures add 0.
  if (job.refuels || job.drains || job.consumed) {
    ++row.reported;
    row.refuels += job.refuels.value_or(0);
    row.drains += job.drains.value_or(0);
    row.consumed += job.consumed.value_or(0);
  }
  if (!job.page.empty()) row.pages.emplace_back(job.sensorId, job.page);
}

std::string Joined(const std::vector<std::string>& items) {
  std::string s;
  for (const std::string& item : items) s += (s.empty() ? "" : ", ") + item;
  return s;
}

// The tanks' sensors, each a link to its own page when it has one.
std::string Tanks(const FleetVehicleRow& r) {
  std::string s;
  for (const std::string& sensor : r.sensors) {
    std::string link;
    for (const auto& [pageSensor, page] : r.pages) {
      // When a sensor has several pages, the last one listed is linked.
      if (pageSensor == sensor) link = page;
    }
    s += s.empty() ? "" : ", ";
    // Both the link and the sensor name are escaped.
    s += link.empty() ? Escaped(sensor) : "<a href=\"" + Escaped(link) + "\">" + Escaped(sensor) + "</a>";
  }
  return s;
}

// "E4: нет связи — трекер не вышел на связь..." with the runner's English beneath in small print.
std::string FailureHtml(const FleetFailure& f) {
  // The whole line is escaped as one string. The dash and the Russian text appear only when there
  // is text.
  std::string s = Escaped(f.sensorId + ": " + f.status + (f.text.empty() ? "" : " — " + f.text));
  if (!f.detail.empty()) s += "<br><small class=\"detail\" lang=\"en\">" + Escaped(f.detail) + "</small>";
  return s;
}

std::string Row(const FleetVehicleRow& r) {
  std::string failures;
  for (const FleetFailure& f : r.failures) failures += (failures.empty() ? "" : "<br>") + FailureHtml(f);
  const bool reported = r.reported > 0;
  // Rows with any failure get the "failed" class. With no reported job the three figures show
  // dashes. The consumption sort key is then -1, so such rows sort below any row with non-negative
  // consumption.
  return std::string("<tr") + (r.failed ? " class=\"failed\"" : "") + "><td>" + Escaped(r.vehicle) + "</td><td>" +
         Escaped(Joined(r.trackers)) + "</td><td>" + Tanks(r) + "</td><td class=\"num\">" +
         (reported ? std::to_string(r.refuels) : "—") + "</td><td class=\"num\">" + (reported ? std::to_string(r.drains) : "—") +
         "</td><td class=\"num\" data-sort=\"" + (reported ? tank::NumberText(r.consumed, 1) : "-1") + "\">" +
         (reported ? RuNumber(r.consumed) : "—") + "</td><td>" + failures +
         "</td></tr>\n";
}

std::string TotalsRow(const std::vector<FleetVehicleRow>& rows) {
  size_t refuels = 0, drains = 0, jobs = 0, failed = 0;
  double consumed = 0;
  for (const FleetVehicleRow& r : rows) {
    // Every row is summed, including unreported ones (their fields hold zeros), so the footer
    // shows numbers even where rows show dashes.
    refuels += r.refuels, drains += r.drains, consumed += r.consumed, jobs += r.jobs, failed += r.failed;
  }
  return "<tfoot><tr><td>Итого, машин: " + std::to_string(rows.size()) + "</td><td colspan=\"2\">заданий " +
         std::to_string(jobs) + ", не выполнено " + std::to_string(failed) + "</td><td class=\"num\">" +
         std::to_string(refuels) + "</td><td class=\"num\">" + std::to_string(drains) + "</td><td class=\"num\">" +
         RuNumber(consumed) + "</td><td></td></tr></tfoot>\n";
}

}  // namespace

std::vector<FleetVehicleRow> GroupByVehicle(const std::vector<FleetJobLine>& jobs) {
  std::vector<FleetVehicleRow> rows;
  std::map<std::string, size_t> index;
  for (const FleetJobLine& job : jobs) {
    // Without a vehicle column the tracker is the vehicle: its tanks are one truck's.
    const std::string name = job.vehicle.empty() ? "трекер " + job.trackerId : job.vehicle;
    // emplace leaves an existing entry alone, so only a vehicle's first job creates its row. The
    // index points into rows, which keeps the order of first appearance.
    auto [it, fresh] = index.emplace(name, rows.size());
    if (fresh) {
      rows.emplace_back();
      rows.back().vehicle = name;
    }
    Add(rows[it->second], job);
  }
  return rows;
}

std::string FleetPageHtml(const FleetPageData& d) {
  // The extra style sizes the small-print English details.
  std::string s = PageStart("Отчёт по парку — " + d.title, "small.detail { color: #666; font-size: 10px; }\n");
  s += "<h1>Отчёт по парку</h1>\n<p class=\"meta\">" + Escaped(d.title) + ", составлен " + LocalDateTime(d.issued) + " (" +
       Escaped(ZoneName(d.issued)) + ")</p>\n";
  s += "<p class=\"note\">Баки одной машины сложены. Объёмы — в литрах, у баков без тарировочной таблицы — в единицах "
       "датчика. Датчик бака — ссылка на его отчёт. Щелчок по заголовку столбца сортирует таблицу.</p>\n";
  // With no rows the page ends right after the note, using the default PageEnd.
  if (d.rows.empty()) return s + "<p>Заданий нет.</p>\n" + PageEnd();
  s += "<table class=\"sortable compact\">\n<thead><tr><th>Машина</th><th>Трекер</th><th>Баки (отчёты)</th><th class=\"num\">Заправок</th>"
       "<th class=\"num\">Сливов</th><th class=\"num\">Расход</th><th>Не выполнено</th></tr></thead>\n<tbody>\n";
  for (const FleetVehicleRow& r : d.rows) s += Row(r);
  s += "</tbody>\n" + TotalsRow(d.rows) + "</table>\n";
  // Passes true here. The fuel page also passes true only when its sortable table is on the page.
  return s + PageEnd(true);
}

}  // namespace zentrel::documents
