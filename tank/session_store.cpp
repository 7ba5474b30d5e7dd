#include "tank/session_store.h"

#include <cmath>

#include "foundation/data_folder.h"
#include "foundation/file.h"
#include "foundation/log_object.h"
#include "foundation/json_value.h"
#include "foundation/utc_time.h"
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

void WriteIdentity(json::Writer& w, const TankIdentity& identity) {
  for (const auto& k : kIdentityKeys) {
    const std::string& text = identity.*k.field;
    if (!text.empty()) w.Field(k.key, text);
  }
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

std::string SessionText(const TankSession& session) {
  const SessionParams& p = session.Params();
  json::Writer w;
  w.SetPretty(true);
  w.BeginObject().Field("format", kFormatName).Field("version", int64_t{kFormatVersion});
  w.Field("sensor", p.sensorId);
  WriteIdentity(w, p.identity);
  w.Key("portion").Number(NumberText(p.portion)).Key("start").Number(NumberText(p.start));
  if (p.tankVolume) w.Key("tank").Number(NumberText(*p.tankVolume));
  w.Field("range_top", int64_t{p.rangeTop}).Field("poll_seconds", int64_t{p.pollSeconds});
  w.Key("settle").BeginInlineObject().Field("rise", int64_t{p.rule.rise});
  w.Key("seconds").Number(NumberText(p.rule.seconds)).Field("band", int64_t{p.rule.band}).EndObject();
  w.Key("points").BeginArray();
  for (const CapturedPoint& pt : session.Points()) {
    w.BeginObject().Key("level").Number(NumberText(pt.level)).Key("litres").Number(NumberText(pt.litres));
    w.Field("time_ms", int64_t{pt.timeMs}).Field("manual", pt.manual).EndObject();
  }
  w.EndArray().EndObject();
  return w.Text();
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
  std::optional<std::string> text = ReadFileBytes(path, kMaxSessionFileBytes);
  if (!text) return Fail(error, "cannot read the file"), std::nullopt;
  return ParseSession(*text, error);
}

std::string DefaultSessionPath(const std::string& sensorId, int64_t unixSeconds) {
  std::string safe;
  for (char c : sensorId) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) safe += c;
  }
  if (safe.empty()) safe = "sensor";
  return WithSeparator(StateFolder() + "Tank") + safe + "-" + UtcTimeText(unixSeconds, "%Y%m%d-%H%M%S") + ".json";
}

bool EnsureSessionFolder(const std::string& path) {
  const std::string folder = FolderOf(path);
  if (folder.empty() || PathExists(folder)) return true;
  TLogObject sink;
  return CreateDirectories(folder, sink);
}

}  // namespace zentrel::tank
