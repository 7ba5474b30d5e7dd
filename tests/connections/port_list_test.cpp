// The Windows port list is made from SetupAPI's device entries; the same making is checked here
// on every platform with a fake list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connections/port_discovery.h"

namespace zentrel {
namespace {

TEST(PortListTest, DeviceEntriesBecomeIdentifiedPortsInNumberOrder) {
  const std::vector<PortDeviceEntry> entries = {
      {"COM12", "USB Serial Device (COM12)", "USB\\VID_0483&PID_5740&REV_0200", "Port_#0002.Hub_#0001"},
      {"COM3", "Communications Port (COM3)", "ACPI\\PNP0501", ""},
      {"COM7", "", "USB\\vid_1a86&pid_7523&REV_0264", "Port_#0001.Hub_#0003"},
      {"", "Printer Port (LPT1)", "ACPI\\PNP0400", ""},  // no COM name: not a serial port
      {"COM2", "USB Serial Device (COM2)", "USB\\VID_0483&PID_5740", "Port_#0004.Hub_#0001"},
  };
  const std::vector<SerialPortInfo> ports = PortsFromDeviceList(entries);
  ASSERT_EQ(ports.size(), 4u);
  struct Expected {
    const char* path;
    const char* friendly;
    const char* hardwareId;
    int level;
  };
  const Expected expected[] = {
      {"COM2", "USB Serial Device (COM2)", "USB\\VID_0483&PID_5740", kPortTracker},
      {"COM3", "Communications Port (COM3)", "", kPortPresent},
      {"COM7", "COM7", "USB\\VID_1A86&PID_7523", kPortUsb},
      {"COM12", "USB Serial Device (COM12)", "USB\\VID_0483&PID_5740", kPortTracker},
  };
  for (size_t i = 0; i < ports.size(); ++i) {
    EXPECT_EQ(ports[i].devicePath, expected[i].path) << i;
    EXPECT_EQ(ports[i].friendlyName, expected[i].friendly) << i;
    EXPECT_EQ(ports[i].hardwareId, expected[i].hardwareId) << i;
    EXPECT_EQ(ports[i].level, expected[i].level) << i;
  }
  EXPECT_EQ(ports[0].vendorId, "0483");
  EXPECT_EQ(ports[0].productId, "5740");
  EXPECT_EQ(ports[0].location, "Port_#0004.Hub_#0001");
  EXPECT_EQ(ports[2].vendorId, "1a86");
}

TEST(PortListTest, HardwareIdWithoutBothIdsIsNotTakenForUsb) {
  const std::vector<SerialPortInfo> ports =
      PortsFromDeviceList({{"COM4", "Odd (COM4)", "USB\\VID_0483", ""}, {"COM5", "", "USB\\PID_5740", ""}});
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0].level, kPortPresent);
  EXPECT_EQ(ports[1].level, kPortPresent);
}

}  // namespace
}  // namespace zentrel
