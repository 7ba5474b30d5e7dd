#include "connections/port_discovery.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "foundation/logger.h"

namespace zentrel {
namespace {

namespace fs = std::filesystem;

// The first line of a small sysfs attribute, without its line end; "" when unreadable.
std::string ReadAttribute(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
    line.pop_back();
  return line;
}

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

bool IsUnder(const fs::path& p, const fs::path& root) {
  auto [r, q] = std::mismatch(root.begin(), root.end(), p.begin(), p.end());
  return r == root.end();
}

// The USB device directory (the one with idVendor and idProduct) at or above dir, not leaving
// root; empty when the device is not on USB.
fs::path FindUsbDevice(fs::path dir, const fs::path& root) {
  std::error_code ec;
  while (!dir.empty() && IsUnder(dir, root) && dir != root) {
    if (fs::exists(dir / "idVendor", ec) && fs::exists(dir / "idProduct", ec)) return dir;
    fs::path parent = dir.parent_path();
    if (parent == dir) break;
    dir = parent;
  }
  return {};
}

}  // namespace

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
      if (ie - i != je - j) return ie - i < je - j;  // "01" after "1", so the order is strict
      i = ie;
      j = je;
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  return a.size() - i < b.size() - j;
}

std::vector<SerialPortInfo> ListSerialPorts(const std::string& sysRoot) {
  std::vector<SerialPortInfo> ports;
  std::error_code ec;
  const fs::path root = fs::canonical(sysRoot, ec);
  if (ec) return ports;
  const fs::path ttyDir = root / "class" / "tty";
  fs::directory_iterator it(ttyDir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const fs::path link = it->path() / "device";
    std::error_code linkError;
    if (!fs::exists(link, linkError)) continue;  // consoles, ptys and other virtual ttys
    // Legacy UART slots are listed whether or not a UART answers there; "type" 0 means none.
    if (ReadAttribute(it->path() / "type") == "0") continue;

    SerialPortInfo info;
    info.devicePath = "/dev/" + name;
    info.level = kPortPresent;
    const fs::path device = fs::canonical(link, linkError);
    const fs::path usb = linkError ? fs::path() : FindUsbDevice(device, root);
    if (!usb.empty()) {
      info.vendorId = ReadAttribute(usb / "idVendor");
      info.productId = ReadAttribute(usb / "idProduct");
      info.manufacturer = ReadAttribute(usb / "manufacturer");
      info.product = ReadAttribute(usb / "product");
      info.serial = ReadAttribute(usb / "serial");
      info.location = usb.filename().string();
      info.hardwareId = "USB\\VID_" + Upper(info.vendorId) + "&PID_" + Upper(info.productId);
      info.level = kPortUsb;
      if (SameId(info.vendorId, kTrackerVendorId) && SameId(info.productId, kTrackerProductId))
        info.level = kPortTracker;
    }
    std::string label = info.manufacturer;
    if (!info.product.empty()) label += (label.empty() ? "" : " ") + info.product;
    if (label.empty()) label = name;
    info.friendlyName = label + " (" + info.devicePath + ")";
    ports.push_back(std::move(info));
  }
  std::sort(ports.begin(), ports.end(), [](const SerialPortInfo& a, const SerialPortInfo& b) {
    return PortPathLess()(a.devicePath, b.devicePath);
  });
  return ports;
}

std::map<std::string, int, PortPathLess> FindTrackerPorts(CLogger* log, const std::string& sysRoot) {
  std::map<std::string, int, PortPathLess> found;
  for (const SerialPortInfo& port : ListSerialPorts(sysRoot)) {
    if (log) log->WriteText("FRIENDLYNAME=%s", port.friendlyName.c_str());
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
  return ports.empty() ? std::string() : ports.begin()->first;
}

}  // namespace zentrel
