#include "simulator/sim_sensor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "foundation/number_text.h"
#include "simulator/sim_text.h"

namespace zentrel {
namespace {

// The fuel sensor's measuring interval, normally and in the calibration mode, and how long that
// mode lasts.
constexpr int64_t kMeasureMs = 10000;
constexpr int64_t kCalibrationMeasureMs = 1000;
constexpr int64_t kCalibrationModeMs = 30 * 60 * 1000;

// Seconds between 1970-01-01 and 2010-01-01, the sensor's time base.
constexpr int64_t kUnixTo2010 = 1262304000;

uint32_t Fnv(std::string_view s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

std::string Int(const char* name, int64_t v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, ",%s:1:%lld", name, static_cast<long long>(v));
  return buf;
}

std::string Real(const char* name, double v) { return std::string(",") + name + ":2:" + FixedText(v, 2); }

// Splits "XX,NAME:T:VALUE,..." into the command and its tokens by name.
std::string_view SplitCommand(std::string_view line, std::map<std::string, std::string, std::less<>>& tokens) {
  size_t comma = line.find(',');
  std::string_view cmd = line.substr(0, comma);
  while (comma != std::string_view::npos) {
    size_t next = line.find(',', comma + 1);
    std::string_view tok = line.substr(comma + 1, next == std::string_view::npos ? next : next - comma - 1);
    size_t c1 = tok.find(':');
    size_t c2 = c1 == std::string_view::npos ? c1 : tok.find(':', c1 + 1);
    if (c2 != std::string_view::npos) tokens[std::string(tok.substr(0, c1))] = std::string(tok.substr(c2 + 1));
    comma = next;
  }
  while (!cmd.empty() && static_cast<unsigned char>(cmd.front()) <= ' ') cmd.remove_prefix(1);
  return cmd;
}

std::optional<uint32_t> TokenUint(const std::map<std::string, std::string, std::less<>>& t, std::string_view name) {
  auto it = t.find(name);
  if (it == t.end()) return std::nullopt;
  return SimParseUint(it->second);
}

}  // namespace

CSimSensor::CSimSensor(const SimSensorOptions& options, TMessageLoop& loop)
    : options_(options), loop_(loop), startMs_(loop.NowMs()) {
  kind_ = options.kind != SimSensorKind::Auto ? options.kind
          : options.id.rfind("EU", 0) == 0    ? SimSensorKind::Tilt
                                              : SimSensorKind::Fuel;
  const uint32_t h = Fnv(options.id);
  char addr[32];
  std::snprintf(addr, sizeof addr, "D4:36:%02X:%02X:%02X:%02X", (h >> 24) & 0xFF, (h >> 16) & 0xFF,
                (h >> 8) & 0xFF, h & 0xFF);
  address_ = addr;
  char node[16];
  std::snprintf(node, sizeof node, "E50E%08X", h);
  uuidNode_ = node;
  rng_.seed(options.seed ? options.seed : h);
  // Powered for a bit over a year: enough clock behind it for the longest log it can hold.
  clockBase_ = 40'000'000u + (h % 1'000'000u);
  password_ = options.password;
  serial_ = options.serial;
  if (!serial_) {
    std::string digits;
    for (char c : options.id) if (c >= '0' && c <= '9') digits += c;
    serial_ = digits.empty() ? h % 1000000 : static_cast<uint32_t>(std::stoul(digits.substr(0, 9)));
  }
  if (kind_ == SimSensorKind::Fuel) {
    workMode_ = 0x8102;  // with calibration table, range 4096, smoothing 2, thermal compensation on
    raw_ = 1800 + static_cast<int>(h % 900);
    // An 800 mm tall tank of about 600 litres, a little narrower at the bottom.
    for (int k = 0; k < 50; ++k) {
      uint32_t fl = static_cast<uint32_t>(std::lround(k * 4095.0 / 49));
      double x = fl / 4095.0;
      uint32_t ft = static_cast<uint32_t>(std::lround(600.0 * (0.8 * x + 0.2 * x * x)));
      table_.emplace_back(ft, fl);
    }
    if (options.tank.enabled || options.story) tank_ = std::make_unique<CSimTank>(options.tank, h ^ 0x7A4Bu, startMs_);
    if (options.story) TellStory();
  } else {
    workMode_ = 1;  // bucket mode
    raw_ = 14.0 + (h % 7);
  }
}

uint32_t CSimSensor::SensorClock() const {
  return clockBase_ + static_cast<uint32_t>((loop_.NowMs() - startMs_) / 1000);
}

std::string CSimSensor::Receive(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    if (c == '\r' || c == '\n') {
      std::string line = std::move(input_);
      input_.clear();
      if (!line.empty() && !silent_) out += Execute(line);
    } else if (input_.size() < 1024) {
      input_ += c;
    }
  }
  return out;
}

std::string CSimSensor::Execute(std::string_view line) {
  Tokens t;
  std::string_view cmd = SplitCommand(line, t);
  const bool fuel = kind_ == SimSensorKind::Fuel;
  if (cmd == "GA") return GetAll();
  if (cmd == "GD") return GetData();
  if (cmd == "GL") {
    if (fuel && TokenUint(t, "LL").value_or(0) == 0) calibrationUntilMs_ = loop_.NowMs() + kCalibrationModeMs;
    return GetLog(t);
  }
  if (cmd == "SP") return Password(t);
  if (cmd == "GF") {
    if (!fuel) return "ANE\r";
    return Authorised(t) ? GetTable() : "APE\r";
  }
  if (cmd == "SW") return Authorised(t) && !refuseWrites_ ? SetMode(t) : "AWE\r";
  if (cmd == "SF") return Authorised(t) && !refuseWrites_ ? Factory() : "AFE\r";
  // Both kinds keep a pair of calibration levels: the fuel sensor's empty and full tank, the tilt
  // sensor's lower and upper level.
  if (cmd == "SD") return Authorised(t) && !refuseWrites_ ? SetCalibration(t) : "ADE\r";
  if (fuel && (cmd == "SL" || cmd == "SH")) {
    return Authorised(t) && !refuseWrites_ ? SetEmptyOrFull(cmd == "SH") : "APE\r";
  }
  if (!fuel && cmd == "ST") return Authorised(t) && !refuseWrites_ ? SetTimes(t) : "ATE\r";
  if (!fuel && cmd == "SA") return Authorised(t) && !refuseWrites_ ? SetHorizon() : "APE\r";
  return "ANE\r";
}

bool CSimSensor::Authorised(const Tokens& t) const {
  if (password_ == 0) return true;
  auto pw = TokenUint(t, "PW");
  return pw && *pw == password_;
}

void CSimSensor::Drift() {
  std::uniform_real_distribution<double> step(-1.0, 1.0);
  if (tank_) {
    MeasureTank();
  } else if (kind_ == SimSensorKind::Fuel) {
    raw_ = std::clamp(raw_ + 3 * step(rng_) - 0.5, 0.0, 4095.0);  // slow consumption plus noise
  } else {
    raw_ = std::clamp(raw_ + 0.6 * step(rng_), -45.0, 90.0);
  }
  temperature_ = std::clamp(temperature_ + 0.3 * step(rng_), 15.0, 28.0);
  supply_ = std::clamp(supply_ + 0.01 * step(rng_), 3.55, 3.66);
}

bool CSimSensor::CalibrationMode() const { return loop_.NowMs() < calibrationUntilMs_; }

void CSimSensor::MeasureTank() {
  const int64_t now = loop_.NowMs();
  tank_->RunSchedule(now);
  if (now < nextMeasureMs_) return;  // the last measurement still stands
  const int64_t interval = CalibrationMode() ? kCalibrationMeasureMs : kMeasureMs;
  const size_t window = SmoothingWindow();
  if (window == 1) {
    nextMeasureMs_ = now + interval;
    raw_ = MeasureAt(now);
    measured_.clear();
    return;
  }
  // Smoothed: the sensor measures at its interval whether asked or not, and answers the mean of
  // its last `window` measurements.
  const int64_t from = std::max(nextMeasureMs_, now - static_cast<int64_t>(window) * interval);
  for (int64_t at = from; at <= now; at += interval) {
    measured_.push_back(MeasureAt(at));
    nextMeasureMs_ = at + interval;
  }
  while (measured_.size() > window) measured_.pop_front();
  double sum = 0;
  for (double m : measured_) sum += m;
  raw_ = sum / static_cast<double>(measured_.size());
}

double CSimSensor::MeasureAt(int64_t ms) {
  const double span = high_ - low_;
  return std::clamp(low_ + tank_->ProbeShare(ms) * span + tank_->Noise() * span / 4095, 0.0, 4095.0);
}

size_t CSimSensor::SmoothingWindow() const {
  const uint32_t smoothing = workMode_ & 0x0F;
  return smoothing < 8 ? 1 : size_t{1} << (smoothing - 7);
}

double CSimSensor::Pour(double litres) {
  if (kind_ != SimSensorKind::Fuel) return 0;
  if (!tank_) {
    SimTankOptions o = options_.tank;
    o.enabled = true;
    CSimTank probe(o, 0, startMs_);
    // The amount that gives the present reading, so the level does not jump.
    const double share = high_ > low_ ? std::clamp((raw_ - low_) / (high_ - low_), 0.0, 1.0) : 0.0;
    o.fill = probe.LitresAtHeight(o.blindBottom + share * (1 - o.blindBottom - o.blindTop));
    tank_ = std::make_unique<CSimTank>(o, Fnv(options_.id) ^ 0x7A4Bu, startMs_);
  }
  const double moved = tank_->Pour(litres, loop_.NowMs());
  return moved;
}

int32_t CSimSensor::Level() const {
  const int32_t range = (workMode_ & 0xF000) ? 4095 : 1023;
  if (high_ <= low_) return 0;
  double v = (raw_ - low_) * range / (high_ - low_);
  return static_cast<int32_t>(std::lround(std::clamp(v, 0.0, static_cast<double>(range))));
}

int32_t CSimSensor::Angle() const { return static_cast<int32_t>(std::lround(raw_)) - horizon_; }

std::string CSimSensor::GetAll() {
  Drift();
  return Report();
}

std::string CSimSensor::Report() const {
  std::string s = "AGA";
  const bool fuel = kind_ == SimSensorKind::Fuel;
  s += Int("VD", fuel ? 1 : 4);
  s += Int("VV", options_.firmware);
  s += Int("SE", serial_);
  s += Int("CR", Fnv(options_.id + "fw") & 0xFFFF);
  s += ",UD:0:" + uuidNode_;
  s += Int("UT", std::lround(temperature_));
  s += Readings();
  s += Real("VB", supply_);
  s += Int("ER", 0);
  s += Int("WM", workMode_);
  s += Int("LK", low_);
  s += Int("HK", high_);
  if (!fuel) {
    s += Int("TO", timeOn_);
    s += Int("TF", timeOff_);
    s += Int("AK", horizonSet_ ? 1 : 0);
  }
  s += Int("TM", 60);
  s += Int("TT", CalibrationMode() ? 1 : 0);
  s += Int("EM", 0);
  s += Int("TS", SensorClock());
  return s + "\r";
}

std::string CSimSensor::GetData() {
  Drift();
  std::string s = "AGD";
  s += Int("UT", std::lround(temperature_));
  s += Readings();
  s += Real("VB", supply_);
  s += Int("TS", SensorClock());
  return s + "\r";
}

std::string CSimSensor::Readings() const {
  if (kind_ != SimSensorKind::Fuel) return Int("UN", Angle());
  // US is the measured reading itself: what the empty and full marks and LK/HK are set in.
  return Int("US", std::lround(raw_)) + Int("UL", Level()) +
         Int("UM", Level() * 800 / ((workMode_ & 0xF000) ? 4095 : 1023));
}

std::string CSimSensor::GetTable() const {
  std::string s = "AGF";
  for (size_t k = 0; k < table_.size(); ++k) {
    std::string n = std::to_string(k + 1);
    s += Int(("FT" + n).c_str(), table_[k].first);
    s += Int(("FL" + n).c_str(), table_[k].second);
  }
  return s + "\r";
}

std::string CSimSensor::SetMode(const Tokens& t) {
  auto wm = TokenUint(t, "WM");
  auto tt = TokenUint(t, "TT");
  // The mode flag can only be cleared: "GL" without blocks is what sets it.
  if (tt && (*tt != 0 || kind_ != SimSensorKind::Fuel)) return "AWE\r";
  if (!wm && tt) {
    calibrationUntilMs_ = 0;
    return "AWO" + Int("TT", 0) + "\r";
  }
  if (!wm || *wm > 0xFFFF || (kind_ == SimSensorKind::Tilt && *wm > 2)) return "AWE\r";
  workMode_ = *wm;
  if (tt) calibrationUntilMs_ = 0;
  return "AWO" + Int("WM", workMode_) + "\r";
}

std::string CSimSensor::SetCalibration(const Tokens& t) {
  auto lk = TokenUint(t, "LK"), hk = TokenUint(t, "HK");
  if (!lk || !hk || *lk >= *hk || *hk > 4095) return "ADE\r";
  low_ = static_cast<int32_t>(*lk);
  high_ = static_cast<int32_t>(*hk);
  return "ADO" + Int("LK", low_) + Int("HK", high_) + "\r";
}

std::string CSimSensor::SetEmptyOrFull(bool full) {
  // The reading at this moment becomes the empty or the full mark.
  int32_t now = static_cast<int32_t>(std::lround(raw_));
  if (full) {
    high_ = now;
    return "ASH" + Int("HK", high_) + "\r";
  }
  low_ = now;
  return "ASL" + Int("LK", low_) + "\r";
}

std::string CSimSensor::SetTimes(const Tokens& t) {
  auto to = TokenUint(t, "TO"), tf = TokenUint(t, "TF");
  if (!to || !tf || *to == 0 || *tf == 0 || *to > 3600 || *tf > 3600) return "ATE\r";
  timeOn_ = *to;
  timeOff_ = *tf;
  return "ATO" + Int("TO", timeOn_) + Int("TF", timeOff_) + "\r";
}

std::string CSimSensor::SetHorizon() {
  horizon_ = static_cast<int32_t>(std::lround(raw_));
  horizonSet_ = true;
  return "ASA" + Int("UN", Angle()) + Int("AK", 1) + "\r";
}

std::string CSimSensor::Factory() {
  workMode_ = kind_ == SimSensorKind::Fuel ? 0x8102 : 1;
  low_ = 220, high_ = 3850;
  timeOn_ = 5, timeOff_ = 10;
  horizon_ = 0, horizonSet_ = false;
  return "AFO\r";
}

std::string CSimSensor::Password(const Tokens& t) {
  auto pn = TokenUint(t, "PN");
  if (!pn) return "APE\r";
  if (auto fp = TokenUint(t, "FP")) {
    if (*fp != options_.factoryPassword) return "APE\r";
    password_ = *pn;
    return "APS\r";
  }
  uint32_t old = TokenUint(t, "PW").value_or(0);
  if (old != password_) return "APE\r";
  if (*pn == old) return "APO\r";  // the program's password check: same password as old and new
  password_ = *pn;
  return "APS\r";
}

std::string CSimSensor::GetLog(const Tokens& t) {
  if (!Authorised(t) || options_.logMode == SimLogMode::Refused) {
    // The log head still carries the time, so the program can tell a refusal from garbage.
    std::string s = LogText(0);
    return s.substr(0, s.find('\r') + 1) + "WRN\r";
  }
  return LogText(TokenUint(t, "LL").value_or(0));
}

uint32_t CSimSensor::LogValue(uint32_t age) const {
  const uint32_t h = Fnv(options_.id);
  const uint32_t noise = Fnv(std::to_string(age) + options_.id) % 7;
  if (kind_ == SimSensorKind::Tilt) {
    // Blade raised and lowered a few times an hour.
    uint32_t phase = (age / 600 + h) % 5;
    return (phase == 0 ? 35 : 8) + noise % 3;
  }
  // Refuelled every 40 hours to near full, about 80 units used per hour.
  const uint32_t cycle = 40 * 3600;
  uint32_t sinceRefuel = (cycle - (age + h % cycle) % cycle) % cycle;
  int32_t v = 3800 - static_cast<int32_t>(sinceRefuel / 45) + static_cast<int32_t>(noise) - 3;
  return static_cast<uint32_t>(std::clamp(v, 0, 4095));
}

int64_t CSimSensor::UtcNow() const {
  return options_.utcSeconds ? options_.utcSeconds + (loop_.NowMs() - startMs_) / 1000
                             : static_cast<int64_t>(std::time(nullptr)) - kUnixTo2010;
}

void CSimSensor::TellStory() {
  storyOffset_ = UtcNow() - SensorClock();
  const uint32_t held = options_.logBlocks * 3600;
  const uint32_t now = static_cast<uint32_t>(UtcNow());
  const uint32_t first = now > held ? now - held : 0;  // the oldest entry, or just before it
  const double start = options_.tank.fill > 0 ? options_.tank.fill : tank_->Volume() / 2;
  story_ = std::make_unique<CSimLogStory>(*options_.story, *tank_, start, options_.tank.noise,
                                          options_.seed ? options_.seed : Fnv(options_.id), first,
                                          held + 3 * 86400);  // days beyond the log, for a simulator left running
  // The sensor's table is its tank's, so that a report through "GF" gives the true litres.
  table_.clear();
  const double active = 1 - options_.tank.blindBottom - options_.tank.blindTop;
  for (int k = 0; k < 50; ++k) {
    const double share = k / 49.0;  // of the probe's active length
    table_.emplace_back(static_cast<uint32_t>(std::lround(tank_->LitresAtHeight(options_.tank.blindBottom + share * active))),
                        static_cast<uint32_t>(std::lround(share * 4095)));
  }
}

std::string CSimSensor::LogText(uint32_t blocks) {
  std::string s = "UTC:" + std::to_string(UtcNow()) + "\r";
  const uint32_t n = blocks == 0 ? options_.logBlocks : std::min(blocks, options_.logBlocks);
  if (n == 0) return s + "ANLO\r";
  const uint32_t clock = SensorClock();
  // The newest value is at least a minute old: a value is logged every 120 s, 30 to a block.
  const uint32_t newest = (clock - 60) / 120 * 120;
  const uint32_t damaged = n / 2;
  std::string lines;
  uint32_t sent = 0;
  for (uint32_t b = 0; b < n; ++b) {
    const uint32_t t = newest - b * 3600;
    std::string line = "L:1:0:" + std::to_string(t);
    bool lost = false;
    for (uint32_t i = 0; i < 30; ++i) {
      const uint32_t at = t - (29 - i) * 120;
      uint32_t v = LogValue(clock - at);
      if (story_) {
        const auto told = story_->Value(static_cast<uint32_t>(at + storyOffset_));
        lost = lost || !told;
        v = told.value_or(0);
      }
      if (options_.logMode == SimLogMode::PartlyValid && b == damaged && i == 10) v = 5000;
      line += "," + std::to_string(v);
    }
    // A block the story has a gap in is missing from the sensor's memory.
    if (lost) continue;
    lines += line + "\r";
    ++sent;
  }
  return s + "TR:" + options_.id + ":1,LL:1:" + std::to_string(sent) + "\r" + lines + "GLE\r";
}

std::string CSimSensor::Value(std::string_view name) const {
  std::string all = Report();
  std::string key = "," + std::string(name) + ":";
  size_t p = all.find(key);
  if (p == std::string::npos) return {};
  p = all.find(':', p + key.size());
  size_t e = all.find_first_of(",\r", p + 1);
  return all.substr(p + 1, e - p - 1);
}

}  // namespace zentrel
