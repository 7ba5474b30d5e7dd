/*
 * Builds the fuel report shown for a downloaded log: it turns the log into volumes through a
 * calibration table (none, the table read from the sensor, or one loaded from a file), finds
 * refuels and drains with the user's parameters, and gives the window its column texts, totals,
 * zoom spans, file names and HTML page. Every change of the table source or of a parameter goes
 * through Remake, which rebuilds volumes_, runs_, report_ and range_ in that order, so every
 * getter reads the state left by the last change. The log view model is held by reference and must
 * outlive this view.
 */
#include "ui/behaviour/fuel_report_view.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "documents/fuel_page.h"
#include "documents/fuel_page_from_report.h"
#include "foundation/file.h"
#include "foundation/text_codec.h"
#include "tank/fuel_report_csv.h"
#include "tank/number_text.h"
#include "tank/table_loader.h"

namespace zentrel {

namespace {

// Seconds per minute, for converting the minute entries to and from the parameters' seconds.
constexpr double kMinutes = 60;
// An event is shown with at least this much of the level around it.
constexpr double kEventContextSeconds = 3600;

// `ending` in lower case.
bool EndsWithNoCase(const std::string& text, const std::string& ending) {
  // Only `text` is lowered, so `ending` must already be written in lower case.
  if (text.size() < ending.size()) return false;
  return std::equal(text.end() - static_cast<std::ptrdiff_t>(ending.size()), text.end(), ending.begin(),
                    [](char t, char e) { return std::tolower(static_cast<unsigned char>(t)) == e; });
}

// Zero and negative changes get no '+' added.
std::string Signed(double change) { return (change > 0 ? "+" : "") + tank::LitresText(change); }

// Russian plural of "point": 1 and 21 take "точка", 2 to 4 and 23 take "точки", 11 to 14, 112 and
// everything else take "точек".
std::string PointsText(size_t n) {
  const size_t lastTwo = n % 100, last = n % 10;
  if (lastTwo >= 11 && lastTwo <= 14) return std::to_string(n) + " точек";
  if (last == 1) return std::to_string(n) + " точка";
  if (last >= 2 && last <= 4) return std::to_string(n) + " точки";
  return std::to_string(n) + " точек";
}

// Rounds to whole seconds: 2.5 minutes gives 150.
uint32_t Seconds(double minutes) { return static_cast<uint32_t>(std::lround(minutes * kMinutes)); }

}  // namespace

// A sensor table with at least two points is used from the start; Remake makes the report ready
// before any getter is called.
CFuelReportView::CFuelReportView(const CLogViewModel& log, tank::CalibrationTable sensorTable)
    : log_(log), sensorTable_(std::move(sensorTable)) {
  source_ = sensorTable_.size() >= 2 ? FuelTableSource::Sensor : FuelTableSource::None;
  Remake();
}

// ---- the table source -----------------------------------------------------------------------

std::vector<FuelSourceChoice> CFuelReportView::SourceChoices() const {
  // The sensor entry is offered as enabled only when that table has at least two points, the same
  // test UseSensorTable makes.
  return {{FuelTableSource::None, "Без таблицы (единицы датчика)", true},
          {FuelTableSource::Sensor, "Таблица датчика", sensorTable_.size() >= 2},
          {FuelTableSource::File, "Файл таблицы...", true}};
}

// Refused without any change of state when the sensor table has fewer than two points.
bool CFuelReportView::UseSensorTable() {
  if (sensorTable_.size() < 2) return false;
  source_ = FuelTableSource::Sensor;
  Remake();
  return true;
}

void CFuelReportView::UseNoTable() {
  source_ = FuelTableSource::None;
  Remake();
}

// On any refusal, source_, fileTable_ and fileName_ keep their previous values and `error` names
// the file and the reason.
bool CFuelReportView::UseTableFile(const std::string& path, std::string& error) {
  std::string why;
  std::optional<tank::CalibrationTable> table;
  if (auto loaded = tank::LoadTableFile(path, &why)) table = std::move(loaded->table);
  // A table that loads but has fewer than two points is refused like an unreadable file.
  if (table && table->size() < 2) {
    table.reset();
    why = "в таблице меньше двух точек";
  }
  if (!table) {
    error = "Файл " + FileNameOf(path) + " не подходит как таблица тарировки: " + why;
    return false;
  }
  fileTable_ = std::move(*table);
  fileName_ = FileNameOf(path);
  source_ = FuelTableSource::File;
  Remake();
  return true;
}

const tank::CalibrationTable& CFuelReportView::Table() const {
  // A static empty table, so the reference returned for no table stays valid.
  static const tank::CalibrationTable none;
  switch (source_) {
    case FuelTableSource::Sensor: return sensorTable_;
    case FuelTableSource::File: return fileTable_;
    default: return none;
  }
}

std::string CFuelReportView::SourceNote() const {
  switch (source_) {
    case FuelTableSource::Sensor: return "Объём по таблице датчика (" + PointsText(sensorTable_.size()) + ").";
    case FuelTableSource::File: return "Объём по таблице из файла " + fileName_ + " (" + PointsText(fileTable_.size()) + ").";
    default:
      // With no table chosen, the note tells apart a sensor table set aside by the user and one
      // never read.
      return sensorTable_.size() >= 2 ? "Без таблицы: отчёт в единицах датчика."
                                      : "Таблица датчика не прочитана: отчёт в единицах датчика. "
                                        "Прочитайте таблицу тарировки или выберите файл таблицы.";
  }
}

// Unit and title follow Litres(), so they change with the table source.
std::string CFuelReportView::Unit() const { return Litres() ? "л" : "ед."; }

std::string CFuelReportView::VolumeTitle() const { return Litres() ? "Объём, л" : "Уровень, ед."; }

// ---- parameters -----------------------------------------------------------------------------

FuelParameterField CFuelReportView::Field(int parameter) const {
  // Help text for the minimum volume's default, built from the same constants and DefaultMinVolume
  // that the report uses.
  const std::string minDefault = tank::NumberText(tank::kMinVolumeShare * 100, 1) + " % от ёмкости бака и " +
                                 tank::NumberText(tank::kMinVolumeSteps, 1) + " шага уровня, не меньше " +
                                 tank::LitresText(tank::DefaultMinVolume(Litres())) + " " + Unit();
  const tank::FuelReportParameters defaults;
  const auto minutes = [](uint32_t seconds) { return std::to_string(seconds / 60) + " мин."; };
  switch (parameter) {
    case MinVolume:
      // Accepted from 0.5 to 100000 in the current unit.
      return {"Мин. объём", Unit(), 0.5, 100000, Litres() ? 1.0 : 10.0, 1,
              "Наименьшая заправка или слив, которые попадут в отчёт. По умолчанию " + minDefault + "."};
    case Window:
      return {"Фильтр", "записей", tank::kMinWindow, tank::kMaxWindow, 2, 0,
              "Медианный фильтр по стольким записям лога (нечётное число): убирает плескание и одиночные "
              "выбросы. По умолчанию записи за " + minutes(defaults.windowSeconds) + "."};
    case MaxRise:
      return {"Набор за", "мин", 2, 240, 2, 0,
              "Мин. объём должен набраться не дольше этого времени, иначе это расход. По умолчанию " +
                  minutes(defaults.maxRiseSeconds)};
    case Join:
      return {"Объединять", "мин", 0, 240, 2, 0,
              "Заправки (сливы), между которыми меньше этого времени, считаются одной. По умолчанию " +
                  minutes(defaults.joinSeconds)};
    default:
      return {"Успокоение", "мин", 0, 120, 2, 0,
              "Объём после события читается через столько времени после его конца. По умолчанию " +
                  minutes(defaults.settleSeconds)};
  }
}

double CFuelReportView::Value(int parameter) const {
  switch (parameter) {
    // A zero minimum volume or window means automatic, so the value the report actually used is
    // shown instead.
    case MinVolume: return params_.minVolume > 0 ? params_.minVolume : report_.used.minDrain;
    case Window: return params_.window > 0 ? params_.window : report_.used.window;
    // Times are kept in seconds and shown in minutes: 150 s shows as 2.5.
    case MaxRise: return params_.maxRiseSeconds / kMinutes;
    case Join: return params_.joinSeconds / kMinutes;
    default: return params_.settleSeconds / kMinutes;
  }
}

// Returns an empty text when accepted, otherwise the message for the user.
std::string CFuelReportView::SetValue(int parameter, double value) {
  const FuelParameterField f = Field(parameter);
  // Order of checks: range first, then the window's own rule, then CheckParameters on a copy, so
  // params_ is untouched by any refused value.
  if (!std::isfinite(value) || value < f.min || value > f.max)
    return f.label + ": от " + tank::LitresText(f.min) + " до " + tank::LitresText(f.max) + " " + f.unit + ".";
  tank::FuelReportParameters p = params_;
  switch (parameter) {
    case MinVolume: p.minVolume = value; break;
    case Window:
      if (!tank::IsWindowSize(value))
        return f.label + ": нечётное число записей от " + std::to_string(tank::kMinWindow) + " до " +
               std::to_string(tank::kMaxWindow) + ".";
      p.window = static_cast<int>(value);
      break;
    case MaxRise: p.maxRiseSeconds = Seconds(value); break;
    case Join: p.joinSeconds = Seconds(value); break;
    default: p.settleSeconds = Seconds(value); break;
  }
  if (!tank::CheckParameters(p).empty()) return f.label + ": значение не подходит.";
  params_ = p;
  // Once the user sets a minimum volume, Remake stops resetting it to automatic.
  if (parameter == MinVolume) minVolumeChosen_ = true;
  Remake();
  return {};
}

// ---- the report -----------------------------------------------------------------------------

void CFuelReportView::Remake() {
  const tank::CalibrationTable& table = Table();
  // Until then, zero on each rebuild, so the report picks its default for the current table and
  // log.
  if (!minVolumeChosen_) params_.minVolume = 0;  // follows the tank and the log
  // Volumes come first; the runs and the report are both made from them.
  volumes_ = tank::Volumes(log_.Data().log, table);
  runs_ = tank::ReadingRuns(volumes_);
  report_ = tank::MakeFuelReport(volumes_, params_);
  double lo = 0, hi = 0;
  bool any = false;
  // Gap samples are left out of the value range.
  for (const tank::VolumeSample& s : volumes_.samples) {
    if (s.gap) continue;
    lo = any ? std::min(lo, s.volume) : s.volume;
    hi = any ? std::max(hi, s.volume) : s.volume;
    any = true;
  }
  // The margin is 5 % of the span and at least 1: volumes 100 to 300 give 90 to 310, the lower end
  // never below 0; with no samples the range asked for is 0 to 1.
  const double margin = std::max(1.0, (hi - lo) * 0.05);
  range_ = NiceValueRange(std::max(0.0, lo - margin), hi + margin, 8);
}

std::vector<FuelEventMark> CFuelReportView::Marks() const {
  std::vector<FuelEventMark> marks;
  for (const tank::FuelEvent& e : report_.events)
    marks.push_back({e.kind, static_cast<double>(e.start), static_cast<double>(e.end), e.before, e.after, e.uncertain});
  return marks;
}

std::string CFuelReportView::EventColumnTitle(int column) const {
  switch (column) {
    case 0: return "Событие";
    case 1: return "Начало (" + log_.ZoneName() + ")";
    case 2: return "Конец (" + log_.ZoneName() + ")";
    case 3: return "До, " + Unit();
    case 4: return "После, " + Unit();
    case 5: return "Изменение, " + Unit();
    default: return "Неточно";
  }
}

std::string CFuelReportView::EventCell(size_t row, int column) const {
  // Rows past the events give empty cells, as EventSpan gives the full span.
  if (row >= report_.events.size()) return {};
  const tank::FuelEvent& e = report_.events[row];
  switch (column) {
    case 0: return e.kind == tank::FuelEventKind::Refuel ? "Заправка" : "Слив";
    case 1: return LocalTimeText(e.start);
    case 2: return LocalTimeText(e.end);
    case 3: return tank::LitresText(e.before);
    case 4: return tank::LitresText(e.after);
    case 5: return Signed(e.Change());
    default: return e.uncertain ? "да, рядом пропуск" : "";
  }
}

std::string CFuelReportView::Used() const {
  std::string text;
  // Reasons joined with "; ", empty when there are none.
  for (const std::string& reason : report_.used.reasons) text += (text.empty() ? "" : "; ") + reason;
  return text;
}

std::string CFuelReportView::Totals() const {
  const tank::FuelTotals t = tank::TotalsOf(report_);
  const std::string u = " " + Unit();
  // Drained litres are negated so drains show without a '+', while refuels get one.
  return "Заправок: " + std::to_string(t.refuels) + " (" + Signed(t.refuelled) + u + ")   Сливов: " +
         std::to_string(t.drains) + " (" + Signed(-t.drained) + u + ")   Израсходовано: " + tank::LitresText(t.consumed) + u + ", " +
         tank::LitresText(tank::ConsumedPerDay(report_)) + u + " в сутки";
}

TimeSpan CFuelReportView::EventSpan(size_t row) const {
  // An unknown row, such as no selection, shows the whole log.
  if (row >= report_.events.size()) return log_.FullSpan();
  const tank::FuelEvent& e = report_.events[row];
  const double settled = volumes_.samples[e.settled].time;
  // At least an hour either side, or twice the time from start to settling: start 1000 s and
  // settled 2800 s give a margin of 3600 s, so 0 to 6400 s after being kept within the log's full
  // span.
  const double margin = std::max(kEventContextSeconds, 2.0 * (settled - e.start));
  return KeptWithin(SpanBetween(e.start - margin, settled + margin), log_.FullSpan());
}

// ---- files ----------------------------------------------------------------------------------

std::string CFuelReportView::ReportCsv() const { return tank::FuelReportCsv(report_); }

std::string CFuelReportView::ProposedReportName() const {
  std::string name = log_.ProposedName(LogFileKind::Csv);
  // The log's proposed CSV name gets "_fuel" before its last four characters: "log.csv" becomes
  // "log_fuel.csv".
  name.insert(name.size() - 4, "_fuel");  // before ".csv"
  return name;
}

std::string CFuelReportView::PicturePathFor(const std::string& csvPath) {
  // A ".csv" ending in any case is replaced, anything else is kept whole: "a.CSV" gives "a.png",
  // "a" gives "a.png".
  const std::string stem = EndsWithNoCase(csvPath, ".csv") ? csvPath.substr(0, csvPath.size() - 4) : csvPath;
  return stem + ".png";
}

bool CFuelReportView::WriteReportCsv(const std::string& path) const {
  // Mode 0644, as for WriteDocument's pages.
  return WriteFileAtomically(path, ReportCsv(), 0644);
}

std::string CFuelReportView::ProposedPageName() const {
  const std::string name = ProposedReportName();
  // "log_fuel.csv" becomes "log_fuel.html".
  return name.substr(0, name.size() - 4) + ".html";  // in place of ".csv"
}

std::string CFuelReportView::PageHtml(int64_t issuedUnix) const {
  documents::FuelPageData page = documents::FuelPageFromReport(volumes_, report_, params_, issuedUnix);
  const LogViewData& data = log_.Data();
  // A zero tracker id is left out of the page rather than shown as 0.
  if (data.stationId != 0) page.trackerId = std::to_string(data.stationId);
  // The sensor id is kept in Windows-1251 and the page takes UTF-8.
  page.sensorId = Cp1251ToUtf8(data.sensorId);
  // The table origin follows the same three cases as SourceNote.
  switch (source_) {
    case FuelTableSource::Sensor: page.tableOrigin = "по таблице датчика (" + PointsText(sensorTable_.size()) + ")"; break;
    case FuelTableSource::File:
      page.tableOrigin = "по таблице из файла " + fileName_ + " (" + PointsText(fileTable_.size()) + ")";
      break;
    default: page.tableOrigin = "без таблицы: в единицах датчика"; break;
  }
  page.logFile = data.source;
  return documents::FuelPageHtml(page);
}

std::string CFuelReportView::PictureCaption(TimeSpan shown) const {
  // The log's own caption, then the totals on a line of their own.
  return log_.PictureCaption(shown) + "\n" + Totals();
}

}  // namespace zentrel
