// The Windows port list: every present device of the Ports class that SetupAPI knows, with its
// COM name (the device's PortName value), friendly name, first hardware ID and location.
#include <windows.h>
#include <devguid.h>
#include <setupapi.h>

#include "connections/port_discovery.h"
#include "foundation/wide_text.h"

namespace zentrel {
namespace {

std::string DeviceText(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
  DWORD type = 0;
  DWORD size = 0;
  SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, nullptr, 0, &size);
  if (size == 0) return {};
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  if (!SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type,
                                         reinterpret_cast<BYTE*>(text.data()), size, nullptr)) {
    return {};
  }
  // A multi-string (the hardware IDs) gives its first entry, a string itself.
  text.resize(wcslen(text.c_str()));
  return Utf8FromWide(text);
}

std::string PortName(HDEVINFO set, SP_DEVINFO_DATA& device) {
  HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  if (key == INVALID_HANDLE_VALUE) return {};
  wchar_t name[256] = {};
  DWORD size = sizeof name - sizeof(wchar_t);
  DWORD type = 0;
  LONG rc = RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return {};
  std::string port = Utf8FromWide(name);
  return port.rfind("COM", 0) == 0 ? port : std::string();  // LPT and the like are no serial port
}

}  // namespace

std::vector<SerialPortInfo> ListSerialPorts(const std::string&) {
  std::vector<PortDeviceEntry> entries;
  HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) return {};
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
    PortDeviceEntry entry;
    entry.portName = PortName(set, device);
    entry.friendlyName = DeviceText(set, device, SPDRP_FRIENDLYNAME);
    entry.hardwareId = DeviceText(set, device, SPDRP_HARDWAREID);
    entry.location = DeviceText(set, device, SPDRP_LOCATION_INFORMATION);
    entries.push_back(std::move(entry));
  }
  SetupDiDestroyDeviceInfoList(set);
  return PortsFromDeviceList(entries);
}

}  // namespace zentrel
