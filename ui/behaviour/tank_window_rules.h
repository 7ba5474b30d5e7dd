#pragma once
// The tank calibration window's rules: its entries and their checks, which controls act in each
// phase of the session, the keys, the rows of the points list, what the two charts show, and the
// file types a table is exported as (shared with the calibration-table page).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tank/calibration_table.h"
#include "tank/table_formats.h"
#include "tank/tank_session.h"

namespace zentrel {

// The session's entries as typed (UTF-8).
struct TankEntries {
  std::string portion, start, volume, poll, rise, seconds, band;
};
TankEntries DefaultTankEntries();
// The parameters the entries give, or nullopt and the first fault in `error` (Russian). The
// sensor ID and its range come from elsewhere.
std::optional<tank::SessionParams> ParseTankEntries(const TankEntries& entries, std::string& error);
// The entries a stored session was started with.
TankEntries EntriesOf(const tank::SessionParams& params);

enum class TankPhase {
  Setup,     // entries editable, nothing sent yet
  Starting,  // the calibration mode is on its way
  Running,   // polling; points are captured
  Ended,     // the link went or the window stopped polling: view, correct and export only
  Stored,    // a session file opened without its sensor: view, correct and export only
};

// The status line of a stored session viewed without its sensor.
constexpr const char* kStoredSessionStatus = "Сохранённая тарировка: просмотр без датчика";
// The message when a chosen file is no usable session: the path and why, in Russian. `reason`
// is the session reader's own error text.
std::string StoredSessionFaultText(const std::string& shownPath, const std::string& reason);

struct TankFacts {
  TankPhase phase = TankPhase::Setup;
  size_t points = 0;
  bool linkReady = false;      // the sensor is in Ready
  bool resumable = false;      // a stored session of this sensor exists
  bool demo = false;           // the built-in simulated tracker: pouring is offered
  bool pointSelected = false;  // a row of the points list is selected
};

struct TankControlRule {
  int id;
  bool visible;
  bool enabled;
};
std::vector<TankControlRule> TankControlsFor(const TankFacts& facts);

struct TankKeyOutcome {
  bool consumed = false;
  bool capture = false;
};
// Key codes as the main window takes them (virtual key plus 0x10000 for a press). Space captures
// while a session runs, unless an edit has the focus; Enter never acts, as no button of this
// window is one Enter may press by accident.
TankKeyOutcome TankWindowKey(uint32_t code, bool focusInEdit, TankPhase phase);
constexpr uint32_t kKeySpacePressed = 0x10020;
constexpr uint32_t kKeyEnterPressed = 0x1000D;

// "5   100 л — 1536", with " (вручную)" for a point taken by hand.
std::string PointRowText(size_t index, const tank::CapturedPoint& point);

// What the two charts draw: the level over the session's time (seconds since its first
// reading) with the captured points on it, and the table's curve in level order. The ranges
// leave the data a margin and never collapse to nothing.
struct TankChartData {
  std::vector<std::pair<double, double>> trace;     // seconds, level
  // Indices into trace where a new stretch begins after the readings stopped (a lost link): no
  // line is drawn from the reading before.
  std::vector<size_t> traceBreaks;
  std::vector<std::pair<double, double>> captured;  // seconds, level
  tank::CalibrationTable curve;                     // level, litres (sorted by level)
  double secondsMax = 60;
  double levelMin = 0, levelMax = 100;
  double litresMax = 100;
};
// `breaksMs`: loop times after which the readings went on after a gap (see traceBreaks).
TankChartData MakeTankChartData(const std::vector<tank::Reading>& readings, const std::vector<tank::CapturedPoint>& points,
                                int64_t originMs, const std::vector<int64_t>& breaksMs = {});
// The trace cut at its breaks: each stretch is drawn as one line.
std::vector<std::vector<std::pair<double, double>>> TraceStretches(const TankChartData& data);

// The file types of "Экспорт..." / "Экспорт таблицы...", in the order the save dialog lists them.
struct TableFileType {
  tank::TableFormat format;
  const char* label;      // "CSV (*.csv)"
  const char* extension;  // "csv"
};
const std::vector<TableFileType>& TableFileTypes();
// "<base>.<extension of the type>".
std::string TableFileName(const std::string& base, size_t typeIndex);
// The line shown once a table file was written, and when it could not be.
std::string TableSavedText(const std::string& shownPath);
std::string TableNotSavedText(const std::string& shownPath, const std::string& reason);

}  // namespace zentrel
