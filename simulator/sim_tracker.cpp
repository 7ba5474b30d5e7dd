#include "simulator/sim_tracker.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "foundation/utc_time.h"
#include "simulator/sim_text.h"

namespace zentrel {
namespace {

constexpr size_t kMaxLine = 4096;
constexpr size_t kNotifyBytes = 20;  // ATT payload of a default-MTU notification
// Error numbers of "$ERR:": unknown command, bad argument, no such link, busy, Bluetooth off.
constexpr int kErrUnknown = 1, kErrArgument = 2, kErrNoLink = 3, kErrBusy = 4, kErrBtOff = 5;
// Disconnect reasons in the reports: link supervision timeout, ended by us.
constexpr int kReasonTimeout = 8, kReasonLocal = 22;
constexpr int kStatusFailed = 10;

std::string Err(int code) { return "$ERR:" + std::to_string(code); }

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

std::string Num(uint64_t v) { return std::to_string(v); }

// "AA:BB:CC:DD:EE:FF" → "FFEEDDCCBBAA".
std::string Compact(const std::string& colon) {
  std::string out;
  for (int g = 5; g >= 0; --g) out += colon.substr(static_cast<size_t>(g) * 3, 2);
  return out;
}

}  // namespace

CSimTracker::CSimTracker(const SimOptions& options, TMessageLoop& loop)
    : options_(options),
      scheduler_(loop),
      sensor_(options.sensor, loop),
      dialect_(SimDialectOf(options.tracker.model, options.tracker.boardRevision)),
      compactAddress_(Compact(sensor_.Address())),
      sensorPresent_(!options.faults.sensorAbsent) {
  sensor_.SetSilent(options.faults.sensorSilent);
  sensor_.SetRefuseWrites(options.faults.sensorRefusesWrites);
  btOn_ = options.tracker.btConfigured;
  // The sensor's GATT table: GAP, GATT, device information, and the UART service. UUID texts are
  // reported least significant byte first, as the tracker firmware prints them.
  const std::string nus = "9ECADC240EE5A9E093F3A3B5";
  services_ = {
      {"0018", 1, 1, 7, {{"002A", 0x02, 3, 1, 0}, {"012A", 0x02, 5, 2, 0}, {"042A", 0x02, 7, 3, 0}}},
      {"0118", 2, 8, 11, {{"052A", 0x20, 10, 1, 1}}},
      {"0A18", 3, 12, 18, {{"292A", 0x02, 14, 1, 0}, {"242A", 0x02, 16, 2, 0}, {"262A", 0x02, 18, 3, 0}}},
      {nus + "0100406E", 4, 19, 24, {{nus + "0200406E", 0x0C, 21, 1, 0}, {nus + "0300406E", 0x10, 23, 2, 1}}},
  };
  if (options.faults.foreignDevice) {
    // Another maker's device under the same name: a vendor service that is not the sensor's.
    Service& vendor = services_.back();
    vendor.uuid.back() = 'F';
    for (auto& c : vendor.characteristics) c.uuid.back() = 'F';
  }
}

CSimTracker::~CSimTracker() = default;

uint32_t CSimTracker::BoardCode() const {
  return ((options_.tracker.model & 0xFF) << 16) | (options_.tracker.boardRevision & 0xFFFF);
}

int CSimTracker::BluetoothState() const {
  if (!options_.tracker.btConfigured) return 0;
  if (btSwitching_) return 1;
  if (!btOn_) return 2;
  return ble_ == Ble::Connected ? 4 : 3;
}

size_t CSimTracker::StoredBytes() const {
  size_t n = 0;
  for (const auto& r : records_) n += r.size();
  return n;
}

uint64_t CSimTracker::Attach(Output out, std::function<void()> onDrop) {
  out_ = std::move(out);
  onDrop_ = std::move(onDrop);
  input_.clear();
  return ++attachToken_;
}

void CSimTracker::Detach(uint64_t token) {
  if (token != 0 && token != attachToken_) return;
  out_ = nullptr;
  onDrop_ = nullptr;
  input_.clear();
}

void CSimTracker::DropLink() {
  auto drop = std::move(onDrop_);
  Detach();
  if (drop) drop();
}

void CSimTracker::Input(std::string_view bytes) {
  for (char c : bytes) {
    if (c != '\r' && c != '\n') {
      if (input_.size() < kMaxLine) input_ += c;
      continue;
    }
    if (input_.empty()) continue;
    ++linesIn_;
    if (tap_) tap_(true, input_);
    // Lines are handled in arrival order, each after the tracker's reaction time.
    scheduler_.After(options_.timing.answerLatencyMs, [this, line = std::move(input_)] { HandleLine(line); });
    input_.clear();
  }
}

// ---- output ------------------------------------------------------------------------------

void CSimTracker::Send(std::string_view bytes) {
  if (!out_ || options_.faults.trackerSilent) return;
  if (tap_) tap_(false, bytes);
  out_(bytes);
}

void CSimTracker::EmitPlain(std::string_view line) {
  std::string bytes(line);
  bytes += "\r\n";
  Send(bytes);
}

std::string CSimTracker::JunkLine() {
  // What a tracker's port also carries now and then: its own chatter, an echo, a stray digit line,
  // a blank line.
  static const char* const kJunk[] = {"RDY", "$GPTXT,01,01,02,ANTSTATUS=OK", "0,0,1", "", "+CSQ: 17,99", "ATE0"};
  return kJunk[junkIndex_++ % (sizeof kJunk / sizeof *kJunk)];
}

void CSimTracker::Emit(std::string_view line) {
  ++linesOut_;
  const auto& f = options_.faults;
  std::string bytes;
  if (f.cutEvery > 0 && linesOut_ % static_cast<uint64_t>(f.cutEvery) == 0) cutNext_ = true;
  // Only a "$" line can be cut by its repeat; a short one passes the cut on to the next.
  if (cutNext_ && line.size() >= 4 && line[0] == '$') {
    cutNext_ = false;
    bytes.append(line.substr(0, line.size() / 2));  // the next "$" cuts it
  }
  bytes.append(line);
  bytes += "\r\n";
  if (f.junkEvery > 0 && linesOut_ % static_cast<uint64_t>(f.junkEvery) == 0) bytes += JunkLine() + "\r\n";
  Send(bytes);
}

// ---- commands ----------------------------------------------------------------------------

void CSimTracker::HandleLine(const std::string& line) {
  if (options_.faults.trackerSilent) return;
  for (const auto& [prefix, code] : options_.faults.refuse) {
    if (StartsWith(line, prefix)) {
      if (!StartsWith(line, "AT+")) return Emit(Err(code));
      // The AT side refuses with a status word.
      const char* word = code == 1 ? "UNKNOWN COMMAND" : code == 2 ? "INVALID REQUEST" : "ERROR PERMISION";
      return Emit("+RESP:" + line.substr(3, line.find_first_of("=?") - 3) + "," + word);
    }
  }
  const auto& t = options_.tracker;
  if (line == "$SW?") {
    char buf[128];
    std::snprintf(buf, sizeof buf, "$SW:Kyrrel-%u,HW%u,2026.01.15,%u,%X", t.model, t.boardRevision, t.software,
                  BoardCode());
    Emit(buf);
    Emit("$OK");
  } else if (line == "$HW?") {
    Emit("$HW:" + Num(t.model) + "," + Num(t.boardRevision) + ",BLE5,GSM");
    Emit("$OK");
  } else if (line == "$RTC?") {
    Emit(UtcTimeText(static_cast<int64_t>(std::time(nullptr)), "$RTC:%y/%m/%d,%H:%M:%S"));
    Emit("$OK");
  } else if (line == "AT+STID=?") {
    Emit("+RESP:STID," + Num(t.trackerId));
  } else if (line == "AT+LSID=?") {
    Emit("+RESP:LSID,1,7,0,0");
  } else if (line == "AT+BTCF=?") {
    Emit(std::string("+RESP:BTCF,") + (t.btConfigured ? "1" : "0"));
  } else if (StartsWith(line, "AT+")) {
    Emit("+RESP:" + line.substr(3, line.find_first_of("=?") - 3) + ",UNKNOWN COMMAND");
  } else if (line == "$BT?") {
    Emit("$BT:" + Num(btOn_ ? 1 : 0) + "," + Num(BluetoothState()) + "," + Num(records_.size()));
    Emit("$OK");
  } else if (StartsWith(line, "$BT=")) {
    HandleBt(std::string_view(line).substr(4));
  } else if (StartsWith(line, "$BLSCN")) {
    HandleScan(std::string_view(line).substr(6));
  } else if (line == "$FDL") {
    records_.clear();
    Emit("$OK");
  } else if (line == "$FRD") {
    ReadMemory();
  } else if (StartsWith(line, "$BT>")) {
    if (dialect_ == SimDialect::Gatc) {
      HandleGatc(std::string_view(line).substr(4));
    } else {
      HandleC(std::string_view(line).substr(4));
    }
  } else {
    Emit(Err(kErrUnknown));
  }
}

void CSimTracker::HandleBt(std::string_view args) {
  auto a = SimSplitArgs(args);
  auto mode = SimParseUint(a[0]);
  if (!mode) return Emit(Err(kErrArgument));
  if (a.size() == 1) {
    if (*mode > 1) return Emit(Err(kErrArgument));
    if (!options_.tracker.btConfigured) return Emit(Err(kErrBtOff));
    Emit("$OK");
    SetBluetooth(*mode == 1);
    return;
  }
  // Routing of the sensor's notifications: "$BT=<mode>,<report name>,<id>,1". The report name is
  // the one of this tracker's dialect.
  const char* name = dialect_ == SimDialect::Gatc ? "GATCN" : "CN";
  if (a.size() != 4 || a[1] != name || *mode > 3) return Emit(Err(kErrArgument));
  routing_ = static_cast<int>(*mode);
  Emit("$OK");
}

void CSimTracker::SetBluetooth(bool on) {
  if (on == btOn_ && !btSwitching_) return;
  if (!on) EndConnection(kReasonLocal, true);
  btOn_ = on;
  scheduler_.Cancel(btTimer_);
  btSwitching_ = options_.timing.btSwitchMs > 0;
  if (btSwitching_) btTimer_ = scheduler_.After(options_.timing.btSwitchMs, [this] { btSwitching_ = false; });
}

void CSimTracker::HandleScan(std::string_view rest) {
  if (rest == "?") {
    std::string s = "$BLSCN:" + Num(scanActive_ ? 1 : 0);
    if (found_) s += "," + sensor_.Id() + ":" + std::to_string(rssi_) + ";" + compactAddress_ + ";1";
    Emit(s);
    return Emit("$OK");
  }
  if (rest.empty() || rest[0] != '=') return Emit(Err(kErrUnknown));
  auto a = SimSplitArgs(rest.substr(1));
  auto start = SimParseUint(a[0]);
  if (!start || *start > 1 || a.size() < 3) return Emit(Err(kErrArgument));
  if (!options_.tracker.btConfigured) return Emit(Err(kErrBtOff));
  scheduler_.Cancel(scanFoundTimer_);
  scheduler_.Cancel(scanEndTimer_);
  if (*start == 0) {
    scanActive_ = false;
    return Emit("$OK");
  }
  scanActive_ = true;
  found_ = false;
  scanFilter_ = a[2];
  Emit("$OK");
  const bool match = scanFilter_.empty() || scanFilter_ == sensor_.Id();
  if (match) {
    scanFoundTimer_ = scheduler_.After(options_.timing.scanDelayMs, [this] {
      // A connected sensor does not advertise.
      if (sensorPresent_ && ble_ == Ble::Idle && scanActive_) {
        found_ = true;
        rssi_ = -60 - static_cast<int>(linesIn_ % 25);
      }
    });
  }
  scanEndTimer_ = scheduler_.After(options_.timing.scanDurationMs, [this] { scanActive_ = false; });
}

void CSimTracker::ReadMemory() {
  std::string data;
  for (const auto& r : records_) data += r;
  EmitPlain("$FRD:" + Num(records_.size()) + "," + Num(data.size()));
  const int64_t dropAt = options_.faults.dropLinkAfterRawBytes;
  if (dropAt >= 0 && static_cast<size_t>(dropAt) < data.size()) {
    Send(std::string_view(data).substr(0, static_cast<size_t>(dropAt)));
    DropLink();
    return;
  }
  data += "$EOF\r\n";
  Send(data);
}

// ---- BLE link ----------------------------------------------------------------------------

std::string CSimTracker::ConnectReport(bool up, int status) const {
  const uint32_t h = up || status == kReasonLocal || status == kReasonTimeout ? handle_ : 0;
  if (dialect_ == SimDialect::Gatc) {
    return "$BT<GATCCON:" + Num(up ? 1 : 0) + "," + Num(status) + ",\"C1\"," + compactAddress_ + "," + Num(h);
  }
  return "$BT<CCON:" + Num(up ? 1 : 0) + ",1," + sensor_.Address() + "," + Num(h);
}

void CSimTracker::StartConnect(bool reachable) {
  ble_ = Ble::Connecting;
  registered_ = true;  // connecting registers the client
  const uint32_t epoch = linkEpoch_;
  if (!reachable || !sensorPresent_) {
    connectTimer_ = scheduler_.After(options_.timing.connectFailMs, [this, epoch] {
      if (epoch != linkEpoch_) return;
      ble_ = Ble::Idle;
      ++linkEpoch_;
      Emit(ConnectReport(false, kStatusFailed));
    });
    return;
  }
  connectTimer_ = scheduler_.After(options_.timing.connectDelayMs, [this, epoch] {
    if (epoch != linkEpoch_) return;
    ble_ = Ble::Connected;
    bleBusyUntil_ = scheduler_.NowMs();
    Emit(ConnectReport(true, 0));
    if (options_.faults.bleDropAfterMs > 0 && !dropUsed_) {
      dropUsed_ = true;
      dropTimer_ = scheduler_.After(options_.faults.bleDropAfterMs, [this, epoch] {
        if (epoch == linkEpoch_) EndConnection(kReasonTimeout, true);
      });
    }
  });
}

void CSimTracker::EndConnection(int reason, bool report) {
  if (ble_ == Ble::Idle) return;
  const bool wasUp = ble_ == Ble::Connected;
  ble_ = Ble::Idle;
  ++linkEpoch_;
  scheduler_.Cancel(connectTimer_);
  scheduler_.Cancel(dropTimer_);
  scheduler_.Cancel(pumpTimer_);
  notifyQueue_.clear();
  notifyRegistered_ = false;
  cccd_ = false;
  sensor_.ResetInput();
  if (report) Emit(ConnectReport(false, wasUp ? reason : kStatusFailed));
}

void CSimTracker::DropBleLink() { EndConnection(kReasonTimeout, true); }

void CSimTracker::SetSensorPresent(bool present) {
  sensorPresent_ = present;
  if (!present) EndConnection(kReasonTimeout, true);
}

bool CSimTracker::HandleOk(std::string_view h) const {
  auto v = SimParseUint(h);
  return ble_ == Ble::Connected && v && *v == handle_;
}

const CSimTracker::Service* CSimTracker::FindService(std::string_view uuid) const {
  for (const auto& s : services_) if (s.uuid == uuid) return &s;
  return nullptr;
}

const CSimTracker::Service* CSimTracker::FindServiceByHandle(uint32_t handle) const {
  for (const auto& s : services_) if (s.handle == handle) return &s;
  return nullptr;
}

const CSimTracker::Characteristic* CSimTracker::NextCharacteristic(const Service& s, std::string_view afterUuid,
                                                                   int afterIndex) const {
  bool take = afterUuid.empty() && afterIndex <= 0;
  for (const auto& c : s.characteristics) {
    if (take) return &c;
    if ((!afterUuid.empty() && c.uuid == afterUuid) || (afterIndex > 0 && c.index == afterIndex)) take = true;
  }
  return nullptr;
}

void CSimTracker::WriteToSensor(std::string bytes, std::string report) {
  // A write takes a connection interval per 20 bytes; writes queue behind each other.
  const auto& tm = options_.timing;
  const int64_t now = scheduler_.NowMs();
  const int64_t packets = static_cast<int64_t>((bytes.size() + kNotifyBytes - 1) / kNotifyBytes);
  bleBusyUntil_ = std::max(bleBusyUntil_, now) + packets * tm.bleIntervalMs;
  const uint32_t epoch = linkEpoch_;
  scheduler_.After(bleBusyUntil_ - now, [this, epoch, bytes = std::move(bytes), report = std::move(report)] {
    if (epoch != linkEpoch_) return;
    Emit(report);
    std::string reply = sensor_.Receive(bytes);
    if (options_.faults.repliesLoseTheirEnd && reply.size() > kNotifyBytes) {
      reply.resize((reply.size() - 1) / kNotifyBytes * kNotifyBytes);  // the packet with the CR is gone
    }
    if (reply.empty()) return;
    scheduler_.After(options_.timing.sensorProcessMs, [this, epoch, reply = std::move(reply)] {
      if (epoch == linkEpoch_) QueueNotifications(reply);
    });
  });
}

void CSimTracker::QueueNotifications(const std::string& bytes) {
  if (!cccd_) return;  // the sensor notifies only a subscribed client
  notifyQueue_ += bytes;
  if (!scheduler_.Pending(pumpTimer_)) pumpTimer_ = scheduler_.After(options_.timing.bleIntervalMs, [this] { PumpNotifications(); });
}

void CSimTracker::PumpNotifications() {
  const auto& tm = options_.timing;
  size_t budget = tm.bleIntervalMs > 0 ? kNotifyBytes * static_cast<size_t>(std::max(1, tm.packetsPerInterval))
                                       : notifyQueue_.size();
  while (budget > 0 && !notifyQueue_.empty()) {
    size_t n = std::min({kNotifyBytes, budget, notifyQueue_.size()});
    std::string chunk = notifyQueue_.substr(0, n);
    notifyQueue_.erase(0, n);
    budget -= n;
    if (routing_ == 3) {
      records_.push_back(std::move(chunk));
    } else if (notifyRegistered_) {
      // A damaged last packet: its final hex digit and, in the GATC form, its closing quote are lost.
      const bool damaged = options_.faults.lastNotifyMalformed && !chunk.empty() && chunk.back() == '\r';
      Emit(NotificationLine(chunk, damaged));
    }
  }
  if (!notifyQueue_.empty()) pumpTimer_ = scheduler_.After(tm.bleIntervalMs, [this] { PumpNotifications(); });
}

void CSimTracker::SensorNotifies(std::string_view bytes, bool damaged) {
  if (!cccd_ || !notifyRegistered_ || bytes.empty()) return;
  Emit(NotificationLine(bytes, damaged));
}

std::string CSimTracker::NotificationLine(std::string_view chunk, bool damaged) const {
  if (options_.tracker.textNotifications) {
    std::string text(chunk);
    std::replace(text.begin(), text.end(), '\r', '\x7F');
    return "$BF<" + text + "@" + compactAddress_;
  }
  const Service& nus = services_.back();
  const Characteristic& tx = nus.characteristics.back();
  std::string hex = HexEncode(chunk);
  if (damaged) hex.pop_back();
  if (dialect_ == SimDialect::Gatc) {
    return "$BT<GATCN:0,\"C1\"," + compactAddress_ + "," + Num(handle_) + ",\"" + nus.uuid + "\",0,1,\"" + tx.uuid +
           "\",0,\"" + hex + (damaged ? "" : "\"");
  }
  return "$BT<CN:0," + Num(handle_) + "," + Num(nus.handle) + "," + Num(tx.index) + "," + Num(chunk.size()) + "," + hex;
}

// ---- BLE commands of both dialects ---------------------------------------------------------

CSimTracker::BleCommand::BleCommand(std::string_view line) {
  const size_t eq = line.find_first_of("=?");
  name = line.substr(0, eq);
  rest = eq == std::string_view::npos ? std::string_view() : line.substr(eq);
  if (rest.size() > 1) args = SimSplitArgs(rest.substr(1));
}

std::string CSimTracker::BleCommand::Quoted(size_t i) const {
  return i < args.size() ? SimUnquote(args[i]).value_or("") : std::string();
}

uint32_t CSimTracker::BleCommand::Number(size_t i) const {
  return i < args.size() ? SimParseUint(args[i]).value_or(UINT32_MAX) : UINT32_MAX;
}

void CSimTracker::RunBleCommand(std::string_view line, std::span<const BleEntry> commands) {
  const BleCommand command(line);
  for (const BleEntry& entry : commands) {
    if (entry.name == command.name) return (this->*entry.handler)(command);
  }
  Emit(Err(kErrUnknown));
}

// ---- GATC dialect ------------------------------------------------------------------------

void CSimTracker::HandleGatc(std::string_view cmd) {
  static constexpr BleEntry kCommands[] = {
      {"GATSREG", &CSimTracker::GatcRegistration},     {"GATCCON", &CSimTracker::GatcConnection},
      {"GATCSS", &CSimTracker::GatcServices},          {"GATCGC", &CSimTracker::GatcCharacteristics},
      {"GATCRN", &CSimTracker::GatcNotifyRouting},     {"GATCWD", &CSimTracker::GatcWriteDescriptor},
      {"GATCWC", &CSimTracker::GatcWriteCharacteristic},
  };
  RunBleCommand(cmd, kCommands);
}

void CSimTracker::GatcRegistration(const BleCommand& c) {
  if (c.IsQuery()) {
    if (registered_) Emit("$BT<GATSREG:1,\"C1\"");
    return Emit("$OK");
  }
  if (c.args.size() != 2 || c.args[0] != "0" || c.Quoted(1) != "C1") return Emit(Err(kErrArgument));
  registered_ = false;
  Emit("$BT<GATSREG:0");
  Emit("$OK");
}

void CSimTracker::GatcConnection(const BleCommand& c) {
  const auto& a = c.args;
  if (c.IsQuery()) {
    if (ble_ == Ble::Connected) Emit("$BT<GATCCON:" + Num(handle_) + "," + compactAddress_);
    return Emit("$OK");
  }
  if (a.size() >= 3 && a[0] == "1" && c.Quoted(1) == "C1") {
    if (!btOn_ || btSwitching_) return Emit(Err(kErrBtOff));
    if (ble_ != Ble::Idle) return Emit(Err(kErrBusy));
    Emit("$OK");
    return StartConnect(a[2] == compactAddress_);
  }
  if (a.size() == 3 && a[0] == "0" && c.Quoted(1) == "C1") {
    if (!HandleOk(a[2])) return Emit(Err(kErrNoLink));
    Emit("$OK");
    return EndConnection(kReasonLocal, true);
  }
  Emit(Err(kErrArgument));
}

void CSimTracker::GatcServices(const BleCommand& c) {
  if (c.args.size() != 2 || c.Quoted(0) != "C1") return Emit(Err(kErrArgument));
  if (!HandleOk(c.args[1])) return Emit(Err(kErrNoLink));
  Emit("$OK");
  const uint32_t epoch = linkEpoch_;
  for (size_t i = 0; i < services_.size(); ++i) {
    scheduler_.After(options_.timing.discoveryStepMs * static_cast<int64_t>(i + 1), [this, epoch, i] {
      if (epoch != linkEpoch_) return;
      const Service& s = services_[i];
      Emit("$BT<GATCSS:0,\"C1\"," + Num(handle_) + ",\"" + s.uuid + "\"," + Num(s.start) + "," + Num(s.end));
    });
  }
}

void CSimTracker::GatcCharacteristics(const BleCommand& c) {
  const auto& a = c.args;
  if ((a.size() != 5 && a.size() != 7) || c.Quoted(0) != "C1") return Emit(Err(kErrArgument));
  if (!HandleOk(a[1])) return Emit(Err(kErrNoLink));
  const Service* s = FindService(c.Quoted(2));
  if (!s) return Emit(Err(kErrArgument));
  Emit("$OK");
  const Characteristic* ch = NextCharacteristic(*s, a.size() == 7 ? c.Quoted(5) : std::string(), 0);
  std::string head = "$BT<GATCGC:";
  std::string tail = ",\"C1\"," + Num(handle_) + ",\"" + s->uuid + "\",0,1,\"";
  std::string report = ch ? head + "0" + tail + ch->uuid + "\"," + Num(ch->properties) + "," + Num(ch->handle)
                          : head + Num(kStatusFailed) + tail + "\"";  // the end of the list
  const uint32_t epoch = linkEpoch_;
  scheduler_.After(options_.timing.discoveryStepMs, [this, epoch, report] {
    if (epoch == linkEpoch_) Emit(report);
  });
}

void CSimTracker::GatcNotifyRouting(const BleCommand& c) {
  const auto& a = c.args;
  if (a.size() != 8 || c.Quoted(1) != "C1") return Emit(Err(kErrArgument));
  if (ble_ != Ble::Connected) return Emit(Err(kErrNoLink));
  const Service* s = FindService(c.Quoted(3));
  bool ok = a[2] == compactAddress_ && s && s == &services_.back() && c.Quoted(6) == s->characteristics.back().uuid &&
            !options_.faults.notifyFails;
  if (ok) notifyRegistered_ = a[0] != "0";
  Emit("$BT<GATCRN:" + a[0] + "," + Num(ok ? 0 : kStatusFailed));
  Emit("$OK");
}

void CSimTracker::GatcWriteDescriptor(const BleCommand& c) {
  if (c.args.size() != 12 || c.Quoted(0) != "C1") return Emit(Err(kErrArgument));
  if (!HandleOk(c.args[1])) return Emit(Err(kErrNoLink));
  const Service* s = FindService(c.Quoted(3));
  bool ok = s && s == &services_.back() && c.Quoted(6) == s->characteristics.back().uuid && c.Quoted(8) == "0229" &&
            (c.Quoted(10) == "0100" || c.Quoted(10) == "0000");
  Emit("$OK");
  WriteDescriptor(ok, c.Quoted(10) == "0100", "$BT<GATCWD:", ",\"C1\",");
}

void CSimTracker::GatcWriteCharacteristic(const BleCommand& c) {
  if (c.args.size() != 10 || c.Quoted(0) != "C1") return Emit(Err(kErrArgument));
  if (!HandleOk(c.args[1])) return Emit(Err(kErrNoLink));
  const Service* s = FindService(c.Quoted(3));
  auto bytes = SimHexDecode(c.Quoted(8));
  if (!s || s != &services_.back() || c.Quoted(6) != s->characteristics.front().uuid || !bytes || bytes->empty()) {
    return Emit(Err(kErrArgument));
  }
  Emit("$OK");
  WriteToSensor(std::move(*bytes), "$BT<GATCWC:0,\"C1\"," + Num(handle_));
}

// ---- C dialect ---------------------------------------------------------------------------

void CSimTracker::HandleC(std::string_view cmd) {
  static constexpr BleEntry kCommands[] = {
      {"SREG", &CSimTracker::CRegistrationQuery}, {"SDREG", &CSimTracker::CDeleteRegistration},
      {"CCON", &CSimTracker::CConnection},        {"CDISC", &CSimTracker::CDisconnect},
      {"CSS", &CSimTracker::CServices},           {"CGC", &CSimTracker::CCharacteristics},
      {"CGD", &CSimTracker::CDescriptor},         {"CRN", &CSimTracker::CNotifyRouting},
      {"CWD", &CSimTracker::CWriteDescriptor},    {"CWC", &CSimTracker::CWriteCharacteristic},
  };
  RunBleCommand(cmd, kCommands);
}

void CSimTracker::CRegistrationQuery(const BleCommand& c) {
  if (!c.IsQuery()) return Emit(Err(kErrUnknown));  // this firmware line knows only the query
  Emit("$BT<SREG:" + Num(registered_ ? 1 : 0));
  Emit("$OK");
}

void CSimTracker::CDeleteRegistration(const BleCommand& c) {
  if (c.args.size() != 1 || c.Number(0) == UINT32_MAX) return Emit(Err(kErrArgument));
  registered_ = false;
  Emit("$BT<SDREG:" + c.args[0]);
  Emit("$OK");
}

void CSimTracker::CConnection(const BleCommand& c) {
  if (c.IsQuery()) {
    if (ble_ == Ble::Connected) Emit("$BT<CCON:" + Num(handle_) + "," + sensor_.Address());
    return Emit("$OK");
  }
  if (c.args.size() != 3 || c.Number(0) != 1) return Emit(Err(kErrArgument));
  if (!btOn_ || btSwitching_) return Emit(Err(kErrBtOff));
  if (ble_ != Ble::Idle) return Emit(Err(kErrBusy));
  if (c.Number(1) != 1 || !found_) return Emit(Err(kErrArgument));  // device 1 of the last scan
  Emit("$OK");
  StartConnect(true);
}

void CSimTracker::CDisconnect(const BleCommand& c) {
  if (c.args.size() != 2 || c.Number(0) != 1) return Emit(Err(kErrArgument));
  if (!HandleOk(c.args[1])) return Emit(Err(kErrNoLink));
  Emit("$OK");
  EndConnection(kReasonLocal, true);
}

void CSimTracker::CServices(const BleCommand& c) {
  if (c.args.size() != 2 || c.Number(0) != 1) return Emit(Err(kErrArgument));
  if (!HandleOk(c.args[1])) return Emit(Err(kErrNoLink));
  // This firmware line reports everything it found before it completes the command.
  const uint32_t epoch = linkEpoch_;
  scheduler_.After(options_.timing.discoveryStepMs * static_cast<int64_t>(services_.size()), [this, epoch] {
    if (epoch != linkEpoch_) return Emit(Err(kErrNoLink));
    for (const auto& s : services_) {
      Emit("$BT<CSS:0," + Num(s.handle) + "," + Num(handle_) + "," + s.uuid + "," + Num(s.start) + "," + Num(s.end));
    }
    Emit("$OK");
  });
}

void CSimTracker::CCharacteristics(const BleCommand& c) {
  if (c.args.empty() || c.args.size() > 2) return Emit(Err(kErrArgument));
  if (ble_ != Ble::Connected) return Emit(Err(kErrNoLink));
  const Service* s = FindServiceByHandle(c.Number(0));
  if (!s) return Emit(Err(kErrArgument));
  const int after = c.args.size() == 2 ? static_cast<int>(c.Number(1)) : 0;
  const Characteristic* ch = NextCharacteristic(*s, "", after);
  std::string head = "$BT<CGC:";
  std::string mid = ",1," + Num(handle_) + "," + Num(s->handle) + ",";
  std::string report = ch ? head + "0" + mid + Num(ch->index) + "," + ch->uuid + "," + Num(ch->properties) + "," +
                                Num(ch->handle)
                          : head + Num(kStatusFailed) + mid + Num(after) + ",,0,0";
  ReportAfterDiscoveryStep(std::move(report));
}

void CSimTracker::CDescriptor(const BleCommand& c) {
  if (c.args.size() != 2) return Emit(Err(kErrArgument));
  if (ble_ != Ble::Connected) return Emit(Err(kErrNoLink));
  const Service* s = FindServiceByHandle(c.Number(0));
  const Characteristic* ch = nullptr;
  if (s) {
    for (const auto& each : s->characteristics) if (each.index == c.Number(1)) ch = &each;
  }
  std::string mid = ",1," + Num(handle_) + "," + c.args[0] + "," + c.args[1] + ",";
  std::string report = ch && ch->descriptorIndex
                           ? "$BT<CGD:0" + mid + Num(ch->descriptorIndex) + ",2902," + Num(ch->handle + 1)
                           : "$BT<CGD:" + Num(kStatusFailed) + mid + "0,,0";
  ReportAfterDiscoveryStep(std::move(report));
}

void CSimTracker::ReportAfterDiscoveryStep(std::string report) {
  const uint32_t epoch = linkEpoch_;
  scheduler_.After(options_.timing.discoveryStepMs, [this, epoch, report = std::move(report)] {
    if (epoch != linkEpoch_) return Emit(Err(kErrNoLink));
    Emit(report);
    Emit("$OK");
  });
}

void CSimTracker::CNotifyRouting(const BleCommand& c) {
  const Service& nus = services_.back();
  if (c.args.size() != 5 || c.Number(1) != 1) return Emit(Err(kErrArgument));
  if (!HandleOk(c.args[2])) return Emit(Err(kErrNoLink));
  bool ok = c.Number(3) == nus.handle && c.Number(4) == nus.characteristics.back().index &&
            !options_.faults.notifyFails;
  if (ok) notifyRegistered_ = c.Number(0) != 0;
  Emit("$BT<CRN:" + c.args[0] + "," + Num(ok ? 0 : kStatusFailed));
  Emit("$OK");
}

void CSimTracker::CWriteDescriptor(const BleCommand& c) {
  const Service& nus = services_.back();
  const Characteristic& tx = nus.characteristics.back();
  if (c.args.size() != 8 || c.Number(0) != 1) return Emit(Err(kErrArgument));
  if (!HandleOk(c.args[1])) return Emit(Err(kErrNoLink));
  bool ok = c.Number(2) == nus.handle && c.Number(3) == tx.index && c.Number(4) == tx.descriptorIndex &&
            (c.args[6] == "0100" || c.args[6] == "0000");
  Emit("$OK");
  WriteDescriptor(ok, c.args[6] == "0100", "$BT<CWD:", ",1,");
}

void CSimTracker::WriteDescriptor(bool ok, bool enable, const char* head, const char* middle) {
  // A descriptor write occupies the link for an interval like any other write.
  const int64_t now = scheduler_.NowMs();
  bleBusyUntil_ = std::max(bleBusyUntil_, now) + options_.timing.bleIntervalMs;
  const uint32_t epoch = linkEpoch_;
  scheduler_.After(bleBusyUntil_ - now, [this, epoch, ok, enable, head, middle] {
    if (epoch != linkEpoch_) return;
    if (ok) cccd_ = enable;
    Emit(head + Num(ok ? 0 : kStatusFailed) + middle + Num(handle_));
  });
}

void CSimTracker::CWriteCharacteristic(const BleCommand& c) {
  const Service& nus = services_.back();
  if (c.args.size() != 5) return Emit(Err(kErrArgument));
  if (ble_ != Ble::Connected) return Emit(Err(kErrNoLink));
  auto bytes = SimHexDecode(c.args[3]);
  if (c.Number(0) != nus.handle || c.Number(1) != nus.characteristics.front().index || !bytes || bytes->empty()) {
    return Emit(Err(kErrArgument));
  }
  Emit("$OK");
  WriteToSensor(std::move(*bytes), "$BT<CWC:0,1," + Num(handle_));
}

}  // namespace zentrel
