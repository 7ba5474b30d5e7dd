#pragma once
// Sample logs for the log window's tests: the tracker's raw text in the simulator's form, and a
// day of entries as a window shows it.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/behaviour/log_view_data.h"

namespace zentrel::testing {

// Blocks of 30 values 120 s apart; `starts` are the sensor times of each block's newest value,
// newest first. Block b holds the values 1000 + 100 b .. 1029 + 100 b.
inline std::string RawLogText(uint32_t utc, uint32_t sensorClock, const std::vector<uint32_t>& starts) {
  std::string s = "UTC:" + std::to_string(utc) + "\rAGA,TS:1:" + std::to_string(sensorClock) + "\r";
  s += "TR:E777:1,LL:1:" + std::to_string(starts.size()) + "\r";
  for (size_t b = 0; b < starts.size(); ++b) {
    s += "L:1:0:" + std::to_string(starts[b]);
    for (uint32_t i = 0; i < 30; ++i) s += "," + std::to_string(1000 + b * 100 + i);
    s += "\r";
  }
  return s + "GLE\r";
}

// A day of two-minute values, newest first, values between 2000 and 2499; raw bytes known.
inline LogViewData DayLogView() {
  LogViewData d;
  d.validity = kLogValid;
  d.log.utcTime = 400000000;
  d.log.sensorTime = 100000;
  d.log.blocks = 24;
  for (uint32_t i = 0; i < 720; ++i) d.log.entries.push_back({99940 - i * 120, 2000 + (i * 37) % 500});
  d.raw = "raw bytes\r";
  d.stationId = 42;
  d.sensorId = "E123456";
  return d;
}

}  // namespace zentrel::testing
