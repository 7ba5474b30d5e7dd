#pragma once
// The main window's rules: which of its controls are shown and enabled in each state, the two
// menus and their items, the pages per sensor type, the command-entry key, the value displays and
// the questions asked before a link is dropped. Renderers read these and hold no rule of their own.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/behaviour/dialog_templates.h"
#include "ui/behaviour/window_state.h"

namespace zentrel {

// What the rules read of the state machine, its data and the window.
struct MainWindowFacts {
  int32_t state = kStateIdle;
  int sensorType = 0;  // from the sensor ID setting
  int32_t pollPeriod = 0;
  bool pollChanged = false;
  uint32_t logValidity = 0;
  int32_t trackerKind = 0;
  uint32_t softwareVersion = 0;
  bool commandMode = false;
};

struct ControlRule {
  int id;
  bool visible;
  bool enabled;
};

// The buttons under the entries (and the connection menu button), by control id.
std::array<ControlRule, 5> MainButtonsFor(int32_t state);

// ---- actions menu --------------------------------------------------------------------------

enum ActionItem : int {
  kActReadData = 1,
  kActStartPolling = 2,
  kActCalibrationMode = 3,
  kActCheckPassword = 4,
  kActChangePassword = 5,
  kActRequestLog = 6,
  kActSaveLog = 7,
  kActSaveRawLog = 8,
  kActSendCommand = 9,  // only in command-entry mode, appended at the end
  kActViewLog = 10,     // the downloaded log in the log window
  kActOpenLog = 11,     // a saved log from disk
  kActTankCalibration = 12,  // the tank calibration window
  kActSettingsHistory = 13,  // the sensor's stored settings, compared and restored
  kActCompareProfile = 14,   // a profile file compared with the sensor
  kActOpenTankSession = 15,  // a stored tank calibration session from disk, without the sensor
};
constexpr int kActLastItem = kActOpenTankSession;

struct MenuItemEntry {
  int item;
  const char* text;  // UTF-8
  bool separatorBefore;
};
// The items in menu order, without kActSendCommand.
extern const std::array<MenuItemEntry, 14> kActionsMenuItems;
extern const MenuItemEntry kSendCommandItem;

struct MenuItemState {
  bool present = true;
  bool enabled = false;
  std::string text;     // UTF-8; the polling item's text says what choosing it does
  std::string shortcut;  // the key shown beside the text ("Ctrl+O"), empty for none

  std::string tooltip;  // why a greyed item is greyed, when waiting will not change it
};
MenuItemState ActionItemState(int item, const MainWindowFacts& facts);

// Whether choosing the item still acts: its handler checks again, as the menu may have been
// opened before the state changed.
bool ActionAllowed(int item, const MainWindowFacts& facts);
// Whether the handler refreshes the menu and buttons afterwards (not for saving, which changes neither).
bool ActionRefreshesWindow(int item);

// The polling item: "Включить…" while polling is off, "Выключить…" while it is on.
inline constexpr const char* kStopPollingText = "Выключить обновление показаний";
// The line under the status while a fuel sensor's link stands: whether polling is on, so a
// write that ends it is seen; empty otherwise.
std::string PollingLine(const MainWindowFacts& facts);

bool CanRequestLog(const MainWindowFacts& facts);
// Why "Прочитать лог датчика..." is greyed while a sensor is ready; empty when it is not.
std::string LogRequestHint(const MainWindowFacts& facts);

// ---- connection menu -----------------------------------------------------------------------

struct ConnectionChoice {
  bool webChecked;
  std::string webText;  // item 1: "WEB" and the server's address, so it can be seen
  std::string portText;  // item 2: the tracker's port, or "USB" when none is attached
  bool portEnabled;
  bool portChecked;
  std::string label;  // the text beside the menu button
};
// The menu's items by number as OnConnectionMenu takes them.
enum ConnectionMenuItem : int { kConnWeb = 1, kConnUsb = 2, kConnServerAddress = 3 };
inline constexpr char kServerAddressItem[] = "Адрес сервера...";
// The USB item stays selectable with no tracker attached: connecting then says so and offers WEB.
ConnectionChoice ConnectionChoiceFor(bool usbMode, const std::string& trackerPort, const std::string& serverAddress);
bool ConnectionMenuAllowed(int32_t state);
// The tracker's port is looked for again (each second) only while no link is being made.
bool FollowsTrackerPort(int32_t state);
// USB mode at start: the serial mode was chosen last, attached or not (an absent tracker is
// reported when connecting, never replaced by the server without a word).
bool StartsInUsbMode(int settingsMode);
// The question when connecting in USB mode with no tracker attached.
std::string NoTrackerQuestion();
// The question after the server refused the tracker's ID or password (`why` as the status says).
std::string TrackerPasswordQuestion(const std::string& why);
std::string ServerAddressQuestion();

// ---- pages and command-entry mode ----------------------------------------------------------

struct PageChoice {
  std::vector<MainPage> shown;  // shown first, then `selected` is selected, then `hidden` hidden
  MainPage selected;
  std::vector<MainPage> hidden;
};
PageChoice PagesForSensorType(int type);
// Whether a new sensor type is on the other side of the fuel / tilt divide.
bool PagesChangeWithType(int oldType, int newType);

// The controls (and the "Все параметры" page) that command-entry mode shows.
extern const std::array<int, 4> kCommandControls;

struct KeyOutcome {
  bool consumed;
  bool toggleCommandMode;
};
// A key press code is the key code plus 0x10000; F6 is consumed whatever the modifiers.
KeyOutcome MainWindowKey(uint32_t code, bool ctrlHeld, bool shiftHeld);
constexpr uint32_t kKeyF6Pressed = 0x10075;

// ---- value displays ------------------------------------------------------------------------

struct ValueDisplay {
  int id;          // control
  uint32_t value;  // catalogue index of the value shown
};
// The tilt sensor's value display shows its angle value instead of the fuel value.
std::array<ValueDisplay, 6> ValueDisplaysFor(int sensorType);
// The level display turns light red while polling sees the level change.
bool LevelHighlighted(int32_t pollPeriod, bool pollChanged);
// The readings on screen are old (greyed) from the loss of the link until the sensor's next
// values arrive: `stale` as it was, the state now, whether this notice brings values.
bool ReadingsStale(bool stale, int32_t state, bool valuesArrived);

// ---- texts and questions -------------------------------------------------------------------

inline constexpr const char* kPromptEntries = "Ожидается ввод параметров связи...";
// The question before dropping the link, or null when none is needed.
const char* DisconnectQuestion(int32_t state);
const char* CloseQuestion(int32_t state);

}  // namespace zentrel
