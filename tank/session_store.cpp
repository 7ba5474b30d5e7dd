#include "tank/session_store.h"

#include <cmath>
#include <ctime>

#include "foundation/data_folder.h"
#include "foundation/file.h"
#include "foundation/log_object.h"
#include "foundation/json_value.h"
#include "tank/number_text.h"

namespace zentrel::tank {
namespace {

constexpr std::string_view kFormatName = "zentrel-tank-session";
constexpr int kFormatVersion = 1;

bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// The certificate's texts: optional keys an older file lacks and an older reader skips.
constexpr struct {
  std::string_view key;
  std::string TankIdentity::*field;
} kIdentityKeys[] = {{"vehicle", &TankIdentity::vehicle},          {"tank_name", &TankIdentity::tankName},
                     {"technician", &TankIdentity::technician},    {"customer", &TankIdentity::customer},
                     {"sensor_serial", &TankIdentity::sensorSerial}, {"sensor_firmware", &TankIdentity::sensorFirmware}};
constexpr size_t kMaxIdentityText = 200;

void ReadIdentity(const json::Value& root, TankIdentity& identity) {
  for (const auto& k : kIdentityKeys) {
    if (auto text = root.StringAt(k.key); text && text->size() <= kMaxIdentityText) identity.*k.field = *text;
  }
}

std::string IdentityText(const TankIdentity& identity) {
  std::string s;
  for (const auto& k : kIdentityKeys) {
    const std::string& text = identity.*k.field;
    if (!text.empty()) s += ",\n  \"" + std::string(k.key) + "\": " + json::Quoted(text);
  }
  return s;
}

bool ReadParams(const json::Value& root, SessionParams& p, std::string* error) {
  if (auto sensor = root.StringAt("sensor")) p.sensorId = *sensor;
  ReadIdentity(root, p.identity);
  auto portion = root.NumberAt("portion");
  if (!portion || !(*portion > 0) || *portion > 1e6) return Fail(error, "no usable portion");
  p.portion = *portion;
  p.start = root.NumberAt("start").value_or(0);
  if (auto tank = root.NumberAt("tank"); tank && *tank > 0) p.tankVolume = *tank;
  if (auto top = root.NumberAt("range_top"); top && (*top == 1023 || *top == 4095)) p.rangeTop = static_cast<int>(*top);
  if (auto poll = root.NumberAt("poll_seconds"); poll && *poll >= 1 && *poll <= 10) p.pollSeconds = static_cast<int>(*poll);
  if (const json::Value* rule = root.ObjectAt("settle")) {
    if (auto r = rule->NumberAt("rise"); r && *r >= 0 && *r <= 4095) p.rule.rise = static_cast<int32_t>(*r);
    if (auto s = rule->NumberAt("seconds"); s && *s > 0 && *s <= 3600) p.rule.seconds = *s;
    if (auto d = rule->NumberAt("band"); d && *d >= 0 && *d <= 4095) p.rule.band = static_cast<int32_t>(*d);
  }
  return true;
}

bool ReadPoints(const json::Value& root, std::vector<CapturedPoint>& points, std::string* error) {
  const json::Value* list = root.ArrayAt("points");
  if (!list) return Fail(error, "no point list");
  if (list->items.size() > kMaxSessionPoints) return Fail(error, "too many points");
  for (const json::Value& item : list->items) {
    auto level = item.NumberAt("level");
    auto litres = item.NumberAt("litres");
    if (!level || !litres || std::fabs(*level) > 1e6 || std::fabs(*litres) > 1e9) return Fail(error, "a point without level or litres");
    CapturedPoint p{*level, *litres, 0, false};
    if (auto t = item.NumberAt("time_ms"); t && std::fabs(*t) < 9e15) p.timeMs = static_cast<int64_t>(*t);
    p.manual = item.BoolAt("manual").value_or(false);
    points.push_back(p);
  }
  return true;
}

}  // namespace

bool ReadSmallFile(const std::string& path, size_t limit, std::string& text) {
  std::optional<std::string> bytes = ReadFileBytes(path, limit);
  if (!bytes) return false;
  text = std::move(*bytes);  // one byte past the limit tells the caller the file is too large
  return true;
}

std::string SessionText(const TankSession& session) {
  const SessionParams& p = session.Params();
  std::string s = "{\n  \"format\": " + json::Quoted(kFormatName) + ",\n  \"version\": " + std::to_string(kFormatVersion);
  s += ",\n  \"sensor\": " + json::Quoted(p.sensorId);
  s += IdentityText(p.identity);
  s += ",\n  \"portion\": " + NumberText(p.portion) + ",\n  \"start\": " + NumberText(p.start);
  if (p.tankVolume) s += ",\n  \"tank\": " + NumberText(*p.tankVolume);
  s += ",\n  \"range_top\": " + std::to_string(p.rangeTop) + ",\n  \"poll_seconds\": " + std::to_string(p.pollSeconds);
  s += ",\n  \"settle\": {\"rise\": " + std::to_string(p.rule.rise) + ", \"seconds\": " + NumberText(p.rule.seconds) +
       ", \"band\": " + std::to_string(p.rule.band) + "}";
  s += ",\n  \"points\": [";
  const auto& points = session.Points();
  for (size_t i = 0; i < points.size(); ++i) {
    const CapturedPoint& pt = points[i];
    s += i ? ",\n    " : "\n    ";
    s += "{\"level\": " + NumberText(pt.level) + ", \"litres\": " + NumberText(pt.litres) +
         ", \"time_ms\": " + std::to_string(pt.timeMs) + ", \"manual\": " + (pt.manual ? "true" : "false") + "}";
  }
  s += points.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return s;
}

std::optional<StoredSession> ParseSession(std::string_view text, std::string* error) {
  if (text.size() > kMaxSessionFileBytes) return Fail(error, "file too large"), std::nullopt;
  json::Value root;
  std::string parseError;
  if (!json::Parse(text, root, parseError)) {
    // A document that ends before it is whole was cut short: a copy or a disk that stopped.
    const bool cut = parseError.size() > 0 && parseError.find("(at byte " + std::to_string(text.size()) + ")") != std::string::npos;
    return Fail(error, (cut ? "the file is cut short (damaged): " : "the file is damaged, not JSON: ") + parseError), std::nullopt;
  }
  if (root.kind != json::Value::Object) return Fail(error, "not a JSON object"), std::nullopt;
  if (root.StringAt("format") != kFormatName) return Fail(error, "not a tank calibration session"), std::nullopt;
  auto version = root.NumberAt("version");
  if (!version || *version != kFormatVersion) return Fail(error, "unknown session version"), std::nullopt;
  StoredSession stored;
  if (!ReadParams(root, stored.params, error) || !ReadPoints(root, stored.points, error)) return std::nullopt;
  return stored;
}

bool SaveSession(const std::string& path, const TankSession& session, std::string* error) {
  const std::string text = SessionText(session);
  std::string unreadable;
  if (!ParseSession(text, &unreadable)) return Fail(error, "the session would not read back: " + unreadable);
  if (!WriteFileAtomically(path, text, 0600)) return Fail(error, "cannot write the file");
  return true;
}

std::optional<StoredSession> LoadSession(const std::string& path, std::string* error) {
  std::string text;
  if (!ReadSmallFile(path, kMaxSessionFileBytes, text)) return Fail(error, "cannot read the file"), std::nullopt;
  return ParseSession(text, error);
}

std::string DefaultSessionPath(const std::string& sensorId, int64_t unixSeconds) {
  std::string safe;
  for (char c : sensorId) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) safe += c;
  }
  if (safe.empty()) safe = "sensor";
  std::tm utc{};
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  gmtime_r(&t, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  return WithSeparator(StateFolder() + "Tank") + safe + "-" + stamp + ".json";
}

bool EnsureSessionFolder(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return true;
  const std::string folder = path.substr(0, slash);
  if (folder.empty() || PathExists(folder)) return true;
  TLogObject sink;
  return CreateDirectories(folder, sink);
}

}  // namespace zentrel::tank
