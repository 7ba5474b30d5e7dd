#pragma once
// Ties a sensor's settings reads to the history store: each whole "GA" answer becomes a snapshot
// handed to the store, which does the rest off the message loop's thread.
#include <cstdint>
#include <functional>

#include "sensor_control/sensor.h"
#include "sensor_history/history_store.h"

namespace zentrel::history {

// Seconds since 1970 (UTC) by the system clock.
int64_t SystemUnixTime();

// The sensor ID and type come from the settings in use, as the state machine's own do.
void RecordSettingsReads(CSensor& sensor, HistoryStore& store, std::function<int64_t()> now = SystemUnixTime);
// The same with the store asked for at each read: a window makes it at the first read, once the
// data folder is settled, and gives none while the history is switched off.
void RecordSettingsReads(CSensor& sensor, std::function<HistoryStore*()> store,
                         std::function<int64_t()> now = SystemUnixTime);

}  // namespace zentrel::history
