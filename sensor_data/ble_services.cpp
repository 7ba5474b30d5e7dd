#include "sensor_data/ble_services.h"

namespace zentrel {

bool MatchUuidMask(std::string_view text, std::string_view mask) {
  if (text.size() != mask.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (mask[i] != '*' && mask[i] != text[i]) return false;
  }
  return true;
}

CBleCharacterictics& CBleService::AddCharacteristic(const std::string& uuid, uint32_t charHandle,
                                                    uint8_t charIndex) {
  TRef<CBleCharacterictics>& slot = characteristics[uuid];
  slot = MakeRef<CBleCharacterictics>(charHandle, charIndex);
  lastCharacteristicUuid = uuid;
  lastCharacteristicIndex = charIndex;
  return *slot;
}

void BleServiceTable::Reset() {
  services.clear();
  serviceUuid.clear();
  writeUuid.clear();
  notifyUuid.clear();
  serviceHandle = 0;
  writeIndex = 0;
  notifyIndex = 0;
  descriptorIndex = 0;
}

CBleService& BleServiceTable::AddService(const std::string& uuid, uint8_t handle) {
  TRef<CBleService>& slot = services[uuid];
  slot = MakeRef<CBleService>(handle);
  return *slot;
}

TRef<CBleService> BleServiceTable::FindSensorService() {
  if (serviceUuid.empty()) {
    for (const auto& [uuid, service] : services) {
      if (MatchUuidMask(uuid, kSensorServiceMask)) {
        serviceUuid = uuid;
        serviceHandle = service->handle;
        break;
      }
    }
    if (serviceUuid.empty()) return {};
  }
  auto it = services.find(serviceUuid);
  return it == services.end() ? TRef<CBleService>() : it->second;
}

bool BleServiceTable::FindCharacteristic(const char* mask, std::string& uuid, uint8_t& index) {
  TRef<CBleService> service = FindSensorService();
  if (!service) return false;
  if (uuid.empty()) {
    for (const auto& [key, characteristic] : service->characteristics) {
      if (MatchUuidMask(key, mask)) {
        uuid = key;
        index = characteristic->index;
        break;
      }
    }
    if (uuid.empty()) return false;
  }
  return service->characteristics.count(uuid) != 0;
}

bool BleServiceTable::FindWriteCharacteristic() {
  return FindCharacteristic(kWriteCharacteristicMask, writeUuid, writeIndex);
}

bool BleServiceTable::FindNotifyCharacteristic() {
  return FindCharacteristic(kNotifyCharacteristicMask, notifyUuid, notifyIndex);
}

bool BleServiceTable::SensorHasUartService() {
  return FindSensorService() && FindWriteCharacteristic() && FindNotifyCharacteristic();
}

}  // namespace zentrel
