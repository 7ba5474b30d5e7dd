#include "sensor_control/brd_command_processor.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/hex_text.h"
#include "sensor_control/password_mask.h"
#include "sensor_control/settings.h"

namespace zentrel {
namespace {

constexpr AnswerPattern Pat(const char* prefix, const char* seps, uint32_t minFields, uint32_t maxFields) {
  return AnswerPattern{prefix, seps, minFields, maxFields, true};
}
// Rows that expect no data line: a pattern without prefix never matches.
constexpr AnswerPattern kNone = Pat(nullptr, ",", 0, 40);

const CBrdCommandProcessor::CommandRow kCommands[CBrdCommandProcessor::kCommandCount] = {
    {"$SW?\r", Pat("$SW:", ",", 1, 40)},
    {"$HW?\r", Pat("$HW:", ",", 1, 40)},
    {"AT+STID=?\r", kNone},
    {"AT+LSID=?\r", kNone},
    {"AT+BTCF=?\r", kNone},
    {"$BT?\r", Pat("$BT:", ",", 1, 40)},
    {"$BT=%u\r", kNone},
    {"$BT=%u,%s,1\r", kNone},
    {"$BLSCN=%u,,%s,1\r", kNone},
    {"$BLSCN?\r", Pat("$BLSCN:", ",:;", 1, 40)},
    {"$FRD\r", Pat("$FRD:", ",", 0, 40)},
    {"$FDL\r", kNone},
    {"$RTC?\r", Pat("$RTC:", "//,::,", 6, 40)},
    {"$BT>GATSREG?\r", Pat("$BT<GATSREG:", ",", 1, 2)},
    {"$BT>GATSREG=0,\"C1\"\r", Pat("$BT<GATSREG:", ",", 1, 2)},
    {"$BT>GATCCON?\r", Pat("$BT<GATCCON:", ",", 2, 2)},
    {"$BT>GATCCON=1,\"C1\",%s,1\r", kNone},
    {"$BT>GATCCON=0,\"C1\",%u\r", kNone},
    {"$BT>GATCSS=\"C1\",%u\r", kNone},
    {"$BT>GATCGC=\"C1\",%u,\"%s\",0,1\r", kNone},
    {"$BT>GATCGC=\"C1\",%u,\"%s\",0,1,\"%s\",0\r", kNone},
    {"$BT>GATCRN=%u,\"C1\",%s,\"%s\",0,1,\"%s\",0\r", Pat("$BT<GATCRN:", ",", 0, 40)},
    {"$BT>GATCWD=\"C1\",%u,1,\"%s\",0,1,\"%s\",0,\"0229\",0,\"0%u00\",0\r", kNone},
    {"$BT>GATCWC=\"C1\",%u,1,\"%s\",0,1,\"%s\",0,\"%s\",0\r", kNone},
    {"$BT>SREG?\r", Pat("$BT<SREG:", ",", 1, 2)},
    {"$BT>SDREG=%u\r", Pat("$BT<SDREG:", ",", 1, 2)},
    {"$BT>CCON?\r", Pat("$BT<CCON:", ",", 2, 2)},
    {"$BT>CCON=1,%u\r", kNone},
    {"$BT>CDISC=1,%u\r", kNone},
    {"$BT>CSS=1,%u\r", kNone},
    {"$BT>CGC=%u\r", kNone},
    {"$BT>CGC=%u,%u\r", kNone},
    {"$BT>CGD=%u,%u\r", kNone},
    {"$BT>CRN=1,%u,%u,%u,%u\r", Pat("$BT<CRN:", ",", 0, 40)},
    {"$BT>CWD=1,%u,1,\"%s\",0,1,\"%s\",0,\"0229\",0,\"0%u00\",0\r", kNone},
    {"$BT>CWC=\"C1\",%u,1,\"%s\",0,1,\"%s\",0,\"%s\",0\r", kNone},
};

const CBrdCommandProcessor::UrcRow kUrcs[CBrdCommandProcessor::kUrcCount] = {
    {kDialectGatc, Pat("$BT<GATCCON:", ",", 2, 40)},
    {kDialectGatc, Pat("$BT<GATCSS:", ",", 4, 40)},
    {kDialectGatc, Pat("$BT<GATCGC:", ",", 7, 40)},
    {kDialectGatc, Pat("$BT<GATCWD:", ",", 1, 40)},
    {kDialectGatc, Pat("$BT<GATCWC:", ",", 1, 40)},
    {kDialectGatc, Pat("$BT<GATCN:", ",", 1, 40)},
    {kDialectGatc, Pat("$BF<", "@", 0, 40)},
    {kDialectC, Pat("$BT<CCON:", ",", 2, 40)},
    {kDialectC, Pat("$BT<CSS:", ",", 4, 40)},
    {kDialectC, Pat("$BT<CGC:", ",", 7, 40)},
    {kDialectC, Pat("$BT<CWD:", ",", 1, 40)},
    {kDialectC, Pat("$BT<CGD:", ",", 1, 40)},
    {kDialectC, Pat("$BT<CWC:", ",", 1, 40)},
    {kDialectC, Pat("$BT<CN:", ",", 1, 40)},
    {kDialectC, Pat("$BF<", "@", 0, 40)},
};

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
  }
  va_end(args);
  return out;
}

unsigned U(uint32_t v) { return static_cast<unsigned>(v); }

// A UUID as the tracker quotes it: the first and last character go.
std::string Unquote(std::string_view text) {
  if (text.size() < 2) return {};
  return std::string(text.substr(1, text.size() - 2));
}

}  // namespace

const CBrdCommandProcessor::CommandRow& CBrdCommandProcessor::Command(int32_t id) { return kCommands[id]; }
const CBrdCommandProcessor::UrcRow& CBrdCommandProcessor::Urc(int32_t id) { return kUrcs[id]; }

// --- Sending ---

int CBrdCommandProcessor::SendCommand(int32_t id, int64_t timeoutMs) {
  if (id < 0 || id >= kCommandCount || !kCommands[id].templateText) return -1;
  return SendCommandText(id, kCommands[id].templateText, timeoutMs);
}

int CBrdCommandProcessor::SendCommandText(int32_t id, std::string_view text, int64_t timeoutMs) {
  if (id < 0 || id >= kCommandCount) return -1;
  CommandRequest request{id, &kCommands[id].pattern, 0, NowMs() + timeoutMs, timeoutMs};
  return SendRequest(text, request);
}

void CBrdCommandProcessor::RebuildUrcHandlers() {
  if (data_.dialect == urcDialect_) return;
  urcHandlers_.clear();
  urcDialect_ = data_.dialect;
  for (int32_t id = 0; id < kUrcCount; ++id) {
    if (kUrcs[id].dialect == urcDialect_) {
      urcHandlers_[static_cast<uint32_t>(id)] = {id, &kUrcs[id].pattern};
    }
  }
}

int CBrdCommandProcessor::SetNotifyRouting(bool toMemory) {
  unsigned target = toMemory ? 3 : 2;
  return SendCommandText(CmdBtRouting, Format(Gatc() ? "$BT=%u,GATCN,10,1\r" : "$BT=%u,CN,6,1\r", target),
                         kShortTimeoutMs);
}

int CBrdCommandProcessor::ConnectSensor() {
  if (Gatc()) {
    return SendCommandText(CmdGatcConnect, Format("$BT>GATCCON=1,\"C1\",%s,1\r", data_.targetAddress.c_str()),
                           kBleTimeoutMs);
  }
  return SendCommandText(CmdCConnect, Format("$BT>CCON=1,%u,1\r", U(data_.deviceNumber)), kBleTimeoutMs);
}

int CBrdCommandProcessor::QueryConnection() {
  return SendCommand(Gatc() ? CmdGatcConQuery : CmdCConQuery, kBleTimeoutMs);
}

int CBrdCommandProcessor::DisconnectSensor() {
  if (Gatc()) {
    return SendCommandText(CmdGatcDisconnect, Format("$BT>GATCCON=0,\"C1\",%u\r", U(data_.connectionHandle)),
                           kBleTimeoutMs);
  }
  return SendCommandText(CmdCDisconnect, Format("$BT>CDISC=1,%u\r", U(data_.connectionHandle)), kBleTimeoutMs);
}

int CBrdCommandProcessor::QueryRegistration() {
  return SendCommand(Gatc() ? CmdGatsRegQuery : CmdSRegQuery, kBleTimeoutMs);
}

int CBrdCommandProcessor::Unregister() {
  if (Gatc()) return SendCommand(CmdGatsRegClear, kBleTimeoutMs);
  return SendCommandText(CmdSDReg, Format("$BT>SDREG=%u\r", U(data_.registration)), kBleTimeoutMs);
}

int CBrdCommandProcessor::SearchServices() {
  if (Gatc()) {
    return SendCommandText(CmdGatcServices, Format("$BT>GATCSS=\"C1\",%u\r", U(data_.connectionHandle)),
                           kBleTimeoutMs);
  }
  return SendCommandText(CmdCServices, Format("$BT>CSS=1,%u\r", U(data_.connectionHandle)), kBleTimeoutMs);
}

int CBrdCommandProcessor::GetCharacteristics() {
  if (Gatc()) {
    return SendCommandText(CmdGatcChars,
                           Format("$BT>GATCGC=\"C1\",%u,\"%s\",0,1\r", U(data_.connectionHandle),
                                  data_.serviceUuid.c_str()),
                           kBleTimeoutMs);
  }
  return SendCommandText(CmdCChars, Format("$BT>CGC=%u\r", U(data_.serviceHandle)), kBleTimeoutMs);
}

int CBrdCommandProcessor::GetCharacteristicDetails() {
  const CBleService* service = data_.FindService(data_.serviceUuid);
  if (!service) return -1;
  if (Gatc()) {
    return SendCommandText(CmdGatcCharDetails,
                           Format("$BT>GATCGC=\"C1\",%u,\"%s\",0,1,\"%s\",0\r", U(data_.connectionHandle),
                                  data_.serviceUuid.c_str(), service->lastCharacteristicUuid.c_str()),
                           kBleTimeoutMs);
  }
  // The C form goes out under row 20 as well; neither row expects a data line.
  return SendCommandText(CmdGatcCharDetails,
                         Format("$BT>CGC=%u,%u\r", U(data_.serviceHandle), U(service->lastCharacteristicIndex)),
                         kBleTimeoutMs);
}

int CBrdCommandProcessor::GetDescriptors() {
  if (Gatc()) return 0;  // the GATC dialect writes the descriptor without asking for it
  return SendCommandText(CmdCDescriptors,
                         Format("$BT>CGD=%u,%u\r", U(data_.serviceHandle), U(data_.notifyIndex)), kBleTimeoutMs);
}

int CBrdCommandProcessor::EnableNotify(uint32_t n) {
  if (Gatc()) {
    return SendCommandText(CmdGatcNotify,
                           Format("$BT>GATCRN=%u,\"C1\",%s,\"%s\",0,1,\"%s\",0\r", U(n), data_.targetAddress.c_str(),
                                  data_.serviceUuid.c_str(), data_.notifyUuid.c_str()),
                           kBleTimeoutMs);
  }
  return SendCommandText(CmdCNotify,
                         Format("$BT>CRN=%u,1,%u,%u,%u\r", U(n), U(data_.connectionHandle), U(data_.serviceHandle),
                                U(data_.notifyIndex)),
                         kBleTimeoutMs);
}

int CBrdCommandProcessor::WriteDescriptor(uint32_t value) {
  if (Gatc()) {
    return SendCommandText(
        CmdGatcWriteDesc,
        Format("$BT>GATCWD=\"C1\",%u,1,\"%s\",0,1,\"%s\",0,\"0229\",0,\"0%u00\",0\r", U(data_.connectionHandle),
               data_.serviceUuid.c_str(), data_.notifyUuid.c_str(), U(value)),
        kBleTimeoutMs);
  }
  return SendCommandText(CmdCWriteDesc,
                         Format("$BT>CWD=1,%u,%u,%u,%u,0,0%u00,1\r", U(data_.connectionHandle),
                                U(data_.serviceHandle), U(data_.notifyIndex), U(data_.descriptorIndex), U(value)),
                         kBleTimeoutMs);
}

int CBrdCommandProcessor::WriteCharacteristic(std::string_view command) {
  const std::string hex = HexEncode(command);
  if (Gatc()) {
    return SendCommandText(CmdGatcWriteChar,
                           Format("$BT>GATCWC=\"C1\",%u,1,\"%s\",0,1,\"%s\",0,\"%s\",0\r", U(data_.connectionHandle),
                                  data_.serviceUuid.c_str(), data_.writeUuid.c_str(), hex.c_str()),
                           kBleTimeoutMs);
  }
  return SendCommandText(CmdCWriteChar,
                         Format("$BT>CWC=%u,%u,0,%s,1\r", U(data_.serviceHandle), U(data_.writeIndex), hex.c_str()),
                         kBleTimeoutMs);
}

std::string CBrdCommandProcessor::TrafficText(std::string_view text) const { return MaskTrackerLines(text); }

// --- Helpers ---

void CBrdCommandProcessor::IdentifyTracker(uint32_t boardCode, int32_t& kind, int32_t& dialect) {
  const uint32_t model = (boardCode >> 16) & 0xFF;
  const uint32_t revision = boardCode & 0xFFFF;
  kind = kTrackerUnknown;
  dialect = kDialectNone;
  if (model == 3) {
    bool gatc = revision < 300;
    kind = gatc ? kTrackerK3Gatc : kTrackerK3C;
    dialect = gatc ? kDialectGatc : kDialectC;
  } else if (model == 4) {
    bool gatc = revision < 300 || (revision >= 2200 && revision <= 2399);
    kind = gatc ? kTrackerK4Gatc : kTrackerK4C;
    dialect = gatc ? kDialectGatc : kDialectC;
  }
}

std::string CBrdCommandProcessor::ConvertPeerAddress(std::string_view text) {
  if (text.size() <= 16) return {};
  for (size_t group = 0; group < 6; ++group) {
    size_t at = group * 3;
    if (HexDigitValue(text[at]) < 0 || HexDigitValue(text[at + 1]) < 0) return {};
    if (group < 5 && text[at + 2] != ':') return {};
  }
  std::string out;
  out.reserve(12);
  for (size_t group = 6; group-- > 0;) {
    for (size_t k = 0; k < 2; ++k) {
      char c = text[group * 3 + k];
      out += (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
    }
  }
  return out;
}

bool CBrdCommandProcessor::IsTarget(const std::string& address) const {
  return !address.empty() && address == data_.targetAddress;
}

void CBrdCommandProcessor::SetConnected(bool connected, uint8_t handle) {
  if (connected) {
    data_.connectionHandle = handle;
    data_.connectionState = IsTarget(data_.peerAddress) ? kBleConnectedTarget : kBleConnectedOther;
  } else {
    data_.connectionHandle = 0;
    data_.connectionState = kBleNotConnected;
  }
}

// --- Parsing ---

void CBrdCommandProcessor::OnAnswer(int32_t commandId) {
  const CRxBuffer& rx = Rx();
  switch (commandId) {
    case CmdSoftware:
      data_.softwareVersion = static_cast<uint32_t>(rx.GetInt(3));
      data_.boardCode = rx.GetHex(4);
      IdentifyTracker(data_.boardCode, data_.trackerKind, data_.dialect);
      break;
    case CmdStationId:
      data_.stationId = rx.GetInt(1);
      break;
    case CmdServerIds:
      data_.serverIds.clear();
      for (uint32_t i = 1; i <= 4; ++i) data_.serverIds.emplace_back(rx.GetText(i));
      break;
    case CmdBtConfig:
      data_.bluetoothConfigured = rx.GetInt(1) != 0;
      break;
    case CmdBtQuery:
      data_.bluetoothOn = rx.GetInt(0) > 0;
      data_.bluetoothState = static_cast<uint8_t>(rx.GetInt(1));
      data_.logRecordCount = rx.GetInt(2);
      break;
    case CmdScanQuery:
      data_.scanActive = rx.GetInt(0) != 0;
      if (AppSettings().sensorId == rx.GetText(1)) {
        data_.targetAddress = rx.GetText(3);
        data_.deviceNumber = static_cast<uint8_t>(rx.GetInt(4));
      }
      break;
    case CmdReadLog:
      SetRawMode(true);
      data_.trackerLog.clear();
      data_.trackerLogSize = static_cast<uint64_t>(std::max(0, rx.GetInt(1)));
      RenewOldestDeadline();
      break;
    case CmdGatsRegQuery:
      data_.registration = 1;
      break;
    case CmdGatsRegClear:
    case CmdSDReg:
      data_.registration = 0;
      break;
    case CmdGatcConQuery:
      data_.peerAddress = rx.GetText(1);
      data_.connectionHandle = static_cast<uint8_t>(rx.GetInt(0));
      data_.connectionState = IsTarget(data_.peerAddress) ? kBleConnectedTarget : kBleConnectedOther;
      break;
    case CmdGatcNotify:
    case CmdCNotify:
      data_.bleStatus = static_cast<uint8_t>(rx.GetInt(1));
      break;
    case CmdSRegQuery:
      data_.registration = static_cast<uint8_t>(rx.GetInt(0));
      break;
    case CmdCConQuery:
      data_.peerAddress = ConvertPeerAddress(rx.GetText(1));
      data_.connectionHandle = static_cast<uint8_t>(rx.GetInt(0));
      data_.connectionState = IsTarget(data_.peerAddress) ? kBleConnectedTarget : kBleConnectedOther;
      break;
    default:
      break;
  }
}

void CBrdCommandProcessor::OnUrc(int32_t urcId) {
  int32_t outcome = ParseUrc(urcId);
  if (outcome == UrcBad) WriteTraffic(true, "Bad URC");
  Notify(outcome, static_cast<uint32_t>(urcId));
}

// Each URC kind has its own step below; the ones that carry no data of ours are taken as read.
int32_t CBrdCommandProcessor::ParseUrc(int32_t urcId) {
  switch (urcId) {
    case UrcGatcConnection:
      return ParseGatcConnection();
    case UrcCConnection:
      return ParseCConnection();
    case UrcGatcServices:
    case UrcCServices:
      return ParseServices(urcId == UrcGatcServices);
    case UrcGatcChars:
      return ParseGatcCharacteristic();
    case UrcCChars:
      return ParseCCharacteristic();
    case UrcCDescriptors:
      return ParseCDescriptor();
    case UrcGatcWriteDesc:
    case UrcGatcWriteChar:
    case UrcCWriteDesc:
    case UrcCWriteChar:
      data_.bleStatus = static_cast<uint8_t>(Rx().GetInt(0));
      return UrcParsed;
    case UrcGatcNotification:
      return ParseGatcNotification();
    case UrcCNotification:
      return ParseCNotification();
    case UrcGatcText:
    case UrcCText:
      // The tracker stands in 0x7F for the sensor's carriage returns, which would end its line.
      for (char c : std::string_view(Rx().GetText(0))) data_.sensorReply += c == 0x7F ? '\r' : c;
      return UrcParsed;
    default:
      return UrcParsed;
  }
}

int32_t CBrdCommandProcessor::ParseGatcConnection() {
  const CRxBuffer& rx = Rx();
  const std::string_view quoted = rx.GetText(2);
  if (rx.FieldCount() < 5 || quoted.empty() || quoted.front() != '"') return UrcParsed;
  data_.peerAddress = rx.GetText(3);
  data_.bleStatus = static_cast<uint8_t>(rx.GetInt(1));
  SetConnected(rx.GetInt(0) != 0, static_cast<uint8_t>(rx.GetInt(4)));
  return UrcParsed;
}

int32_t CBrdCommandProcessor::ParseCConnection() {
  const CRxBuffer& rx = Rx();
  if (rx.FieldCount() < 4) return UrcParsed;
  data_.peerAddress = ConvertPeerAddress(rx.GetText(2));
  const int32_t handle = rx.GetInt(3);
  if (rx.GetInt(0) != 0) {
    data_.bleStatus = 0;
    SetConnected(true, static_cast<uint8_t>(handle));
  } else {
    SetConnected(false, 0);
    if (handle < 1) data_.bleStatus = 1;
  }
  return UrcParsed;
}

// GATC gives the status first and the UUID quoted; C gives no status and the service's index.
int32_t CBrdCommandProcessor::ParseServices(bool gatc) {
  const CRxBuffer& rx = Rx();
  if (gatc) {
    data_.bleStatus = static_cast<uint8_t>(rx.GetInt(0));
    if (rx.FieldCount() >= 6 && data_.bleStatus == 0) data_.AddService(Unquote(rx.GetText(3)), 0);
  } else if (rx.FieldCount() >= 6) {
    data_.bleStatus = 0;
    data_.AddService(std::string(rx.GetText(3)), static_cast<uint8_t>(rx.GetInt(1)));
  }
  return UrcParsed;
}

int32_t CBrdCommandProcessor::ParseGatcCharacteristic() {
  const CRxBuffer& rx = Rx();
  data_.bleStatus = static_cast<uint8_t>(rx.GetInt(0));
  if (rx.FieldCount() < 9 || data_.bleStatus != 0) return UrcParsed;
  if (CBleService* service = data_.FindService(Unquote(rx.GetText(3)))) {
    std::string uuid = Unquote(rx.GetText(6));
    service->AddCharacteristic(uuid, static_cast<uint32_t>(rx.GetInt(8)), 0);
    service->lastCharacteristicUuid = uuid;
  }
  return UrcParsed;
}

int32_t CBrdCommandProcessor::ParseCCharacteristic() {
  const CRxBuffer& rx = Rx();
  data_.bleStatus = static_cast<uint8_t>(rx.GetInt(0));
  if (rx.FieldCount() < 8 || data_.bleStatus != 0 || rx.GetInt(3) != data_.serviceHandle) return UrcParsed;
  if (CBleService* service = data_.FindService(data_.serviceUuid)) {
    std::string uuid(rx.GetText(5));
    const auto index = static_cast<uint8_t>(rx.GetInt(4));
    service->lastCharacteristicUuid = uuid;
    service->lastCharacteristicIndex = index;
    service->AddCharacteristic(uuid, static_cast<uint32_t>(rx.GetInt(7)), index);
  }
  return UrcParsed;
}

int32_t CBrdCommandProcessor::ParseCDescriptor() {
  const CRxBuffer& rx = Rx();
  data_.bleStatus = static_cast<uint8_t>(rx.GetInt(0));
  if (rx.FieldCount() < 8 || data_.bleStatus != 0 || rx.GetInt(3) != data_.serviceHandle ||
      rx.GetInt(4) != data_.notifyIndex) {
    return UrcParsed;
  }
  const CBleService* service = data_.FindService(data_.serviceUuid);
  if (service && service->characteristics.count(data_.notifyUuid)) {
    data_.descriptorIndex = static_cast<uint8_t>(rx.GetInt(5));
  }
  return UrcParsed;
}

// Only the target's notifications count; a payload cut short is kept as far as it goes and the
// URC reported as bad.
int32_t CBrdCommandProcessor::ParseGatcNotification() {
  const CRxBuffer& rx = Rx();
  if (!IsTarget(rx.GetText(2))) return UrcParsed;  // another device's notification
  std::string_view payload = rx.GetText(9);
  if (rx.FieldCount() < 10 || payload.size() <= 2 || payload.front() != '"') return UrcBad;
  int32_t outcome = UrcParsed;
  payload.remove_prefix(1);
  if (payload.back() == '"') {
    payload.remove_suffix(1);
  } else {
    outcome = UrcBad;
  }
  return AppendPayload(payload, outcome);
}

int32_t CBrdCommandProcessor::ParseCNotification() {
  const CRxBuffer& rx = Rx();
  if (rx.FieldCount() < 6 || rx.GetInt(1) != data_.connectionHandle || rx.GetInt(2) != data_.serviceHandle ||
      rx.GetInt(3) != data_.notifyIndex) {
    return UrcBad;
  }
  const std::string_view payload = rx.GetText(5);
  if (payload.size() <= 1) return UrcBad;
  return AppendPayload(payload, UrcParsed);
}

// The hex digits of a notification onto the sensor's reply; an odd last digit is dropped.
int32_t CBrdCommandProcessor::AppendPayload(std::string_view hex, int32_t outcome) {
  if (hex.size() % 2) {
    hex.remove_suffix(1);
    outcome = UrcBad;
  }
  AppendHexBytes(hex, data_.sensorReply);
  return outcome;
}

void CBrdCommandProcessor::OnRawData(int32_t commandId, const uint8_t* bytes, uint32_t count) {
  if (commandId != CmdReadLog) return;
  data_.trackerLog.append(reinterpret_cast<const char*>(bytes), count);
  RearmDeadline();
}

}  // namespace zentrel
