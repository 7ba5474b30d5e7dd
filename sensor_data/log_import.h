#pragma once
// Reading a saved measurements file back into a log record, so a log kept on disk can be looked
// at again without the tracker. The file holds each entry's calendar time, not the log's
// reference times; ParseMeasurements rebuilds a reference (utcTime, sensorTime) under which
// EntryRealTime gives every line's calendar time again.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "sensor_data/sensor_log.h"

namespace zentrel {

// "2016-01-09 01:44:40" as seconds since the time base; nothing when it is not such a time or
// lies outside what 32 bits after the time base can hold.
std::optional<uint32_t> ParseCalendarTime(std::string_view text);

struct MeasurementsResult {
  bool ok = false;
  size_t line = 0;  // when not ok: the 1-based line that was refused (0: no entries at all)
};

// Fills `log` (emptied first) from the text of a measurements file: lines of
// "yyyy-mm-dd hh:mm:ss; <sensor time>; <value>" ended by CR, LF or CR LF; empty lines are skipped,
// a last line without an end is read. Fails when a line is not of that form, or when the times
// do not fit one reference (the file was not written from one log). The log is valid; its blocks
// count 30 entries each, as a full block holds.
MeasurementsResult ParseMeasurements(std::string_view text, SensorLog& log);

}  // namespace zentrel
