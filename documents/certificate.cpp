/*
 * Builds the calibration certificate as one HTML page. CertificateHtml joins PageStart, seven
 * sections and PageEnd in a fixed order, and each section is a separate function of the same
 * CertificateData with no state shared between them. Most sections still print their heading and a
 * short note when their data is missing. The curve is the exception: with no points it is left out
 * entirely, heading included. The points table, the curve marks and the exported table share the
 * same number formats: level with 0 decimals, litres with 2.
 */
#include "documents/certificate.h"

#include <algorithm>

#include "documents/html_text.h"
#include "documents/local_time.h"
#include "documents/svg_chart.h"

namespace zentrel::documents {
namespace {

std::string Title(const CertificateData& d) {
  // The vehicle is appended after a dash only when it is non-empty, so an unnamed vehicle gives
  // just the fixed title.
  return "Акт тарировки" + (d.vehicle.empty() ? std::string() : " — " + d.vehicle);
}

std::string Header(const CertificateData& d) {
  std::string s = "<h1>Акт тарировки топливного бака</h1>\n";
  s += "<p class=\"meta\">Составлен " + LocalDateTime(d.issued) + " (" + Escaped(ZoneName(d.issued)) + ")</p>\n";
  s += "<h2>Транспортное средство и бак</h2>\n<table class=\"fields\">\n";
  s += FieldRow("Транспортное средство", d.vehicle) + FieldRow("Бак", d.tankName);
  // An absent volume passes an empty value to FieldRow rather than leaving out the row.
  s += FieldRow("Объём бака, л", d.tankVolume ? RuNumber(*d.tankVolume) : "");
  s += FieldRow("Заказчик", d.customer) + FieldRow("Тарировку выполнил", d.technician);
  std::string when;
  // The end time is added only when it is known and differs from the start, so a session whose
  // points share one timestamp shows a single time.
  if (d.begun) when = LocalDateTime(*d.begun) + (d.ended && *d.ended != *d.begun ? " — " + LocalDateTime(*d.ended) : "");
  // When the end is missing, the start stands in for it so the zone name is still given. When
  // begun is absent, `when` stays empty even if ended is set.
  if (d.begun) when += " (" + ZoneNameOfSpan(*d.begun, d.ended.value_or(*d.begun)) + ")";
  s += FieldRow("Тарировка проведена", when) + "</table>\n";
  s += "<h2>Датчик</h2>\n<table class=\"fields\">\n";
  s += FieldRow("Идентификатор", d.sensorId) + FieldRow("Серийный номер", d.sensorSerial);
  s += FieldRow("Версия прошивки", d.sensorFirmware);
  // Settings go into the sensor table after the firmware row, in the order the vector holds them.
  for (const auto& [label, value] : d.settings) s += FieldRow(label, value);
  return s + "</table>\n";
}

std::string PointsTable(const CertificateData& d) {
  std::string s = "<h2>Точки тарировки</h2>\n";
  // With no points, a warning replaces the table and the function returns early.
  if (d.points.empty()) return s + "<p class=\"warn\">Точек нет: тарировка не проводилась или прервана до первой точки.</p>\n";
  s += "<table>\n<thead><tr><th class=\"num\">№</th><th class=\"num\">Уровень, ед.</th><th class=\"num\">Объём, л</th>"
       "<th>Как записана</th><th>Когда</th></tr></thead>\n<tbody>\n";
  for (size_t i = 0; i < d.points.size(); ++i) {
    const CertificatePoint& p = d.points[i];
    // Rows are numbered from 1, in the order the points were taken. A point with no known time
    // shows a dash.
    s += "<tr><td class=\"num\">" + std::to_string(i + 1) + "</td><td class=\"num\">" + RuNumber(p.level, 0) +
         "</td><td class=\"num\">" + RuNumber(p.litres, 2) + "</td><td>" + (p.manual ? "вручную" : "автоматически") +
         "</td><td>" + (p.unixTime ? LocalDateTime(*p.unixTime) : std::string("—")) + "</td></tr>\n";
  }
  return s + "</tbody>\n</table>\n";
}

std::string Checks(const CertificateData& d) {
  std::string s = "<h2>Проверки</h2>\n";
  // With fewer than two points, d.checks is ignored altogether, even if it holds findings.
  if (d.points.size() < 2) return s + "<p>Для проверок нужно не меньше двух точек.</p>\n";
  // An empty list of findings with two or more points prints the "no remarks" sentence.
  if (d.checks.empty()) return s + "<p>Замечаний нет: уровень растёт с каждой порцией, концы диапазона не достигнуты.</p>\n";
  s += "<ul>\n";
  for (const std::string& c : d.checks) s += "<li class=\"warn\">" + Escaped(c) + "</li>\n";
  return s + "</ul>\n";
}

std::string Curve(const CertificateData& d) {
  // Returns nothing at all, not even the heading, so the page has no empty figure.
  if (d.points.empty()) return {};
  Chart c;
  c.height = 320;
  c.label = "Тарировочная кривая: объём по уровню";
  c.x.title = "Уровень, ед.";
  c.y.title = "Объём, л";
  double maxLevel = 0, maxLitres = 0;
  // Both maxima start at 0, so the axes always begin at 0 and negative values never widen them.
  for (const CertificatePoint& p : d.points) maxLevel = std::max(maxLevel, p.level), maxLitres = std::max(maxLitres, p.litres);
  // Leaves 5% headroom past the highest level, e.g. 4000 gives an axis up to 4200. When every
  // level is 0 the axis runs to 1 so its span is never zero.
  c.x.max = maxLevel > 0 ? maxLevel * 1.05 : 1;
  // 8% headroom for volume, e.g. 100 l gives an axis up to 108.
  c.y.max = maxLitres > 0 ? maxLitres * 1.08 : 1;
  c.x.ticks = ValueTicks(0, c.x.max, 8);
  c.y.ticks = ValueTicks(0, c.y.max, 6);
  std::vector<ChartPoint> line;
  // The line follows the exported table, not the points. An empty table still pushes one empty
  // run.
  for (const auto& [level, litres] : d.table) line.push_back({level, litres});
  c.runs.push_back(line);
  for (size_t i = 0; i < d.points.size(); ++i) {
    const CertificatePoint& p = d.points[i];
    // Each point becomes a mark at its level and litres, carrying its 1-based number, matching the
    // points table, and its values in its text.
    c.marks.push_back({p.level, p.litres, "", "Точка " + std::to_string(i + 1) + ": " + RuNumber(p.level, 0) + " ед., " +
                                                RuNumber(p.litres, 2) + " л", "point"});
  }
  return "<h2>Тарировочная кривая</h2>\n<figure class=\"keep\">" + ChartSvg(c) +
         "<figcaption>Точки — записанные порции; линия — таблица, по которой объём считается между ними.</figcaption></figure>\n";
}

std::string ExportedTable(const CertificateData& d) {
  std::string s = "<section class=\"keep\"><h2>Тарировочная таблица</h2>\n";
  // Without table rows the section holds only a note, still inside its section.
  if (d.table.empty()) return s + "<p>Таблицы нет: нет ни одной точки.</p></section>\n";
  s += "<p class=\"note\">Как она выгружается в файл (уровень, литры), по возрастанию уровня.</p>\n<div class=\"columns\">";
  // Four blocks side by side keep even a 50-point table within a third of a page.
  const size_t rowsPerBlock = std::max<size_t>(5, (d.table.size() + 3) / 4);
  for (size_t first = 0; first < d.table.size(); first += rowsPerBlock) {
    s += "<table class=\"compact\"><thead><tr><th class=\"num\">Уровень</th><th class=\"num\">Литры</th></tr></thead><tbody>";
    // The min keeps the last, shorter block from running past the table.
    for (size_t i = first; i < std::min(d.table.size(), first + rowsPerBlock); ++i) {
      s += "<tr><td class=\"num\">" + RuNumber(d.table[i].first, 0) + "</td><td class=\"num\">" +
           RuNumber(d.table[i].second, 2) + "</td></tr>";
    }
    s += "</tbody></table>\n";
  }
  return s + "</div></section>\n";
}

std::string Signatures(const CertificateData& d) {
  std::string s = "<div class=\"signatures\">";  // the line is where the signature goes
  s += "<div>Тарировку выполнил" + (d.technician.empty() ? std::string() : ": " + Escaped(d.technician)) +
       " (подпись, дата)</div>";
  s += "<div>Заказчик" + (d.customer.empty() ? std::string() : ": " + Escaped(d.customer)) + " (подпись, дата)</div>";
  s += "</div>\n";
  // The session file note appears only when a file name was given.
  if (!d.sessionFile.empty()) s += "<p class=\"note\">Файл сессии: " + Escaped(d.sessionFile) + "</p>\n";
  return s;
}

}  // namespace

// The section order here is the page's order from top to bottom.
std::string CertificateHtml(const CertificateData& d) {
  return PageStart(Title(d)) + Header(d) + PointsTable(d) + Checks(d) + Curve(d) + ExportedTable(d) + Signatures(d) +
         PageEnd();
}

}  // namespace zentrel::documents
