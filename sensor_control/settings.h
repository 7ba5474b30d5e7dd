#pragma once
// The user's connection and sensor choices, kept between runs in "zentrel_tool_setup.ini" in the
// settings folder. One process-wide record, edited by the main dialog and read by the sensor
// control classes, all on the user-interface thread.
//
// The file is 8-bit (Windows-1251) text, one "key,value" line each, ended by CR LF:
//   Mode,%u  ID,%u  Pwd,%s  SensID,%s  SensPwd,%u  and Opt,%u only when the level is not 0.
// Where the platform seals secrets to the user's account (Windows), "Pwd" and "SensPwd" are left
// out and the sealed passwords follow as "PwdSealed" and "SensPwdSealed": an older program reads
// such a file as one without passwords. A sealed line that cannot be opened is kept as it was.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zentrel {

inline constexpr char kSettingsFileName[] = "zentrel_tool_setup.ini";

// Defaults of a fresh installation. The tracker password default is what a tracker leaves the
// factory with; it is only a starting value for the password field.
inline constexpr uint8_t kDefaultMode = 1;  // configuration server
inline constexpr int32_t kDefaultTrackerId = 1;
inline constexpr char kDefaultTrackerPassword[] = "0000";
inline constexpr char kDefaultSensorId[] = "Exxxxxx";
// The configuration server. Its host name can be replaced through ZENTREL_SERVER ("host" or
// "host:port"); the default keeps the tracker password on this machine until a server is named.
inline constexpr char kDefaultServerHost[] = "localhost";
inline constexpr uint16_t kConfigServerPort = 5455;
inline constexpr char kServerEnvironmentVariable[] = "ZENTREL_SERVER";

// Connection modes.
enum SettingsMode : uint8_t { kModeSerial = 0, kModeServer = 1 };

// Sensor types derived from the sensor ID.
enum SensorType : int32_t {
  kSensorUnknown = 0,
  kSensorFuel = 1,  // "E" + digits
  kSensorET = 2,
  kSensorEL = 3,
  kSensorTilt = 4,  // "EU" + digits
  kSensorEH = 5,
};

struct Settings {
  uint8_t mode = kDefaultMode;             // "Mode": 0 serial, 1 configuration server
  int32_t trackerId = kDefaultTrackerId;   // "ID"
  std::string trackerPassword = kDefaultTrackerPassword;  // "Pwd", 8-bit
  std::string sensorId = kDefaultSensorId;                // "SensID", 8-bit
  int32_t sensorPassword = 0;              // "SensPwd"
  int32_t loggingLevel = 0;                // "Opt": 0 none, 1 exchange, 2 traffic, 3 server
  int32_t sensorType = kSensorUnknown;     // derived from sensorId, not stored
  std::string connectionTarget;            // port name or server address, not stored
  std::string programFolder;               // folder of the settings file, ends with "/"
  std::string serverHost = kDefaultServerHost;  // not stored in the file
  uint16_t serverPort = kConfigServerPort;
  // Set when the user typed the server's address in the window: it then wins over ZENTREL_SERVER.
  bool serverAddressTyped = false;  // not stored in the file
  // Passwords in use that the user did not ask to keep (the CLI given them through the
  // environment or a file): when set, the file gets these instead. Not stored themselves.
  std::optional<std::string> keptTrackerPassword;
  std::optional<int32_t> keptSensorPassword;
  // Sealed password lines this run could not open (no keyring to ask, another account's seal):
  // a save writes them back as they were while the password they stand for is unchanged, so a
  // run without the keyring does not replace the stored passwords with the defaults.
  std::optional<std::string> unopenedTrackerSealed;
  std::optional<std::string> unopenedSensorSealed;
  std::string trackerPasswordAtLoad = kDefaultTrackerPassword;
  int32_t sensorPasswordAtLoad = 0;

  // Every stored setting back to its default (the program folder and server stay).
  void ResetToDefaults();
};

// The process-wide settings.
Settings& AppSettings();

// Reads the file into `settings`, after setting every stored value to its default. 1 when at
// least one complete line was read, 0 when the file does not exist, -1 when it could not be
// opened or read, or held no complete line.
int LoadSettings(Settings& settings, const std::string& path);
int LoadSettings(const std::string& path);

// Writes the file (replacing it whole, mode 0600 since it holds passwords). 1 on success, -1
// when it cannot be written or a text value cannot be stored (see SettingsText).
int SaveSettings(const Settings& settings, const std::string& path);
int SaveSettings(const std::string& path);

// Longest text value (tracker password, sensor ID) the file takes: two of them and the numbers
// always fit its 511 bytes.
inline constexpr size_t kMaxSettingTextLength = 200;

// Whether a text value can be stored as it is: no byte below 32 and no comma (it would add lines
// or fields), no blank at either end (the reader trims them), at most kMaxSettingTextLength
// bytes. The file is refused whole for one such value, so the windows and the CLI refuse it
// where it is typed, with this same rule.
bool StorableSettingText(std::string_view value);

// The file's contents for `settings`; empty when a text value is not storable (above) or the
// text exceeds 511 bytes. The sealed password lines come after those 511 bytes.
std::string SettingsText(const Settings& settings);

// Sensor type of a sensor ID (UTF-8; the valid forms are ASCII): "E", "ET", "EL", "EU" or "EH"
// followed by six or more decimal digits give 1..5, anything else 0.
int SensorTypeFromId(std::string_view id);

// folder + kSettingsFileName; folder defaults to SettingsFolder().
std::string SettingsFilePath(const std::string& folder);
std::string SettingsFilePath();

// Start-up: program folder := folder (SettingsFolder() when empty), then LoadSettings from it.
// Returns LoadSettings' result.
int InitSettings(const std::string& folder = {});
// Saves the process-wide settings into their program folder, creating the folder when missing.
int SaveAppSettings();
// A run that must leave the settings file alone (a fleet's job) turns saving off: SaveAppSettings
// then keeps the values in memory only and returns 1.
void SetAppSettingsSaving(bool enabled);

// "host:port" of the configuration server: ZENTREL_SERVER when it is set to a valid host name or
// "host:port", else the settings' host and port.
std::string ConfigServerAddress(const Settings& settings);
// Takes "host:port", "[v6]:port", "[v6]" or "host" (the port then stays) as the server's address;
// false, leaving the settings as they were, when it is not one.
bool SetConfigServerAddress(Settings& settings, std::string_view text);

}  // namespace zentrel
