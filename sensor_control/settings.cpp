#include "sensor_control/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "connections/line_buffer.h"
#include "foundation/data_folder.h"
#include "foundation/file.h"
#include "foundation/log_object.h"
#include "foundation/user_secret.h"

namespace zentrel {

namespace {

// The writer's whole text must fit this; the reader copes with anything.
constexpr size_t kMaxSettingsText = 511;

// Empty prefix, fields split at commas; the line buffer caps the 18 at its 16 fields.
const AnswerPattern kSettingsLine{"", ",", 1, 18, true};

using CSettingsBuffer = CASCIIBufferTempl<4096, 16>;

bool IsTerminator(char c) { return c == '\r' || c == '\n'; }

// The first CR or LF at or after the read position, or null when the line is not complete yet.
const char* FindTerminator(const CASCIIBuffer& buf) {
  for (const char* p = buf.ReadPtr(); p < buf.Text() + buf.Length(); ++p) {
    if (IsTerminator(*p)) return p;
  }
  return nullptr;
}

// A text field as read: it ends at a NUL byte, and blanks left before that NUL go too, as the
// reader trims every field (so what we keep reads back the same after a save).
std::string FieldText(const CASCIIBuffer& buf, uint32_t i) {
  std::string_view text = buf.GetText(i);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return std::string(text);
}

constexpr char kSealedTrackerPasswordKey[] = "PwdSealed";
constexpr char kSealedSensorPasswordKey[] = "SensPwdSealed";

// A sealed password that does not open (another account, a damaged line) leaves the default.
void ApplySealed(Settings& settings, std::string_view key, std::string_view sealed) {
  std::optional<std::string> secret = UnsealUserSecret(sealed);
  std::optional<std::string>& unopened =
      key == kSealedTrackerPasswordKey ? settings.unopenedTrackerSealed : settings.unopenedSensorSealed;
  unopened.reset();
  if (!secret) {
    // Kept for the next save when it can be written back as a line: someone else may open it.
    if (StorableSettingText(sealed) && !sealed.empty()) unopened = std::string(sealed);
    return;
  }
  if (key == kSealedTrackerPasswordKey) {
    if (StorableSettingText(*secret)) settings.trackerPassword = *secret;
  } else {
    char* end = nullptr;
    const unsigned long value = std::strtoul(secret->c_str(), &end, 10);
    if (!secret->empty() && *end == 0) settings.sensorPassword = static_cast<int32_t>(value);
  }
}

void ApplyLine(Settings& settings, const CASCIIBuffer& buf) {
  const std::string_view key = buf.GetText(0);
  if (key == kSealedTrackerPasswordKey || key == kSealedSensorPasswordKey) {
    ApplySealed(settings, key, FieldText(buf, 1));
  } else if (key == "Mode") {
    settings.mode = buf.GetInt(1) != 0 ? kModeServer : kModeSerial;
  } else if (key == "ID") {
    settings.trackerId = buf.GetInt(1);
  } else if (key == "Pwd") {
    settings.trackerPassword = FieldText(buf, 1);
  } else if (key == "SensID") {
    settings.sensorId = FieldText(buf, 1);
    settings.sensorType = SensorTypeFromId(settings.sensorId);
    if (settings.sensorType == kSensorUnknown) settings.sensorId = kDefaultSensorId;
  } else if (key == "SensPwd") {
    settings.sensorPassword = buf.GetInt(1);
  } else if (key == "Opt") {
    settings.loggingLevel = buf.GetInt(1);
  }
}

bool ValidHost(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  if (host.front() == '[') {  // a literal IPv6 address
    if (host.size() < 3 || host.back() != ']') return false;
    for (char c : host.substr(1, host.size() - 2)) {
      if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.')) return false;
    }
    return true;
  }
  if (host.front() == '-' || host.front() == '.') return false;
  for (char c : host) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.')) return false;
  }
  return true;
}

bool ParsePort(std::string_view text, uint16_t& port) {
  if (text.empty() || text.size() > 5) return false;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value == 0 || value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

}  // namespace

void Settings::ResetToDefaults() {
  loggingLevel = 0;
  mode = kDefaultMode;
  connectionTarget.clear();
  trackerId = kDefaultTrackerId;
  trackerPassword = kDefaultTrackerPassword;
  sensorId = kDefaultSensorId;
  sensorPassword = 0;
  sensorType = kSensorUnknown;
  keptTrackerPassword.reset();
  keptSensorPassword.reset();
  unopenedTrackerSealed.reset();
  unopenedSensorSealed.reset();
  trackerPasswordAtLoad = kDefaultTrackerPassword;
  sensorPasswordAtLoad = 0;
}

Settings& AppSettings() {
  static Settings settings;
  return settings;
}

int SensorTypeFromId(std::string_view id) {
  if (id.empty() || id[0] != 'E') return kSensorUnknown;
  // One the settings file could not keep would make every save of the settings fail.
  if (!StorableSettingText(id)) return kSensorUnknown;
  int type = kSensorFuel;
  size_t digits = 1;
  if (id.size() > 1) {
    switch (id[1]) {
      case 'T': type = kSensorET; digits = 2; break;
      case 'L': type = kSensorEL; digits = 2; break;
      case 'U': type = kSensorTilt; digits = 2; break;
      case 'H': type = kSensorEH; digits = 2; break;
      default: break;
    }
  }
  if (id.size() < digits + 6) return kSensorUnknown;
  for (size_t i = digits; i < id.size(); ++i) {
    if (id[i] < '0' || id[i] > '9') return kSensorUnknown;
  }
  return type;
}

int LoadSettings(Settings& settings, const std::string& path) {
  settings.ResetToDefaults();

  // Non-blocking open, so that a FIFO put in the file's place cannot hang the start-up.
  int fd = OpenFileDescriptor(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? 0 : -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }

  int result = -1;
  // 4 kB of text: kept off the stack of whoever calls this.
  auto buf = std::make_unique<CSettingsBuffer>();
  bool skippingLongLine = false;
  for (;;) {
    buf->Compact();
    if (buf->FreeSpace() == 0) {
      // A line longer than the buffer was never written by us: drop it up to its end.
      buf->Clear();
      skippingLongLine = true;
    }
    ssize_t n = ::read(fd, buf->FreeSpacePtr(), buf->FreeSpace());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // end of file, or a read error: keep what was read
    buf->Commit(static_cast<uint32_t>(n));

    // Lines end at CR or LF only: a '$' is an ordinary character in a password here, unlike in
    // tracker traffic, so the buffer's own line cutting is not used.
    while (const char* end = FindTerminator(*buf)) {
      if (skippingLongLine) {
        skippingLongLine = false;
      } else {
        result = 1;
        if (buf->Match(kSettingsLine, nullptr, end) == 1) ApplyLine(settings, *buf);
      }
      const char* next = end;
      while (next < buf->Text() + buf->Length() && IsTerminator(*next)) ++next;
      buf->ConsumeTo(next);
    }
  }
  ::close(fd);
  // An unopened token is kept only where it is all the file says of that password: beside a
  // readable one, writing the token back would lose that password at the next load.
  if (settings.trackerPassword != kDefaultTrackerPassword) settings.unopenedTrackerSealed.reset();
  if (settings.sensorPassword != 0) settings.unopenedSensorSealed.reset();
  settings.trackerPasswordAtLoad = settings.trackerPassword;
  settings.sensorPasswordAtLoad = settings.sensorPassword;
  return result;
}

int LoadSettings(const std::string& path) { return LoadSettings(AppSettings(), path); }

bool StorableSettingText(std::string_view value) {
  if (value.size() > kMaxSettingTextLength) return false;
  for (char c : value) {
    if (static_cast<unsigned char>(c) < 32 || c == ',') return false;
  }
  return value.empty() || (value.front() != ' ' && value.back() != ' ');
}

namespace {

// "key,sealed\r\n", or nothing when sealing failed: the password is then not kept at all.
std::string SealedLine(const char* key, const std::string& secret) {
  std::optional<std::string> sealed = SealUserSecret(secret);
  return sealed ? std::string(key) + "," + *sealed + "\r\n" : std::string();
}

}  // namespace

// How one password goes into the file: its unopened sealed line as it was, newly sealed, or plain.
struct PasswordLine {
  bool plain = true;
  std::string sealedLine;  // "key,sealed\r\n" when not plain (empty: sealing failed, not kept)
};

PasswordLine ChoosePasswordLine(const char* key, const std::optional<std::string>& unopened, bool unchanged,
                                bool sealing, const std::string& secret) {
  if (unopened && unchanged) return {false, std::string(key) + "," + *unopened + "\r\n"};
  if (sealing) return {false, SealedLine(key, secret)};
  return {};
}

std::string SettingsText(const Settings& s) {
  const std::string& trackerPassword = s.keptTrackerPassword ? *s.keptTrackerPassword : s.trackerPassword;
  const unsigned sensorPassword = static_cast<unsigned>(s.keptSensorPassword.value_or(s.sensorPassword));
  if (!StorableSettingText(trackerPassword) || !StorableSettingText(s.sensorId)) return {};
  const bool sealing = UserSecretSealing();
  const PasswordLine tracker = ChoosePasswordLine(kSealedTrackerPasswordKey, s.unopenedTrackerSealed,
                                                  trackerPassword == s.trackerPasswordAtLoad, sealing, trackerPassword);
  const PasswordLine sensor =
      ChoosePasswordLine(kSealedSensorPasswordKey, s.unopenedSensorSealed,
                         sensorPassword == static_cast<unsigned>(s.sensorPasswordAtLoad), sealing,
                         std::to_string(sensorPassword));
  std::string plain = "Mode," + std::to_string(s.mode) + "\r\nID," + std::to_string(static_cast<unsigned>(s.trackerId)) + "\r\n";
  if (tracker.plain) plain += "Pwd," + trackerPassword + "\r\n";
  plain += "SensID," + s.sensorId + "\r\n";
  if (sensor.plain) plain += "SensPwd," + std::to_string(sensorPassword) + "\r\n";
  if (s.loggingLevel != 0) plain += "Opt," + std::to_string(static_cast<unsigned>(s.loggingLevel)) + "\r\n";
  if (plain.size() > kMaxSettingsText) return {};
  return plain + tracker.sealedLine + sensor.sealedLine;
}

namespace {

// The sealed texts a settings file names, each line's text after "PwdSealed," or "SensPwdSealed,".
std::vector<std::string> SealedTextsIn(std::string_view text) {
  std::vector<std::string> sealed;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    for (std::string_view key : {kSealedTrackerPasswordKey, kSealedSensorPasswordKey}) {
      if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == ',') {
        sealed.emplace_back(line.substr(key.size() + 1));
      }
    }
    start = end + 1;
  }
  return sealed;
}

}  // namespace

int SaveSettings(const Settings& settings, const std::string& path) {
  std::string text = SettingsText(settings);
  if (text.empty()) return -1;
  const std::vector<std::string> before = SealedTextsIn(ReadFileBytes(path).value_or(""));
  const std::vector<std::string> after = SealedTextsIn(text);
  const bool written = WriteFileAtomically(path, text, 0600);
  // What a keyring holds for a file is only what the file names: the old file's secrets go once
  // the new one is in place (those it names again stay), the new ones when it could not be written.
  auto named = [](const std::vector<std::string>& in, const std::string& sealed) {
    return std::find(in.begin(), in.end(), sealed) != in.end();
  };
  for (const std::string& sealed : written ? before : after) {
    if (!named(written ? after : before, sealed)) ForgetUserSecret(sealed);
  }
  return written ? 1 : -1;
}

int SaveSettings(const std::string& path) { return SaveSettings(AppSettings(), path); }

std::string SettingsFilePath(const std::string& folder) {
  if (folder.empty() || folder.back() == '/') return folder + kSettingsFileName;
  return folder + "/" + kSettingsFileName;
}

std::string SettingsFilePath() { return SettingsFilePath(SettingsFolder()); }

int InitSettings(const std::string& folder) {
  Settings& settings = AppSettings();
  settings.programFolder = folder.empty() ? SettingsFolder() : folder;
  if (!settings.programFolder.empty() && settings.programFolder.back() != '/') {
    settings.programFolder += '/';
  }
  return LoadSettings(settings, SettingsFilePath(settings.programFolder));
}

namespace {
std::atomic<bool> g_savingEnabled{true};
}  // namespace

void SetAppSettingsSaving(bool enabled) { g_savingEnabled = enabled; }

int SaveAppSettings() {
  if (!g_savingEnabled) return 1;
  Settings& settings = AppSettings();
  if (settings.programFolder.empty()) settings.programFolder = SettingsFolder();
  if (!PathExists(settings.programFolder)) {
    TLogObject sink("Settings");
    if (!CreateDirectories(settings.programFolder, sink, 0700)) return -1;
  }
  return SaveSettings(settings, SettingsFilePath(settings.programFolder));
}

namespace {

bool ParseServerAddress(std::string_view text, std::string& host, uint16_t& port) {
  if (text.empty()) return false;
  std::string_view hostPart = text;
  uint16_t parsedPort = port;
  // A bare IPv6 address needs its brackets.
  const size_t colon = text.rfind(':');
  if (colon != std::string_view::npos && (text.front() != '[' || text[colon - 1] == ']')) {
    hostPart = text.substr(0, colon);
    if (!ParsePort(text.substr(colon + 1), parsedPort)) return false;
  }
  if (!ValidHost(hostPart)) return false;
  host = std::string(hostPart);
  port = parsedPort;
  return true;
}

}  // namespace

std::string ConfigServerAddress(const Settings& settings) {
  std::string host = settings.serverHost;
  uint16_t port = settings.serverPort;
  if (const char* env = std::getenv(kServerEnvironmentVariable);
      !settings.serverAddressTyped && env != nullptr && *env != 0) {
    std::string envHost;
    uint16_t envPort = port;
    if (ParseServerAddress(env, envHost, envPort)) {
      host = envHost;
      port = envPort;
    }
  }
  return host + ":" + std::to_string(port);
}

bool SetConfigServerAddress(Settings& settings, std::string_view text) {
  std::string host;
  uint16_t port = settings.serverPort;
  if (!ParseServerAddress(text, host, port)) return false;
  settings.serverHost = host;
  settings.serverPort = port;
  settings.serverAddressTyped = true;
  return true;
}

}  // namespace zentrel
