#pragma once
// LogViewData: what a log window shows — one sensor log, downloaded or read back from a file,
// with what the window needs to save it again. The window keeps its own copy, so a later
// download does not change it.
#include <cstdint>
#include <string>

#include "sensor_data/sensor_log.h"
#include "tank/calibration_table.h"

namespace zentrel {

struct LogViewData {
  SensorLog log;
  uint32_t validity = kLogNone;
  std::string raw;        // the tracker's bytes; empty when not known (a reopened measurements file)
  uint32_t stationId = 0; // for the proposed file names
  std::string sensorId;   // Windows-1251
  std::string source;     // UTF-8 path of the file it was read from; empty for a download
  tank::CalibrationTable sensorTable;  // the sensor's own table when it was read, for the fuel report
};

// The forms a shown log is saved in: the measurements file, the tracker's raw text, CSV (also in
// the form a Russian spreadsheet opens directly), and a picture of the chart.
enum class LogFileKind { Entries, Raw, Csv, CsvRussian, Png };

}  // namespace zentrel
