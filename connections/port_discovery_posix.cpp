#include "connections/port_discovery.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <system_error>

#include "foundation/file.h"
#include "foundation/logger.h"

namespace zentrel {
namespace {

namespace fs = std::filesystem;

// The first line of a small sysfs attribute, without its line end; "" when unreadable.
std::string ReadAttribute(const fs::path& file) {
  constexpr size_t kMaxAttributeBytes = 4096;  // a sysfs page
  const std::optional<std::string> text = ReadFileBytes(Utf8Path(file), kMaxAttributeBytes);
  if (!text) return {};
  std::string line = text->substr(0, text->find('\n'));
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
    line.pop_back();
  return line;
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
      info.hardwareId = UsbHardwareId(info.vendorId, info.productId);
      info.level = UsbMatchLevel(info.vendorId, info.productId);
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

}  // namespace zentrel
