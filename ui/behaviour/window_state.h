#pragma once
// What the windows know of the sensor state machine: its states and the bits of its "Updt
// notify" notices.
#include <cstdint>

namespace zentrel {

enum SensorState : int32_t {
  kStateIdle = 0,
  kStateWaitLink = 1,
  kStateIdentifyTracker = 2,
  kStateSetupTracker = 3,
  kStateScanSensor = 4,
  kStateSensorNotFound = 5,
  kStatePrepareBluetooth = 6,
  kStateConnectBle = 7,
  kStateDiscoverServices = 8,
  kStateEnableNotifications = 9,
  kStateReadSettings = 10,
  kStateReady = 11,
  kStateSendSensorCommand = 12,
  kStateReadSensorLog = 13,
  kStateFinished = 14,
};

enum UpdateBit : uint32_t {
  kNoticeStatus = 0x01,
  kNoticeCommand = 0x02,
  kNoticeAnswer = 0x04,
  kNoticeValues = 0x08,
  kNoticePassword = 0x10,
  kNoticeResult = 0x20,
  kNoticeLog = 0x40,
};

}  // namespace zentrel
