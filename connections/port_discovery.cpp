// Finding the tracker's port: the parts every platform shares (the order of port names, the
// match against the tracker's identity, the traffic-log lines). The lists come from sysfs on
// Linux (port_discovery_posix.cpp) and from SetupAPI on Windows (port_discovery_win32.cpp).
#include "connections/port_discovery.h"

#include <algorithm>
#include <cctype>

#include "foundation/logger.h"

namespace zentrel {
namespace {

// Case-insensitive equality; the lengths must match, so "483" is not "0483".
bool SameId(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The four hex digits after `key` ("VID_") in a hardware ID, lower case; "" when absent.
std::string IdAfter(const std::string& hardwareId, const char* key) {
  // The key is searched in an upper-cased copy so "vid_" matches too. The digits are then cut from
  // the original and lower-cased: "USB\VID_0483&PID_5740&REV_0200" with "VID_" finds it at 4 and
  // gives "0483".
  std::string upper = Upper(hardwareId);
  size_t at = upper.find(key);
  // Fewer than four characters after the key gives "".
  if (at == std::string::npos || at + 4 + std::string(key).size() > upper.size()) return {};
  std::string id = hardwareId.substr(at + std::string(key).size(), 4);
  for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return id;
}

}  // namespace

std::string UsbHardwareId(const std::string& vendorId, const std::string& productId) {
  // The IDs are upper-cased here, so "0483" and "5740" give "USB\VID_0483&PID_5740" whatever their
  // case.
  return "USB\\VID_" + Upper(vendorId) + "&PID_" + Upper(productId);
}

int UsbMatchLevel(const std::string& vendorId, const std::string& productId) {
  // Both IDs must match; any other USB pair is kPortUsb.
  return SameId(vendorId, kTrackerVendorId) && SameId(productId, kTrackerProductId) ? kPortTracker
                                                                                    : kPortUsb;
}

std::vector<SerialPortInfo> PortsFromDeviceList(const std::vector<PortDeviceEntry>& entries) {
  std::vector<SerialPortInfo> ports;
  for (const PortDeviceEntry& entry : entries) {
    if (entry.portName.empty()) continue;  // a parallel port or a modem without a COM name
    SerialPortInfo info;
    info.devicePath = entry.portName;
    info.friendlyName = entry.friendlyName.empty() ? entry.portName : entry.friendlyName;
    info.location = entry.location;
    // Starts at kPortPresent and is raised only when the hardware ID is USB and both IDs are read.
    // Otherwise hardwareId stays empty.
    info.level = kPortPresent;
    // The "USB\" prefix is tested case-insensitively through the upper-cased copy.
    if (Upper(entry.hardwareId).rfind("USB\\", 0) == 0) {
      info.vendorId = IdAfter(entry.hardwareId, "VID_");
      info.productId = IdAfter(entry.hardwareId, "PID_");
      if (!info.vendorId.empty() && !info.productId.empty()) {
        info.hardwareId = UsbHardwareId(info.vendorId, info.productId);
        info.level = UsbMatchLevel(info.vendorId, info.productId);
      }
    }
    ports.push_back(std::move(info));
  }
  // Sorted so that COM2 comes before COM10.
  std::sort(ports.begin(), ports.end(), [](const SerialPortInfo& a, const SerialPortInfo& b) {
    return PortPathLess()(a.devicePath, b.devicePath);
  });
  return ports;
}

// "COM2" against "COM10": "COM" is equal, then the runs "2" and "10" differ in length (1 < 2), so
// COM2 comes first.
bool PortPathLess::operator()(const std::string& a, const std::string& b) const {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const bool da = std::isdigit(static_cast<unsigned char>(a[i]));
    const bool db = std::isdigit(static_cast<unsigned char>(b[j]));
    if (da && db) {
      size_t ie = i, je = j;
      while (ie < a.size() && std::isdigit(static_cast<unsigned char>(a[ie]))) ++ie;
      while (je < b.size() && std::isdigit(static_cast<unsigned char>(b[je]))) ++je;
      // Compare the numbers without converting them: skip leading zeros, then length, then text.
      size_t is = i, js = j;
      while (is + 1 < ie && a[is] == '0') ++is;
      while (js + 1 < je && b[js] == '0') ++js;
      if (ie - is != je - js) return ie - is < je - js;
      const int c = a.compare(is, ie - is, b, js, je - js);
      if (c != 0) return c < 0;
      // "ttyACM1" and "ttyACM01" have equal values; the shorter run comes first.
      if (ie - i != je - j) return ie - i < je - j;  // "01" after "1", so the order is strict
      i = ie;
      j = je;
      continue;
    }
    // Outside digit pairs, characters compare as unsigned bytes, including a digit against a
    // letter.
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  // One path has run out. The one with fewer characters left comes first, and equal paths give
  // false.
  return a.size() - i < b.size() - j;
}

// The map keeps only kPortTracker ports, ordered by PortPathLess, so begin() is the port to use.
std::map<std::string, int, PortPathLess> FindTrackerPorts(CLogger* log, const std::string& sysRoot) {
  std::map<std::string, int, PortPathLess> found;
  for (const SerialPortInfo& port : ListSerialPorts(sysRoot)) {
    if (log) log->WriteText("FRIENDLYNAME=%s", port.friendlyName.c_str());
    // The hardware ID is logged only for USB ports.
    if (port.level >= kPortUsb && log) log->WriteText("HARDWAREID=%s", port.hardwareId.c_str());
    if (port.level == kPortTracker) {
      if (log) log->WriteText("SPDRP_LOCATION_INFORMATION=%s", port.location.c_str());
      found[port.devicePath] = port.level;
    }
    if (log) log->WriteText("res=%d", port.level);
  }
  return found;
}

std::string FirstTrackerPort(const std::string& sysRoot) {
  auto ports = FindTrackerPorts(nullptr, sysRoot);
  // An empty string when no port carries the tracker's IDs.
  return ports.empty() ? std::string() : ports.begin()->first;
}

}  // namespace zentrel
