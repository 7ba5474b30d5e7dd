#pragma once
// CBrdCommandProcessor: the Kyrrel tracker's language on top of the line engine. It holds the
// table of the commands we send with the answer pattern of each, the table of the unsolicited
// result codes the tracker emits while it relays BLE traffic, the builders for both BLE dialects,
// and the parsers that turn answers and URCs into SensorData fields.
#include <cstdint>
#include <string>
#include <string_view>

#include "sensor_control/command_processor.h"
#include "sensor_control/sensor_data_record.h"

namespace zentrel {

class CBrdCommandProcessor : public CCommandProcessorBase {
public:
  // Command ids: rows of the command table.
  enum CommandId : int32_t {
    CmdSoftware = 0,           // "$SW?"
    CmdHardware = 1,           // "$HW?" (not sent)
    CmdStationId = 2,          // "AT+STID=?"
    CmdServerIds = 3,          // "AT+LSID=?"
    CmdBtConfig = 4,           // "AT+BTCF=?"
    CmdBtQuery = 5,            // "$BT?"
    CmdBtSwitch = 6,           // "$BT=%u"
    CmdBtRouting = 7,          // "$BT=%u,%s,1"
    CmdScan = 8,               // "$BLSCN=%u,,%s,1"
    CmdScanQuery = 9,          // "$BLSCN?"
    CmdReadLog = 10,           // "$FRD"
    CmdDeleteLog = 11,         // "$FDL"
    CmdClock = 12,             // "$RTC?" (not sent)
    CmdGatsRegQuery = 13,      // GATC dialect from here to 23
    CmdGatsRegClear = 14,
    CmdGatcConQuery = 15,
    CmdGatcConnect = 16,
    CmdGatcDisconnect = 17,
    CmdGatcServices = 18,
    CmdGatcChars = 19,
    CmdGatcCharDetails = 20,
    CmdGatcNotify = 21,
    CmdGatcWriteDesc = 22,
    CmdGatcWriteChar = 23,
    CmdSRegQuery = 24,         // C dialect from here to 35
    CmdSDReg = 25,
    CmdCConQuery = 26,
    CmdCConnect = 27,
    CmdCDisconnect = 28,
    CmdCServices = 29,
    CmdCChars = 30,
    CmdCCharDetails = 31,      // not sent: the details ask goes out under row 20
    CmdCDescriptors = 32,
    CmdCNotify = 33,
    CmdCWriteDesc = 34,
    CmdCWriteChar = 35,
    kCommandCount = 36,
  };

  // URC ids: rows of the URC table.
  enum UrcId : int32_t {
    UrcGatcConnection = 0,
    UrcGatcServices = 1,
    UrcGatcChars = 2,
    UrcGatcWriteDesc = 3,
    UrcGatcWriteChar = 4,
    UrcGatcNotification = 5,
    UrcGatcText = 6,
    UrcCConnection = 7,
    UrcCServices = 8,
    UrcCChars = 9,
    UrcCWriteDesc = 10,
    UrcCDescriptors = 11,
    UrcCWriteChar = 12,
    UrcCNotification = 13,
    UrcCText = 14,
    kUrcCount = 15,
  };

  static constexpr int64_t kShortTimeoutMs = 3000;
  static constexpr int64_t kBleTimeoutMs = 10000;

  struct CommandRow {
    const char* templateText;  // null: no template
    AnswerPattern pattern;     // prefix null: no data line expected
  };
  struct UrcRow {
    int32_t dialect;
    AnswerPattern pattern;
  };
  static const CommandRow& Command(int32_t id);  // id must be below kCommandCount
  static const UrcRow& Urc(int32_t id);          // id must be below kUrcCount

  CBrdCommandProcessor() = default;

  SensorData& Data() { return data_; }
  const SensorData& Data() const { return data_; }
  int32_t UrcDialect() const { return urcDialect_; }

  // Sends the row's template unchanged. -1 for an id outside the table or a row without template.
  int SendCommand(int32_t id, int64_t timeoutMs);
  // Sends a caller-made text under the row's id and answer pattern. -1 for an id outside the table.
  int SendCommandText(int32_t id, std::string_view text, int64_t timeoutMs);
  // Makes the URC map match the current dialect; nothing is recognised before identification.
  void RebuildUrcHandlers();

  // BLE builders: GATC form in dialect 1, C form otherwise.
  int SetNotifyRouting(bool toMemory);
  int ConnectSensor();
  int QueryConnection();
  int DisconnectSensor();
  int QueryRegistration();
  int Unregister();
  int SearchServices();
  int GetCharacteristics();
  int GetCharacteristicDetails();
  int GetDescriptors();
  int EnableNotify(uint32_t n);
  int WriteDescriptor(uint32_t value);
  // command: the sensor command's bytes; they travel as upper-case hexadecimal text.
  int WriteCharacteristic(std::string_view command);

  // Tracker kind and dialect from the board code of "$SW:".
  static void IdentifyTracker(uint32_t boardCode, int32_t& kind, int32_t& dialect);
  // "01:02:03:04:05:06" (C dialect) -> "060504030201"; "" for any other form.
  static std::string ConvertPeerAddress(std::string_view text);

protected:
  void OnAnswer(int32_t commandId) override;
  void OnUrc(int32_t urcId) override;
  void OnRawData(int32_t commandId, const uint8_t* bytes, uint32_t count) override;
  // Sensor passwords inside characteristic writes never reach the log in any encoding.
  std::string TrafficText(std::string_view text) const override;

  SensorData data_;

private:
  bool Gatc() const { return data_.dialect == kDialectGatc; }
  // Peer equals the target sensor: an empty address is never the target.
  bool IsTarget(const std::string& address) const;
  void SetConnected(bool connected, uint8_t handle);
  int32_t ParseUrc(int32_t urcId);
  int32_t ParseGatcConnection();
  int32_t ParseCConnection();
  int32_t ParseServices(bool gatc);
  int32_t ParseGatcCharacteristic();
  int32_t ParseCCharacteristic();
  int32_t ParseCDescriptor();
  int32_t ParseGatcNotification();
  int32_t ParseCNotification();
  int32_t AppendPayload(std::string_view hex, int32_t outcome);

  int32_t urcDialect_ = kDialectNone;
};

}  // namespace zentrel
