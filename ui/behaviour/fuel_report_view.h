#pragma once
// The log window's fuel report, without a toolkit: where the calibration table comes from (the
// sensor's own, a calibration session, a CSV table, or none and the report stays in sensor
// units), the report's parameters, the volume line and event marks for the chart, the events
// list, the totals, the zoom to an event and the report's files. Both renderers draw from it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tank/calibration_table.h"
#include "tank/fuel_report.h"
#include "ui/behaviour/log_view_model.h"

namespace zentrel {

enum class FuelTableSource { None, Sensor, File };

// One entry of the table-source choice (UTF-8); a source not at hand is shown but not enabled.
struct FuelSourceChoice {
  FuelTableSource source;
  std::string label;
  bool enabled;
};

// A report parameter as the window edits it (UTF-8 texts).
struct FuelParameterField {
  std::string label;
  std::string unit;
  double min, max, step;
  int decimals;
  std::string tip;  // what it does and its default
};

// An event drawn on the chart: a stroke from (start, before) to (end, after).
struct FuelEventMark {
  tank::FuelEventKind kind;
  double start, end;  // seconds since the time base
  double before, after;
  bool uncertain;
};

class CFuelReportView {
public:
  // `log` must outlive the view; `sensorTable` is the sensor's own table as read ("GF"), empty
  // when it was not read. The sensor's table is used when there is one.
  CFuelReportView(const CLogViewModel& log, tank::CalibrationTable sensorTable);

  // ---- the table source
  std::vector<FuelSourceChoice> SourceChoices() const;
  FuelTableSource Source() const { return source_; }
  int SourceIndex() const { return static_cast<int>(source_); }
  // False (nothing changes) when the sensor's table is not known.
  bool UseSensorTable();
  void UseNoTable();
  // A calibration session (".json") or a CSV table; false with a message for the user (UTF-8),
  // and the source stays as it was, when the file is no table.
  bool UseTableFile(const std::string& path, std::string& error);
  // The line under the choice: which table, how many points; without one, that volumes are
  // sensor units.
  std::string SourceNote() const;
  bool Litres() const { return report_.litres; }
  // "л" or "ед."
  std::string Unit() const;
  // The volume axis's title: "Объём, л" or "Уровень, ед.".
  std::string VolumeTitle() const;
  // The sensor's level is drawn on its own axis on the other side when the chart is in litres.
  bool ShowsLevelAxis() const { return Litres(); }

  // ---- parameters
  enum Parameter { MinVolume, Window, MaxRise, Join, Settle, kParameterCount };
  FuelParameterField Field(int parameter) const;
  double Value(int parameter) const;
  // Empty when taken (the report is made again), else why not (UTF-8) and nothing changes.
  std::string SetValue(int parameter, double value);
  const tank::FuelReportParameters& Parameters() const { return params_; }

  // ---- the chart
  const tank::VolumeSeries& Volumes() const { return volumes_; }
  const std::vector<std::pair<size_t, size_t>>& VolumeRuns() const { return runs_; }
  // The volume axis: the volumes with a margin, never below 0.
  ValueRange VolumeRange() const { return range_; }
  std::vector<FuelEventMark> Marks() const;

  // ---- the events list and totals
  static constexpr int kEventColumns = 7;
  std::string EventColumnTitle(int column) const;
  static bool RightAligned(int column) { return column >= 3 && column <= 5; }
  size_t EventCount() const { return report_.events.size(); }
  std::string EventCell(size_t row, int column) const;
  // "Заправок: 2 (+350 л)   Сливов: 1 (−40 л)   Израсходовано: 120,5 л, 20,1 л в сутки".
  std::string Totals() const;
  // What the report ran with and why ("мин. объём 12 л: 2 % от 600 л; ..."), one line.
  std::string Used() const;
  // The span that shows an event with the level before and after it, kept within the log.
  TimeSpan EventSpan(size_t row) const;

  // ---- the report's files
  const tank::FuelReport& Report() const { return report_; }
  std::string ReportCsv() const;
  // "<log name>_fuel.csv" and the picture's name beside a chosen CSV path ("x.csv" → "x.png").
  std::string ProposedReportName() const;
  static std::string PicturePathFor(const std::string& csvPath);
  // Writes the CSV (atomically); false when it failed.
  bool WriteReportCsv(const std::string& path) const;
  // The lines over the chart's picture: the log's caption, then the totals.
  std::string PictureCaption(TimeSpan shown) const;
  // "Сохранить отчёт...": the report's page ("<log name>_fuel.html") as the window shows it — the
  // log's volumes, the events, the parameters set and the table chosen.
  std::string ProposedPageName() const;
  std::string PageHtml(int64_t issuedUnix) const;

private:
  void Remake();
  const tank::CalibrationTable& Table() const;

  const CLogViewModel& log_;
  tank::CalibrationTable sensorTable_;
  tank::CalibrationTable fileTable_;
  std::string fileName_;
  FuelTableSource source_ = FuelTableSource::None;
  tank::FuelReportParameters params_;
  bool minVolumeChosen_ = false;  // else it follows the unit's default
  tank::VolumeSeries volumes_;
  std::vector<std::pair<size_t, size_t>> runs_;
  ValueRange range_;
  tank::FuelReport report_;
};

}  // namespace zentrel
