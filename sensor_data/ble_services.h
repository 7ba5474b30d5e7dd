#pragma once
// The sensor's BLE GATT services and characteristics as the tracker reports them during
// discovery, and the choice among them of the sensor's UART-like data service, the
// characteristic we write sensor commands to and the one the sensor notifies its answers on.
//
// UUIDs are kept as the tracker prints them: 32 upper-case hex digits, the 16 bytes least
// significant first, so 6E400001-B5A3-F393-E0A9-E50E24DCCA9E is "9ECADC240EE5A9E093F3A3B50100406E".
// Texts are 8-bit and compared byte for byte; the maps are ordered the same way, and that order
// decides between several matching entries.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "foundation/ref_count.h"

namespace zentrel {

// '*' matches any character. The twelve '*' are the UUID's node part (its six least significant
// bytes, printed first), which sensors are free to choose.
inline constexpr char kSensorServiceMask[] = "************A9E093F3A3B50100406E";  // 6E400001-...
inline constexpr char kWriteCharacteristicMask[] = "************A9E093F3A3B50200406E";  // 6E400002
inline constexpr char kNotifyCharacteristicMask[] = "************A9E093F3A3B50300406E";  // 6E400003

// True when text and mask have the same length and every mask character is '*' or equal.
bool MatchUuidMask(std::string_view text, std::string_view mask);

// One discovered characteristic.
class CBleCharacterictics : public CRefCount {
public:
  explicit CBleCharacterictics(uint32_t handle = 0, uint8_t index = 0)
      : handle(handle), index(index) {}

  uint32_t handle;  // as reported by the tracker
  uint8_t index;    // the tracker's number within the service (C dialect); 0 in the GATC dialect
};

// One discovered service.
class CBleService : public CRefCount {
public:
  explicit CBleService(uint8_t handle = 0) : handle(handle) {}

  // Records a characteristic report: a repeated UUID replaces the earlier record, and the
  // report becomes the last one (whose details the tracker is asked for next).
  CBleCharacterictics& AddCharacteristic(const std::string& uuid, uint32_t charHandle,
                                         uint8_t charIndex);

  std::map<std::string, TRef<CBleCharacterictics>> characteristics;
  std::string lastCharacteristicUuid;
  uint8_t handle;  // the tracker's number of the service (C dialect); 0 in the GATC dialect
  uint8_t lastCharacteristicIndex = 0;
};

// The BLE service fields of SensorData: everything discovery reported, and what was chosen.
struct BleServiceTable {
  std::map<std::string, TRef<CBleService>> services;
  std::string serviceUuid;  // chosen sensor service, empty until chosen
  std::string writeUuid;    // chosen write (receive) characteristic
  std::string notifyUuid;   // chosen notify (transmit) characteristic
  uint8_t serviceHandle = 0;
  uint8_t writeIndex = 0;
  uint8_t notifyIndex = 0;
  uint8_t descriptorIndex = 0;  // the notify characteristic's configuration descriptor

  // Empties the maps (releasing the records) and the choices; done at the start of every link
  // and before every connection attempt.
  void Reset();

  // Records a service report; a repeated UUID replaces the earlier record.
  CBleService& AddService(const std::string& uuid, uint8_t handle);

  // Chooses the sensor service when none is chosen yet (the first match in map order) and
  // returns it; empty when none matches or the chosen one is no longer in the map. Once chosen,
  // a UUID stays chosen until Reset.
  TRef<CBleService> FindSensorService();
  // Chooses the write / notify characteristic of the sensor service likewise; true when it
  // exists.
  bool FindWriteCharacteristic();
  bool FindNotifyCharacteristic();
  // The service, then the write, then the notify characteristic, stopping at the first missing.
  bool SensorHasUartService();

private:
  bool FindCharacteristic(const char* mask, std::string& uuid, uint8_t& index);
};

}  // namespace zentrel
