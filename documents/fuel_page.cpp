/*
 * Renders one vehicle's fuel report as HTML. FuelPageHtml stacks the header, the volume chart from
 * FuelChart (only when there are readings), the totals, the events table, per-day consumption in
 * blocks and the parameters. FuelChart sets the time and volume axes from the data, thins each run
 * to the plot's width and shades the gaps. It also puts a mark at each event's end, numbered as in
 * the events table. Events are numbered from 1 in vector order in both places.
 */
#include "documents/fuel_page.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "documents/html_text.h"
#include "documents/local_time.h"
#include "tank/number_text.h"

namespace zentrel::documents {
namespace {

// "13.12.2026" of a UTC day's start.
std::string UtcDate(int64_t unixSeconds) {
  using namespace std::chrono;
  // Flooring to days gives the UTC day's start, e.g. 86399 seconds falls on 01.01.1970.
  const year_month_day ymd{floor<days>(sys_seconds{seconds{unixSeconds}})};
  char text[24];
  std::snprintf(text, sizeof text, "%02u.%02u.%04d", static_cast<unsigned>(ymd.day()), static_cast<unsigned>(ymd.month()),
                static_cast<int>(ymd.year()));
  return text;
}

std::string Unit(const FuelPageData& d) { return d.litres ? "л" : "ед."; }

std::string VehicleName(const FuelPageData& d) {
  if (!d.vehicle.empty()) return d.vehicle;
  // Falls back from vehicle to tracker to sensor ID. The name can still be empty, and callers then
  // leave it out of the title.
  return d.trackerId.empty() ? d.sensorId : "трекер " + d.trackerId;
}

std::string Header(const FuelPageData& d) {
  // A log that names no vehicle, tracker or sensor (a file saved without them) is just the report.
  const std::string name = VehicleName(d);
  std::string s = "<h1>Отчёт по топливу" + (name.empty() ? "" : ": " + Escaped(name)) + "</h1>\n";
  const std::string zone = ZoneNameOfSpan(d.first, d.last);
  // The period line appears only when there are readings, since first and last mean nothing
  // without them.
  if (d.readings > 0)
    s += "<p class=\"meta\">С " + LocalDateTime(d.first) + " по " + LocalDateTime(d.last) + " (" + Escaped(zone) + ")</p>\n";
  s += "<table class=\"fields\">\n" + FieldRow("Трекер", d.trackerId) + FieldRow("Датчик", d.sensorId);
  s += FieldRow("Объём считается", d.tableOrigin) + FieldRow("Файл лога", d.logFile);
  // The gap count is added only when there is at least one gap.
  s += FieldRow("Показаний", std::to_string(d.readings) + (d.gaps.empty() ? "" : ", пропусков: " + std::to_string(d.gaps.size())));
  return s + "</table>\n";
}

std::string Totals(const FuelPageData& d) {
  size_t refuels = 0, drains = 0;
  double in = 0, out = 0;
  for (const FuelPageEvent& e : d.events) {
    // Any event not marked refuel counts as a drain. Drains add before minus after, so `out` grows
    // positive and is shown negated.
    if (e.refuel) ++refuels, in += e.after - e.before;
    else ++drains, out += e.before - e.after;
  }
  const double span = static_cast<double>(d.last - d.first);
  // The span in days is raised to at least 1. So 30 units over 12 hours gives 30 a day, not 60,
  // while 90 over 3 days gives 30.
  const double perDay = d.consumed / std::max(1.0, span / 86400);
  const std::string u = " " + Unit(d);
  std::string s = "<h2>Итоги</h2>\n<table class=\"fields\">\n";
  s += FieldRow("Заправок", std::to_string(refuels) + (refuels ? " (" + RuSigned(in) + u + ")" : ""));
  s += FieldRow("Сливов", std::to_string(drains) + (drains ? " (" + RuSigned(-out) + u + ")" : ""));
  s += FieldRow("Израсходовано", RuNumber(d.consumed) + u + ", " + RuNumber(perDay) + u + " в сутки");
  return s + "</table>\n";
}

// "16.11.2026 15:58 – 16:06", the date written once when the event ends the day it began.
std::string SpanText(int64_t start, int64_t end) {
  const std::string from = LocalDateTime(start), to = LocalDateTime(end);
  // The first ten characters are compared as the date, and the time is taken from index 11. For
  // example, start "16.11.2026 15:58" and end "16.11.2026 16:06" give "16.11.2026 15:58 – 16:06".
  return from + " – " + (from.substr(0, 10) == to.substr(0, 10) ? to.substr(11) : to);
}

std::string EventTitle(const FuelPageEvent& e, size_t number, const std::string& unit) {
  // The mark's text on the chart, with the same number as the event's table row.
  return std::to_string(number) + ". " + (e.refuel ? "Заправка " : "Слив ") + LocalDateTime(e.start) + ": " +
         RuNumber(e.before) + " → " + RuNumber(e.after) + " " + unit + " (" + RuSigned(e.after - e.before) + ")";
}

std::string EventsTable(const FuelPageData& d) {
  std::string s = "<h2>Заправки и сливы</h2>\n";
  if (d.events.empty()) return s + "<p>Заправок и сливов не найдено.</p>\n";
  const std::string u = Unit(d);
  s += "<table class=\"sortable compact\">\n<thead><tr><th class=\"num\">№</th><th>Событие</th><th>Время</th>"
       "<th class=\"num\">До, " + u + "</th><th class=\"num\">После, " + u + "</th><th class=\"num\">Изменение, " + u +
       "</th><th>Примечание</th></tr></thead>\n<tbody>\n";
  for (size_t i = 0; i < d.events.size(); ++i) {
    const FuelPageEvent& e = d.events[i];
    // The time column sorts by the raw start seconds and the change column by NumberText, so both
    // sort by number, not by the Russian display text.
    s += std::string("<tr class=\"") + (e.refuel ? "refuel" : "drain") + "\"><td class=\"num\">" + std::to_string(i + 1) +
         "</td><td class=\"kind\">" + (e.refuel ? "заправка" : "слив") + "</td><td data-sort=\"" + std::to_string(e.start) +
         "\" class=\"when\">" + SpanText(e.start, e.end) + "</td><td class=\"num\">" +
         RuNumber(e.before) + "</td><td class=\"num\">" + RuNumber(e.after) + "</td><td class=\"num\" data-sort=\"" +
         tank::NumberText(e.after - e.before, 2) + "\">" + RuSigned(e.after - e.before) + "</td><td>" +
         (e.uncertain ? "рядом пропуск или конец лога" : "") + "</td></tr>\n";
  }
  return s + "</tbody>\n</table>\n";
}

std::string DaysTable(const FuelPageData& d) {
  std::string s = "<h2>Расход по суткам</h2>\n";
  if (d.days.empty()) return s + "<p>Показаний нет.</p>\n";
  s += "<p class=\"note\">Сутки — по UTC, как их считает отчёт; расход — падение уровня вне заправок и сливов.</p>\n"
       "<div class=\"columns\">";
  // Days go into blocks of 16 rows, e.g. 40 days give blocks of 16, 16 and 8.
  constexpr size_t kRowsPerBlock = 16;
  for (size_t first = 0; first < d.days.size(); first += kRowsPerBlock) {
    s += "<table><thead><tr><th>Сутки</th><th class=\"num\">" + Unit(d) + "</th></tr></thead><tbody>";
    for (size_t i = first; i < std::min(d.days.size(), first + kRowsPerBlock); ++i) {
      const int64_t day = d.days[i].first;
      s += "<tr><td>" + UtcDate(day) + "</td><td class=\"num\">" +
           RuNumber(d.days[i].second) + "</td></tr>";
    }
    s += "</tbody></table>\n";
  }
  return s + "</div>\n";
}

std::string Parameters(const FuelPageData& d) {
  std::string s = "<h2>Параметры отчёта</h2>\n<table class=\"fields\">\n";
  for (const auto& [label, value] : d.parameters) s += FieldRow(label, value);
  s += FieldRow("Составлен", LocalDateTime(d.issued) + " (" + ZoneName(d.issued) + ")");
  return s + "</table>\n";
}

std::pair<double, double> VolumeRange(const FuelPageData& d) {
  // The range starts inverted. With no points, hi stays below lo and the axis falls back to 0..1.
  double lo = INFINITY, hi = -INFINITY;
  for (const auto& run : d.runs)
    for (const ChartPoint& p : run) lo = std::min(lo, p.y), hi = std::max(hi, p.y);
  if (!(hi >= lo)) return {0, 1};
  // The margin is 8% of the range but at least 1, and the bottom is kept at 0 or above. For
  // example, 100..500 gives 68..532, and a flat 50 gives 49..51.
  const double margin = std::max((hi - lo) * 0.08, 1.0);
  return {std::max(0.0, lo - margin), hi + margin};
}

}  // namespace

Chart FuelChart(const FuelPageData& d) {
  Chart c;
  c.height = 330;
  c.label = "Объём топлива за период; заправки и сливы отмечены номерами";
  c.x.min = static_cast<double>(d.first);
  // The axis is at least 60 seconds wide, so a single reading or an empty span still spans a
  // minute.
  c.x.max = static_cast<double>(std::max(d.last, d.first + 60));
  c.x.title = "Время (" + ZoneNameOfSpan(d.first, d.last) + ")";
  c.x.ticks = TimeTicks(c.x.min, c.x.max, 10);
  std::tie(c.y.min, c.y.max) = VolumeRange(d);
  c.y.title = d.litres ? "Объём, л" : "Уровень, ед.";
  c.y.ticks = ValueTicks(c.y.min, c.y.max, 6);
  // One point pair per pixel column of the plot: what the page can show of a year's log.
  const int columns = static_cast<int>(std::lround(PlotWidth(c)));
  for (const auto& run : d.runs) c.runs.push_back(Thinned(run, c.x.min, c.x.max, columns));
  for (const auto& [from, to] : d.gaps)
    c.bands.push_back({static_cast<double>(from), static_cast<double>(to),
                       "Нет данных: " + LocalDateTime(from) + " — " + LocalDateTime(to)});
  for (size_t i = 0; i < d.events.size(); ++i) {
    const FuelPageEvent& e = d.events[i];
    // Each mark sits at the event's end time and its volume after the event. Its label is the
    // event's row number.
    c.marks.push_back({static_cast<double>(e.end), e.after, std::to_string(i + 1), EventTitle(e, i + 1, Unit(d)),
                       e.refuel ? "refuel" : "drain"});
  }
  return c;
}

std::string FuelPageHtml(const FuelPageData& d) {
  std::string s = PageStart(VehicleName(d).empty() ? "Отчёт по топливу" : "Отчёт по топливу — " + VehicleName(d)) + Header(d);
  // With no readings a warning replaces the chart, but the totals, tables and parameters still
  // follow.
  if (d.readings == 0) {
    s += "<p class=\"warn\">В логе нет показаний: отчёт пуст.</p>\n";
  } else {
    s += "<figure class=\"keep\">" + ChartSvg(FuelChart(d)) +
         "<figcaption>Номера — заправки (зелёные) и сливы (красные) из таблицы ниже; серым — время без показаний.</figcaption></figure>\n";
  }
  s += Totals(d) + EventsTable(d) + DaysTable(d) + Parameters(d);
  // The flag is true only when the sortable events table has rows.
  return s + PageEnd(!d.events.empty());
}

}  // namespace zentrel::documents
