#include "sensor_data/ble_services.h"

#include <gtest/gtest.h>

#include <string>

namespace zentrel {
namespace {

// The standard UART service and characteristics as the tracker prints them.
const std::string kService = "9ECADC240EE5A9E093F3A3B50100406E";
const std::string kWrite = "9ECADC240EE5A9E093F3A3B50200406E";
const std::string kNotify = "9ECADC240EE5A9E093F3A3B50300406E";

struct MaskCase {
  const char* text;
  const char* mask;
  bool match;
};

TEST(MatchUuidMaskTest, Cases) {
  const MaskCase cases[] = {
      {"9ECADC240EE5A9E093F3A3B50100406E", kSensorServiceMask, true},
      {"000000000000A9E093F3A3B50100406E", kSensorServiceMask, true},
      {"FFFFFFFFFFFFA9E093F3A3B50100406E", kSensorServiceMask, true},
      {"9ecadc240ee5a9e093f3a3b50100406e", kSensorServiceMask, false},  // lower case
      {"9ECADC240EE5A9E093F3A3B50100406", kSensorServiceMask, false},   // 31 characters
      {"9ECADC240EE5A9E093F3A3B50100406E0", kSensorServiceMask, false}, // 33 characters
      {"2902", kSensorServiceMask, false},
      {"2902", kWriteCharacteristicMask, false},
      {"2902", kNotifyCharacteristicMask, false},
      {"", kSensorServiceMask, false},
      {"9ECADC240EE5A9E093F3A3B50200406E", kSensorServiceMask, false},
      {"9ECADC240EE5A9E093F3A3B50200406E", kWriteCharacteristicMask, true},
      {"9ECADC240EE5A9E093F3A3B50300406E", kNotifyCharacteristicMask, true},
      {"9ECADC240EE5A9E093F3A3B50300406E", kWriteCharacteristicMask, false},
      {"9ECADC240EE5A9E193F3A3B50100406E", kSensorServiceMask, false},  // fixed part differs
      {"", "", true},
      {"AB", "*B", true},
      {"AB", "*C", false},
  };
  for (const MaskCase& c : cases) EXPECT_EQ(MatchUuidMask(c.text, c.mask), c.match) << c.text;
}

class BleServiceTableTest : public ::testing::Test {
protected:
  // A service with the standard characteristics at C-dialect indices 2 and 3, plus a descriptor
  // UUID and another characteristic that must not be chosen.
  CBleService& AddUart(const std::string& uuid, uint8_t handle, bool withNotify = true) {
    CBleService& s = table.AddService(uuid, handle);
    s.AddCharacteristic("2A00", 10, 1);
    s.AddCharacteristic(kWrite, 12, 2);
    if (withNotify) s.AddCharacteristic(kNotify, 14, 3);
    return s;
  }
  BleServiceTable table;
};

TEST_F(BleServiceTableTest, ChoosesStandardUartService) {
  table.AddService("1800", 1);
  AddUart(kService, 4);
  table.AddService("180A", 7);
  ASSERT_TRUE(table.SensorHasUartService());
  EXPECT_EQ(table.serviceUuid, kService);
  EXPECT_EQ(table.serviceHandle, 4);
  EXPECT_EQ(table.writeUuid, kWrite);
  EXPECT_EQ(table.writeIndex, 2);
  EXPECT_EQ(table.notifyUuid, kNotify);
  EXPECT_EQ(table.notifyIndex, 3);
  TRef<CBleService> s = table.FindSensorService();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->handle, 4);
}

TEST_F(BleServiceTableTest, AnyNodePartIsAccepted) {
  AddUart("000000000000A9E093F3A3B50100406E", 9);
  EXPECT_TRUE(table.SensorHasUartService());
  EXPECT_EQ(table.serviceHandle, 9);
}

TEST_F(BleServiceTableTest, NothingMatches) {
  EXPECT_FALSE(table.FindSensorService());  // empty map
  EXPECT_FALSE(table.SensorHasUartService());
  table.AddService("2902", 1);
  table.AddService("9ecadc240ee5a9e093f3a3b50100406e", 2);  // lower case
  table.AddService(kService + "0", 3);
  EXPECT_FALSE(table.FindSensorService());
  EXPECT_FALSE(table.FindWriteCharacteristic());
  EXPECT_FALSE(table.FindNotifyCharacteristic());
  EXPECT_TRUE(table.serviceUuid.empty());
  EXPECT_EQ(table.serviceHandle, 0);
}

TEST_F(BleServiceTableTest, FirstInByteOrderWins) {
  AddUart("FFFFFFFFFFFFA9E093F3A3B50100406E", 5);
  AddUart("111111111111A9E093F3A3B50100406E", 6);
  ASSERT_TRUE(table.FindSensorService());
  EXPECT_EQ(table.serviceUuid, "111111111111A9E093F3A3B50100406E");
  EXPECT_EQ(table.serviceHandle, 6);
}

TEST_F(BleServiceTableTest, ChoiceStaysUntilReset) {
  AddUart("555555555555A9E093F3A3B50100406E", 5);
  ASSERT_TRUE(table.FindSensorService());
  AddUart("000000000000A9E093F3A3B50100406E", 1);  // sorts first, arrives later
  ASSERT_TRUE(table.FindSensorService());
  EXPECT_EQ(table.serviceUuid, "555555555555A9E093F3A3B50100406E");
  EXPECT_EQ(table.serviceHandle, 5);

  table.Reset();
  EXPECT_TRUE(table.services.empty());
  EXPECT_TRUE(table.serviceUuid.empty());
  EXPECT_EQ(table.serviceHandle, 0);
  AddUart("000000000000A9E093F3A3B50100406E", 1);
  ASSERT_TRUE(table.FindSensorService());
  EXPECT_EQ(table.serviceHandle, 1);
}

TEST_F(BleServiceTableTest, WriteWithoutNotify) {
  AddUart(kService, 4, /*withNotify=*/false);
  EXPECT_FALSE(table.SensorHasUartService());
  EXPECT_EQ(table.writeUuid, kWrite);
  EXPECT_EQ(table.writeIndex, 2);
  EXPECT_TRUE(table.notifyUuid.empty());
  EXPECT_EQ(table.notifyIndex, 0);
}

TEST_F(BleServiceTableTest, ChosenServiceReplacedByLaterReport) {
  AddUart(kService, 4);
  ASSERT_TRUE(table.SensorHasUartService());
  // The service is reported again without its characteristics: the chosen UUIDs no longer
  // exist in it.
  table.AddService(kService, 4);
  EXPECT_TRUE(table.FindSensorService());
  EXPECT_FALSE(table.FindWriteCharacteristic());
  EXPECT_FALSE(table.SensorHasUartService());
  // Removed from the map altogether.
  table.services.erase(kService);
  EXPECT_FALSE(table.FindSensorService());
}

TEST(BleServiceTest, LaterCharacteristicReportReplaces) {
  CBleService s(3);
  s.AddCharacteristic(kWrite, 12, 2);
  s.AddCharacteristic(kNotify, 14, 3);
  EXPECT_EQ(s.lastCharacteristicUuid, kNotify);
  EXPECT_EQ(s.lastCharacteristicIndex, 3);
  s.AddCharacteristic(kWrite, 20, 5);
  ASSERT_EQ(s.characteristics.size(), 2u);
  EXPECT_EQ(s.characteristics[kWrite]->handle, 20u);
  EXPECT_EQ(s.characteristics[kWrite]->index, 5);
  EXPECT_EQ(s.lastCharacteristicUuid, kWrite);
}

}  // namespace
}  // namespace zentrel
