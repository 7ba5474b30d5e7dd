/*
 * After each settings read, the observer installed on the sensor snapshots its data under the
 * active settings' sensor ID and type, stamped by now(), and submits it to a store.
 */
#include "sensor_history/history_hook.h"

#include <chrono>

#include "sensor_control/settings.h"

namespace zentrel::history {

int64_t SystemUnixTime() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void RecordSettingsReads(CSensor& sensor, HistoryStore& store, std::function<int64_t()> now) {
  // The store is captured by reference, so it must outlive the observer left on the sensor.
  RecordSettingsReads(sensor, [&store] { return &store; }, std::move(now));
}

void RecordSettingsReads(CSensor& sensor, std::function<HistoryStore*()> store, std::function<int64_t()> now) {
  sensor.SetSettingsReadObserver([&sensor, store = std::move(store), now = std::move(now)] {
    HistoryStore* target = store();
    if (!target) return;
    const Settings& s = AppSettings();
    target->Submit(TakeSnapshot(sensor.Data(), s.sensorId, SensorTypeFromId(s.sensorId), now()));
  });
}

}  // namespace zentrel::history
