#include "connections/port_discovery.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace zentrel {
namespace {

namespace fs = std::filesystem;

// A small sysfs: a tracker on CDC-ACM, a USB serial adapter of another maker, a legacy UART
// with nothing behind it, a motherboard UART and a virtual console.
class FakeSysfs : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/zentrel-sysfs-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    const fs::path usb = root_ / "devices/pci0000:00/0000:00:14.0/usb1";
    AddUsbDevice(usb / "1-2", "0483", "5740", "Kyrrel", "Kyrrel-4", "K4-0001");
    AddTty("ttyACM1", usb / "1-2/1-2:1.0", true);
    AddUsbDevice(usb / "1-3", "0403", "6001", "Other", "USB Serial", "A1");
    AddTty("ttyUSB0", usb / "1-3/1-3:1.0/ttyUSB0", true);
    // A second tracker, numbered so that text order and number order differ.
    AddUsbDevice(usb / "1-4", "0483", "5740", "Kyrrel", "Kyrrel-3", "K3-0002");
    AddTty("ttyACM10", usb / "1-4/1-4:1.0", true);
    AddTty("ttyS0", root_ / "devices/pnp0/00:01", true, "4");
    AddTty("ttyS1", root_ / "devices/platform/serial8250", true, "0");
    AddTty("tty1", {}, false);
  }
  void TearDown() override { fs::remove_all(root_); }

  static void WriteFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text << "\n";
  }
  void AddUsbDevice(const fs::path& dir, const char* vid, const char* pid, const char* maker,
                    const char* product, const char* serial) {
    WriteFile(dir / "idVendor", vid);
    WriteFile(dir / "idProduct", pid);
    WriteFile(dir / "manufacturer", maker);
    WriteFile(dir / "product", product);
    WriteFile(dir / "serial", serial);
  }
  // class/tty/<name>/device links to the device directory, as the kernel lays it out.
  void AddTty(const std::string& name, const fs::path& device, bool withDevice,
              const std::string& type = "") {
    const fs::path dir = root_ / "class/tty" / name;
    fs::create_directories(dir);
    if (withDevice) {
      fs::create_directories(device);
      fs::create_directory_symlink(fs::relative(device, dir), dir / "device");
    }
    if (!type.empty()) WriteFile(dir / "type", type);
  }

  fs::path root_;
};

TEST_F(FakeSysfs, ListsPresentPortsWithTheirUsbIdentity) {
  auto ports = ListSerialPorts(root_.string());
  ASSERT_EQ(ports.size(), 4u);  // no console, no empty UART slot
  EXPECT_EQ(ports[0].devicePath, "/dev/ttyACM1");
  EXPECT_EQ(ports[1].devicePath, "/dev/ttyACM10");
  EXPECT_EQ(ports[2].devicePath, "/dev/ttyS0");
  EXPECT_EQ(ports[3].devicePath, "/dev/ttyUSB0");

  EXPECT_EQ(ports[0].level, kPortTracker);
  EXPECT_EQ(ports[0].hardwareId, "USB\\VID_0483&PID_5740");
  EXPECT_EQ(ports[0].product, "Kyrrel-4");
  EXPECT_EQ(ports[0].serial, "K4-0001");
  EXPECT_EQ(ports[0].location, "1-2");
  EXPECT_EQ(ports[0].friendlyName, "Kyrrel Kyrrel-4 (/dev/ttyACM1)");

  EXPECT_EQ(ports[2].level, kPortPresent);  // not on USB
  EXPECT_TRUE(ports[2].hardwareId.empty());
  EXPECT_EQ(ports[3].level, kPortUsb);  // on USB, another maker
  EXPECT_EQ(ports[3].vendorId, "0403");
}

TEST_F(FakeSysfs, KeepsOnlyTrackerPortsInNumberOrder) {
  auto found = FindTrackerPorts(nullptr, root_.string());
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found.begin()->first, "/dev/ttyACM1");
  EXPECT_EQ(found.begin()->second, kPortTracker);
  EXPECT_EQ(std::next(found.begin())->first, "/dev/ttyACM10");
  EXPECT_EQ(FirstTrackerPort(root_.string()), "/dev/ttyACM1");
}

TEST_F(FakeSysfs, MissingTreeGivesNothing) {
  EXPECT_TRUE(ListSerialPorts((root_ / "absent").string()).empty());
  EXPECT_EQ(FirstTrackerPort((root_ / "absent").string()), "");
}

TEST(PortPathOrder, DigitRunsCompareAsNumbers) {
  PortPathLess less;
  EXPECT_TRUE(less("/dev/ttyACM2", "/dev/ttyACM10"));
  EXPECT_FALSE(less("/dev/ttyACM10", "/dev/ttyACM2"));
  EXPECT_TRUE(less("/dev/ttyACM9", "/dev/ttyUSB0"));
  EXPECT_TRUE(less("/dev/ttyACM", "/dev/ttyACM0"));
  EXPECT_FALSE(less("/dev/ttyACM0", "/dev/ttyACM0"));
  // Strict even where the numbers are equal.
  EXPECT_NE(less("/dev/x1", "/dev/x01"), less("/dev/x01", "/dev/x1"));
}

TEST(PortDiscoveryOnThisMachine, RunsOverTheRealSysfs) {
  // Whatever is plugged in here: the walk must end, and whatever it keeps is a tracker.
  auto ports = ListSerialPorts();
  for (const auto& p : ports) {
    EXPECT_EQ(p.devicePath.rfind("/dev/", 0), 0u) << p.devicePath;
    EXPECT_GE(p.level, kPortPresent);
  }
  for (const auto& [path, level] : FindTrackerPorts()) EXPECT_EQ(level, kPortTracker) << path;
}

}  // namespace
}  // namespace zentrel
