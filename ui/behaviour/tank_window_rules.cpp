/*
 * Holds the tank window's decisions as functions without state, so the controller only gathers its
 * state and passes it here. Typed entries are parsed into session parameters, stopping at the
 * first bad field with a Russian message, and parameters are turned back into entry texts. Window
 * facts become a visible-and-enabled rule per control. Readings and points become chart series
 * with breaks and axis bounds, and the file type list decides the proposed table file names. The
 * only stored data is the static type list.
 */
#include "ui/behaviour/tank_window_rules.h"

#include <algorithm>
#include <cmath>

#include "tank/number_text.h"
#include "ui/behaviour/tank_window_template.h"

namespace zentrel {
namespace {

using tank::NumberText;

// People type a decimal comma as often as a point.
std::optional<double> Number(const std::string& text) { return ParseNumber(text, kTypedNumber); }

// A whole-number check: 2.0 passes and 2.5 fails.
bool Whole(double value) { return std::floor(value) == value; }

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  // Strips spaces and tabs from both ends; text that is all blanks gives an empty string.
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

TankEntries DefaultTankEntries() {
  // The defaults are those of a default-constructed SessionParams.
  const tank::SessionParams p;
  return EntriesOf(p);
}

TankEntries EntriesOf(const tank::SessionParams& p) {
  TankEntries e;
  e.portion = NumberText(p.portion);
  e.start = NumberText(p.start);
  // An unset tank volume shows as an empty entry.
  e.volume = p.tankVolume ? NumberText(*p.tankVolume) : "";
  e.poll = std::to_string(p.pollSeconds);
  e.rise = std::to_string(p.rule.rise);
  e.seconds = NumberText(p.rule.seconds);
  e.band = std::to_string(p.rule.band);
  return e;
}

std::optional<tank::SessionParams> ParseTankEntries(const TankEntries& e, std::string& error) {
  tank::SessionParams p;
  const auto portion = Number(e.portion);
  if (!portion || *portion <= 0 || *portion > 100000) {
    error = "Порция — число литров больше нуля";
    return std::nullopt;
  }
  p.portion = *portion;
  // A blank start means zero litres.
  const auto start = Trimmed(e.start).empty() ? std::optional<double>(0) : Number(e.start);
  if (!start || *start < 0 || *start > 100000) {
    error = "Литры в баке сначала — число не меньше нуля";
    return std::nullopt;
  }
  p.start = *start;
  // The volume is optional; when it is given it has to exceed the start. Example: start 10 with
  // volume 10 is refused.
  if (!Trimmed(e.volume).empty()) {
    const auto volume = Number(e.volume);
    if (!volume || *volume <= p.start || *volume > 100000) {
      error = "Объём бака — число литров больше начальных (или пусто)";
      return std::nullopt;
    }
    p.tankVolume = *volume;
  }
  const auto poll = Number(e.poll);
  // Example: "2,5" parses as 2.5 but is not whole, so it is refused.
  if (!poll || !Whole(*poll) || *poll < 1 || *poll > 10) {
    error = "Опрос — целое число секунд от 1 до 10";
    return std::nullopt;
  }
  p.pollSeconds = static_cast<int>(*poll);
  const auto rise = Number(e.rise);
  if (!rise || !Whole(*rise) || *rise < 1 || *rise > 4095) {
    error = "Подъём R — целое число единиц от 1 до 4095";
    return std::nullopt;
  }
  p.rule.rise = static_cast<int32_t>(*rise);
  const auto seconds = Number(e.seconds);
  // The window has to hold at least two readings to say anything about the spread.
  if (!seconds || *seconds < p.pollSeconds || *seconds > 600) {
    error = "Успокоение S — секунд не меньше периода опроса и не больше 600";
    return std::nullopt;
  }
  p.rule.seconds = *seconds;
  const auto band = Number(e.band);
  // A band of 0 is allowed, unlike a rise of 0.
  if (!band || !Whole(*band) || *band < 0 || *band > 4095) {
    error = "Разброс D — целое число единиц от 0 до 4095";
    return std::nullopt;
  }
  p.rule.band = static_cast<int32_t>(*band);
  return p;
}

std::vector<TankControlRule> TankControlsFor(const TankFacts& f) {
  // hasSession leaves out Starting, so correction, export and the certificate wait until the run
  // is under way.
  const bool setup = f.phase == TankPhase::Setup;
  const bool running = f.phase == TankPhase::Running;
  const bool hasSession = f.phase == TankPhase::Running || f.phase == TankPhase::Ended || f.phase == TankPhase::Stored;
  // Capture, delete and redo need both a running session and a fresh level.
  const bool capturing = running && f.linkReady;
  std::vector<TankControlRule> rules;
  // The entries are always visible, but they can be edited only in Setup.
  for (int id : {kIdTankPortion, kIdTankStart, kIdTankVolume, kIdTankPoll, kIdTankRise, kIdTankSeconds, kIdTankBand})
    rules.push_back({id, true, setup});
  rules.push_back({kIdTankBegin, true, setup && f.linkReady});
  rules.push_back({kIdTankResume, true, setup && f.linkReady && f.resumable});
  rules.push_back({kIdTankCapture, true, capturing});
  rules.push_back({kIdTankDelete, true, capturing && f.points > 0});
  rules.push_back({kIdTankRedo, true, capturing && f.points > 0});
  rules.push_back({kIdTankPointLitres, true, hasSession && f.pointSelected});
  rules.push_back({kIdTankCorrect, true, hasSession && f.pointSelected});
  rules.push_back({kIdTankExport, true, hasSession && f.points >= 2});
  rules.push_back({kIdTankCertificate, true, hasSession && f.points >= 2});
  // The demo button exists only in the demo, and it is enabled once a live session has started.
  rules.push_back({kIdTankDemoPour, f.demo, f.demo && !setup && f.phase != TankPhase::Stored});
  return rules;
}

TankKeyOutcome TankWindowKey(uint32_t code, bool focusInEdit, TankPhase phase) {
  // Enter is consumed but starts nothing.
  if (code == kKeyEnterPressed) return {true, false};
  // Space captures only in Running and only when focus is not in an edit field.
  if (code == kKeySpacePressed && !focusInEdit && phase == TankPhase::Running) return {true, true};
  return {};
}

std::string StoredSessionFaultText(const std::string& shownPath, const std::string& reason) {
  // The reader's reasons, as the technician can act on them.
  static const std::pair<const char*, const char*> kReasons[] = {
      {"cannot read the file", "файл не читается"},
      {"file too large", "файл повреждён или это не файл тарировки"},
      {"not a JSON object", "файл повреждён или это не файл тарировки"},
      {"the file is cut short", "файл обрезан: запись прервана, файл повреждён"},
      {"the file is damaged", "файл повреждён или это не файл тарировки"},
      {"not a tank calibration session", "это не файл тарировки"},
      {"unknown session version", "файл записан другой версией программы"},
  };
  // An unknown reason falls back to a general damaged-file text.
  const char* why = "файл повреждён";
  // A reason may go on with details (where the text broke off).
  for (const auto& [english, russian] : kReasons)
    if (reason.rfind(english, 0) == 0) why = russian;
  return "Тарировку не удалось открыть: " + shownPath + " — " + why;
}

std::string PointRowText(size_t index, const tank::CapturedPoint& point) {
  // Rows are numbered from 1, so index 0 shows as "1".
  std::string row = std::to_string(index + 1) + "   " + tank::LitresText(point.litres) + " л — " + tank::LevelText(point.level);
  if (point.manual) row += " (вручную)";
  return row;
}

TankChartData MakeTankChartData(const std::vector<tank::Reading>& readings, const std::vector<tank::CapturedPoint>& points,
                                int64_t originMs, const std::vector<int64_t>& breaksMs) {
  TankChartData d;
  // The infinite starting bounds mean no data, so the level range is set only when low <= high.
  double low = INFINITY, high = -INFINITY;
  auto seconds = [originMs](int64_t ms) { return static_cast<double>(ms - originMs) / 1000.0; };
  size_t nextBreak = 0;
  for (const tank::Reading& r : readings) {
    // A break lies between the reading before it and the first one at or after it.
    bool broken = false;
    while (nextBreak < breaksMs.size() && breaksMs[nextBreak] <= r.timeMs) broken = true, ++nextBreak;
    // A break before the first reading is dropped. traceBreaks holds the trace index where a new
    // stretch begins.
    if (broken && !d.trace.empty()) d.traceBreaks.push_back(d.trace.size());
    d.trace.emplace_back(seconds(r.timeMs), r.level);
    low = std::min<double>(low, r.level);
    high = std::max<double>(high, r.level);
    d.secondsMax = std::max(d.secondsMax, seconds(r.timeMs));
  }
  for (const tank::CapturedPoint& p : points) {
    // Points of a resumed session were taken before this run's first reading.
    if (p.timeMs >= originMs) {
      d.captured.emplace_back(seconds(p.timeMs), p.level);
      // A stored session has its points but not the readings between them.
      d.secondsMax = std::max(d.secondsMax, seconds(p.timeMs));
    }
    // Every point goes into the litres curve, even one left off the time chart.
    d.curve.push_back({p.level, p.litres});
    low = std::min(low, p.level);
    high = std::max(high, p.level);
    d.litresMax = std::max(d.litresMax, p.litres);
  }
  d.curve = tank::SortedByLevel(std::move(d.curve));
  if (low <= high) {
    // The margin is 5 % of the span but at least 10 units, and the bottom is never below zero.
    // Example: levels 1000..3000 give 100 on each side, so the range is 900..3100.
    const double margin = std::max(10.0, (high - low) * 0.05);
    d.levelMin = std::max(0.0, low - margin);
    d.levelMax = high + margin;
  }
  // This leaves 5 % headroom above the largest litres value.
  d.litresMax *= 1.05;
  return d;
}

std::vector<std::vector<std::pair<double, double>>> TraceStretches(const TankChartData& data) {
  // A break opens a new stretch only when the current one is not empty, and an empty last stretch
  // is dropped, so an empty trace gives no stretches.
  std::vector<std::vector<std::pair<double, double>>> stretches(1);
  size_t nextBreak = 0;
  for (size_t i = 0; i < data.trace.size(); ++i) {
    if (nextBreak < data.traceBreaks.size() && data.traceBreaks[nextBreak] == i) {
      ++nextBreak;
      if (!stretches.back().empty()) stretches.emplace_back();
    }
    stretches.back().push_back(data.trace[i]);
  }
  if (stretches.back().empty()) stretches.pop_back();
  return stretches;
}

const std::vector<TableFileType>& TableFileTypes() {
  // The order of this list is the type index the dialogs return, and index 0 is CSV.
  static const std::vector<TableFileType> types = {
      {tank::TableFormat::Csv, "Таблица CSV (*.csv)", "csv"},
      {tank::TableFormat::Wialon, "Wialon, свойства объекта с датчиком (*.wlp)", "wlp"},
      {tank::TableFormat::WialonTbl, "Wialon API, строки tbl (*.json)", "json"},
      {tank::TableFormat::Navixy, "Navixy, тарировка датчика (*.json)", "json"},
      {tank::TableFormat::Traccar, "Traccar, вычисляемый атрибут fuel (*.txt)", "txt"},
      {tank::TableFormat::Xy, "Пары X/Y для редактора таблицы (*.txt)", "txt"},
  };
  return types;
}

std::string TableFileName(const std::string& base, size_t typeIndex) {
  const auto& types = TableFileTypes();
  // An index past the end is clamped to the last type.
  const TableFileType& type = types[std::min(typeIndex, types.size() - 1)];
  // Two formats share json and two share txt, so the suffix keeps their names apart. Example: base
  // "tank-7" with Navixy gives "tank-7-navixy.json".
  const char* suffix = type.format == tank::TableFormat::WialonTbl ? "-wialon-tbl"
                       : type.format == tank::TableFormat::Navixy  ? "-navixy"
                       : type.format == tank::TableFormat::Traccar ? "-traccar"
                       : type.format == tank::TableFormat::Xy      ? "-xy"
                                                                   : "";
  return base + suffix + "." + type.extension;
}

std::string TableSavedText(const std::string& shownPath) { return "Таблица сохранена: " + shownPath; }

std::string TableNotSavedText(const std::string& shownPath, const std::string& reason) {
  return "Таблица не сохранена в " + shownPath + ": " + reason;
}

}  // namespace zentrel
