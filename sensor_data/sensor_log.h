#pragma once
// SensorLog: one evaluated sensor log, and the parser of the log text. A log is a set of hourly
// blocks of up to 30 values taken every 120 s, newest first, tied to real time by the "UTC:"
// line (the tracker's clock) and the sensor clock of the "AGA," line.
#include <cstdint>
#include <string_view>
#include <vector>

namespace zentrel {

struct LogEntry {
  uint32_t time = 0;  // seconds of the sensor clock
  uint32_t value = 0;
};

struct SensorLog {
  uint32_t parseTime = 0;  // when the log was evaluated, seconds since the time base
  uint32_t utcTime = 0;    // reference time of the "UTC:" line; 0 when absent
  uint32_t sensorTime = 0; // sensor clock of the "AGA," line's "TS:1:" token
  uint32_t expectedBlocks = 0;
  uint32_t blocks = 0;
  bool warning = false;
  bool valid = false;
  std::vector<LogEntry> entries;

  void Clear() { *this = SensorLog{}; }
};

// Log validity kept beside the record in the sensor data.
enum LogValidity : uint32_t {
  kLogNone = 0,        // no log read
  kLogUnusable = 1,    // read, but without a "UTC:" line or without entries
  kLogRefused = 2,     // the sensor answered with a warning (wrong password)
  kLogPartly = 3,      // entries, but a check failed
  kLogValid = 4,
};

// Fills `log` from the log text (the record is not emptied first). A last line without a line end
// is not read. A line longer than the 4095 bytes the line buffer holds is skipped whole.
void ParseLog(std::string_view text, SensorLog& log);

// Real time of an entry in seconds since the time base, in 32-bit unsigned arithmetic: entries
// older than the sensor clock lie that much before the reference time, the rest at it.
uint32_t EntryRealTime(const SensorLog& log, const LogEntry& entry);

// Seconds since the time base (2010-01-01 00:00:00 UTC) of the system clock now.
uint32_t SecondsSinceTimeBase();

}  // namespace zentrel
