#pragma once
// Finding the tracker's serial port: a walk of sysfs (SetupAPI's Ports class on Windows) that
// lists every present serial port with the identity of the USB device behind it, and keeps those
// that carry the tracker's USB vendor and product IDs. Ports are named by their device path and ordered so that ttyACM2 comes
// before ttyACM10; the first in that order is the one to use.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zentrel {

class CLogger;

// The tracker's USB identity.
constexpr std::string_view kTrackerVendorId = "0483";
constexpr std::string_view kTrackerProductId = "5740";

// How far a port was identified.
enum PortMatchLevel : int {
  kPortPresent = 1,    // a tty with a device behind it
  kPortUsb = 2,        // the device is on USB and its IDs were read
  kPortTracker = 3,    // the IDs are the tracker's
};

struct SerialPortInfo {
  std::string devicePath;    // "/dev/ttyACM0"
  std::string friendlyName;  // "<manufacturer> <product> (/dev/ttyACM0)"
  std::string hardwareId;    // "USB\VID_0483&PID_5740", empty when not on USB
  std::string location;      // the USB device's sysfs name ("1-1.2"), empty when not on USB
  std::string vendorId;      // four hex digits as sysfs gives them, lower case
  std::string productId;
  std::string manufacturer;
  std::string product;
  std::string serial;
  int level = 0;
};

// Orders device paths by their text with digit runs compared as numbers.
struct PortPathLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

// Every present serial port under sysRoot/class/tty, in PortPathLess order. On Windows every
// present port of the Ports class that SetupAPI lists ("COM7"); sysRoot means nothing there.
std::vector<SerialPortInfo> ListSerialPorts(const std::string& sysRoot = "/sys");

// One present port as SetupAPI describes it: what the Windows list is made from, and what
// tests feed in place of the system's list.
struct PortDeviceEntry {
  std::string portName;      // "COM7"
  std::string friendlyName;  // "USB Serial Device (COM7)"
  std::string hardwareId;    // the first hardware ID, "USB\VID_0483&PID_5740&REV_0200"
  std::string location;      // "Port_#0001.Hub_#0003"
};
// The ports of a device list, identified and in PortPathLess order (COM2 before COM10).
std::vector<SerialPortInfo> PortsFromDeviceList(const std::vector<PortDeviceEntry>& entries);

// "USB\VID_0483&PID_5740" for the IDs, and how far they match the tracker's.
std::string UsbHardwareId(const std::string& vendorId, const std::string& productId);
int UsbMatchLevel(const std::string& vendorId, const std::string& productId);

// The ports that carry the tracker's identity, by device path, with their match level (3). When
// a traffic log is given, each port's friendly name, hardware ID, location and level are written
// to it.
std::map<std::string, int, PortPathLess> FindTrackerPorts(CLogger* log = nullptr,
                                                          const std::string& sysRoot = "/sys");

// The first tracker port in order, or "" when there is none.
std::string FirstTrackerPort(const std::string& sysRoot = "/sys");

}  // namespace zentrel
