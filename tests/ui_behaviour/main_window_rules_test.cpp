/*
 * Checks the pure rule functions behind the main window. They cover which buttons each connection
 * state shows and enables, and how each actions-menu item's enabled flag, text, tooltip, shortcut
 * and presence follow the state, sensor type, tracker, polling and log facts. They also cover what
 * the connection menu, pages, key handling, value displays and confirmation questions produce.
 * Most tests start from ReadyFuel, change one or two facts and sweep every state and every entry
 * of kSensorTypes, so the rules are pinned case by case. ActionItemState (what the menu shows) and
 * ActionAllowed (the re-check when an item fires) are checked side by side, and the tests fix
 * where the two differ.
 */
#include "ui/behaviour/main_window_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "sensor_control/settings.h"
#include "sensor_data/sensor_log.h"

namespace zentrel {
namespace {

// Loops from 0 to kAllStates rely on the state constants being consecutive from 0 with
// kStateFinished last; the button table below holds one row per state in that order.
constexpr int kAllStates = kStateFinished + 1;
// kSensorUnknown is included, so every sweep also covers a sensor whose type was not identified.
const int kSensorTypes[] = {kSensorUnknown, kSensorFuel, kSensorET, kSensorEL, kSensorTilt, kSensorEH};

// A ready fuel sensor behind a Kyrrel-4 that can hand over its log.
MainWindowFacts ReadyFuel() {
  // Fields not set here keep MainWindowFacts' defaults, such as pollPeriod, commandMode and
  // logValidity, which later tests set themselves.
  MainWindowFacts f;
  f.state = kStateReady;
  f.sensorType = kSensorFuel;
  // Tracker kind 4 with software version 96 is the lowest pairing the log-request cases accept;
  // the same kind with version 95 is refused.
  f.trackerKind = 4;
  f.softwareVersion = 96;
  return f;
}

// ---- buttons --------------------------------------------------------------------------------

struct ButtonRow {
  // visible / enabled, one pair per button, written out for each state.
  bool connVis, connEn, connectVis, connectEn, discVis, discEn, findVis, findEn, actVis, actEn;
};

// The actions menu is there without a sensor too (its open items need none); "Найти датчик"
// takes its place only when the sensor was not found.
TEST(MainButtons, EveryStateShowsAndEnablesItsButtons) {
  // Each row is five visible/enabled pairs in ButtonRow's field order, written as 0/1. Idle's row
  // {1,1,1,1,0,0,0,1,1,1} reads: connection menu shown and usable, connect shown and usable,
  // disconnect hidden, find-sensor hidden yet enabled, actions menu shown and usable. Find-sensor
  // stays enabled in every row, and only SensorNotFound makes it visible, where it hides the
  // actions menu.
  const ButtonRow rows[kAllStates] = {
      /* Idle                */ {1, 1, 1, 1, 0, 0, 0, 1, 1, 1},
      /* WaitLink            */ {1, 0, 0, 0, 1, 1, 0, 1, 1, 1},
      /* IdentifyTracker     */ {1, 0, 0, 0, 1, 1, 0, 1, 1, 1},
      /* SetupTracker        */ {1, 0, 0, 0, 1, 1, 0, 1, 1, 1},
      /* ScanSensor          */ {1, 0, 0, 0, 1, 1, 0, 1, 1, 1},
      /* SensorNotFound      */ {1, 0, 0, 0, 1, 1, 1, 1, 0, 1},
      /* PrepareBluetooth    */ {1, 0, 0, 0, 1, 1, 0, 1, 1, 1},
      /* ConnectBle          */ {1, 0, 0, 0, 1, 1, 0, 1, 1, 1},
      /* DiscoverServices    */ {1, 0, 0, 0, 1, 1, 0, 1, 1, 1},
      /* EnableNotifications */ {1, 0, 0, 0, 1, 1, 0, 1, 1, 1},
      /* ReadSettings        */ {1, 0, 0, 0, 1, 1, 0, 1, 1, 1},
      /* Ready               */ {1, 0, 0, 0, 1, 1, 0, 1, 1, 1},
      /* SendSensorCommand   */ {1, 0, 0, 0, 1, 1, 0, 1, 1, 1},
      /* ReadSensorLog       */ {1, 0, 0, 0, 1, 1, 0, 1, 1, 1},
      /* Finished            */ {1, 0, 0, 0, 1, 1, 0, 1, 1, 1},
  };
  for (int state = 0; state < kAllStates; ++state) {
    SCOPED_TRACE("state " + std::to_string(state));
    const ButtonRow& r = rows[state];
    // want starts with all five buttons, and each rule returned erases its id. The final empty
    // check therefore catches a missing button, and the count check catches an unknown or repeated
    // id.
    std::map<int, std::pair<bool, bool>> want = {{kIdConnectionMenu, {r.connVis, r.connEn}},
                                                 {kIdConnect, {r.connectVis, r.connectEn}},
                                                 {kIdDisconnect, {r.discVis, r.discEn}},
                                                 {kIdFindSensor, {r.findVis, r.findEn}},
                                                 {kIdActionsMenu, {r.actVis, r.actEn}}};
    for (const ControlRule& c : MainButtonsFor(state)) {
      // ASSERT ends the test at the first unexpected id, because the want[c.id] lookups below
      // would otherwise insert a default entry for it.
      ASSERT_TRUE(want.count(c.id)) << c.id;
      EXPECT_EQ(c.visible, want[c.id].first) << c.id;
      EXPECT_EQ(c.enabled, want[c.id].second) << c.id;
      want.erase(c.id);
    }
    EXPECT_TRUE(want.empty());
  }
}

// ---- actions menu ---------------------------------------------------------------------------

TEST(ActionsMenu, ItemsInOrderWithSeparatorsBetweenTheGroups) {
  std::string layout;
  // Builds a one-line picture of the menu: each item number plus a space, with '|' before an item
  // that starts a new group. The expected string fixes both the order and where the separators
  // fall.
  for (const MenuItemEntry& e : kActionsMenuItems) layout += std::string(e.separatorBefore ? "|" : "") + std::to_string(e.item) + " ";
  // The list holds 14 entries; 9 does not appear, and 15 sits between 12 and 13.
  EXPECT_EQ(layout, "1 2 |3 |4 5 |6 7 8 10 11 |12 15 |13 14 ");
  // With 14 entries, back() and index 13 are the same item, so both checks must agree.
  EXPECT_STREQ(kActionsMenuItems.back().text, "Сравнить с профилем...");
  EXPECT_STREQ(kActionsMenuItems[0].text, "Прочитать показания");
  EXPECT_STREQ(kActionsMenuItems[5].text, "Прочитать лог датчика...");
  EXPECT_STREQ(kActionsMenuItems[10].text, "Тарировка бака...");
  EXPECT_STREQ(kActionsMenuItems[11].text, "Открыть тарировку...");
  EXPECT_STREQ(kActionsMenuItems[12].text, "История настроек...");
  EXPECT_STREQ(kActionsMenuItems[13].text, "Сравнить с профилем...");
  // The send-command item is kept outside kActionsMenuItems; whether it appears is decided by
  // ActionItemState's present flag, tested below.
  EXPECT_STREQ(kSendCommandItem.text, "Послать команду...");
  EXPECT_EQ(kSendCommandItem.item, kActSendCommand);
}

// Items that follow the state and the sensor type alone, over every state and type.
TEST(ActionsMenu, StateAndTypeItemsOverEveryStateAndType) {
  for (int state = 0; state < kAllStates; ++state) {
    for (int type : kSensorTypes) {
      SCOPED_TRACE("state " + std::to_string(state) + " type " + std::to_string(type));
      MainWindowFacts f = ReadyFuel();
      f.state = state;
      f.sensorType = type;
      // The expectations are written as formulas over these two flags, so each of the
      // state-by-type combinations gets its own expected value.
      const bool ready = state == kStateReady;
      const bool fuel = type == kSensorFuel;
      EXPECT_EQ(ActionItemState(kActReadData, f).enabled, ready && fuel);
      EXPECT_EQ(ActionItemState(kActCalibrationMode, f).enabled, ready && fuel);
      EXPECT_EQ(ActionItemState(kActTankCalibration, f).enabled, ready && fuel);
      EXPECT_EQ(ActionAllowed(kActTankCalibration, f), ready && fuel);
      // Starting polling is also enabled in ReadSettings, the state before Ready, but still only
      // for a fuel sensor.
      EXPECT_EQ(ActionItemState(kActStartPolling, f).enabled, (ready || state == kStateReadSettings) && fuel);
      // The password items need Ready alone, whatever the sensor type, unknown included.
      EXPECT_EQ(ActionItemState(kActCheckPassword, f).enabled, ready);
      EXPECT_EQ(ActionItemState(kActChangePassword, f).enabled, ready);
      // ReadyFuel's tracker facts satisfy the log request, so only state and type decide here; the
      // tracker conditions have their own test below.
      EXPECT_EQ(ActionItemState(kActRequestLog, f).enabled, ready && fuel);
      // Opening a saved log or tank session needs no sensor and is enabled in every state.
      EXPECT_TRUE(ActionItemState(kActOpenLog, f).enabled);
      EXPECT_TRUE(ActionItemState(kActOpenTankSession, f).enabled);
      // Shown beside the item in both renderers' menus.
      EXPECT_EQ(ActionItemState(kActOpenLog, f).shortcut, "Ctrl+O");
      EXPECT_EQ(ActionItemState(kActOpenTankSession, f).shortcut, "Ctrl+T");
      // An empty shortcut string means no shortcut is shown.
      EXPECT_EQ(ActionItemState(kActViewLog, f).shortcut, "");
      EXPECT_EQ(ActionItemState(kActSettingsHistory, f).enabled, ready);
      EXPECT_EQ(ActionItemState(kActCompareProfile, f).enabled, ready);
      EXPECT_EQ(ActionAllowed(kActSettingsHistory, f), ready);
      // The re-check of items 1 and 3 asks for Ready only.
      EXPECT_EQ(ActionAllowed(kActReadData, f), ready);
      EXPECT_EQ(ActionAllowed(kActCalibrationMode, f), ready);
      // For polling, the re-check agrees with the menu in every combination.
      EXPECT_EQ(ActionAllowed(kActStartPolling, f), ActionItemState(kActStartPolling, f).enabled);
    }
  }
}

TEST(ActionsMenu, PollingItemTogglesWhilePolling) {
  MainWindowFacts f = ReadyFuel();
  // With the default pollPeriod the item offers to start polling.
  EXPECT_EQ(ActionItemState(kActStartPolling, f).text, "Включить обновление показаний");
  // A period of 5 turns polling on for these facts.
  f.pollPeriod = 5;
  // SendSensorCommand is included: while polling, the stop item stays enabled there, although the
  // start formula in the sweep above gives false for that state.
  for (int32_t state : {kStateReadSettings, kStateReady, kStateSendSensorCommand}) {
    SCOPED_TRACE(state);
    f.state = state;
    EXPECT_EQ(ActionItemState(kActStartPolling, f).text, "Выключить обновление показаний");
    EXPECT_TRUE(ActionItemState(kActStartPolling, f).enabled);
    EXPECT_TRUE(ActionAllowed(kActStartPolling, f));
  }
  // Every other item keeps its menu text.
  for (const MenuItemEntry& entry : kActionsMenuItems)
    if (entry.item != kActStartPolling) {
      // Compared against the static menu text, so the polling item is the only one whose text
      // varies with the facts.
      EXPECT_EQ(ActionItemState(entry.item, f).text, entry.text);
    }
}

TEST(PollingLine, ShownWhileAFuelSensorsLinkStands) {
  MainWindowFacts f = ReadyFuel();
  EXPECT_EQ(PollingLine(f), "Обновление показаний выключено");
  f.pollPeriod = 5;
  // The period is written into the line in seconds.
  EXPECT_EQ(PollingLine(f), "Обновление показаний включено (каждые 5 с)");
  // These states show no line at all, even with a period set.
  for (int32_t state : {kStateIdle, kStateWaitLink, kStateScanSensor, kStateFinished}) {
    f.state = state;
    EXPECT_EQ(PollingLine(f), "") << state;
  }
  // f is reset so the tilt check runs in Ready with polling off: a non-fuel type empties the line
  // even in Ready.
  f = ReadyFuel();
  f.sensorType = kSensorTilt;
  EXPECT_EQ(PollingLine(f), "");
}

TEST(ReadingsStale, FromTheLossUntilFreshValues) {
  for (int state = 0; state < kAllStates; ++state) {
    SCOPED_TRACE(state);
    // stands covers ReadSettings through ReadSensorLog. Outside that range the readings are stale
    // whatever the two flags are. Inside it, they are stale only when the first argument is true
    // and the third is false.
    const bool stands = state >= kStateReadSettings && state <= kStateReadSensorLog;
    EXPECT_EQ(ReadingsStale(false, state, false), !stands);
    EXPECT_EQ(ReadingsStale(false, state, true), !stands);
    EXPECT_EQ(ReadingsStale(true, state, false), true);
    EXPECT_EQ(ReadingsStale(true, state, true), !stands);
  }
}

// One log-request case: tracker kind, tracker software version, sensor type, the expected result
// and the expected tooltip, which is empty when the request is possible.
struct LogCase {
  int32_t trackerKind;
  uint32_t version;
  int type;
  bool can;
  const char* hint;
};

TEST(ActionsMenu, LogRequestNeedsAFuelSensorBehindARecentKyrrel4AndSaysWhy) {
  // Tracker kind 3 with version 120 is accepted too, and kind 2 is refused whatever its version.
  // Kind 4 needs version 96, so 95 gets a tooltip naming both numbers. A non-fuel type gets its
  // own reason.
  const LogCase cases[] = {
      {4, 96, kSensorFuel, true, ""},
      {3, 120, kSensorFuel, true, ""},
      {4, 95, kSensorFuel, false, "ПО трекера версии 95: для чтения лога датчика нужна версия 96 или выше"},
      {2, 120, kSensorFuel, false, "Лог датчика читается только через трекер Kyrrel-4"},
      {4, 96, kSensorTilt, false, "Лог хранится только в датчике уровня топлива"},
      {4, 96, kSensorET, false, "Лог хранится только в датчике уровня топлива"},
  };
  for (const LogCase& c : cases) {
    // The hint doubles as the trace label; it is empty for the accepted cases.
    SCOPED_TRACE(c.hint);
    MainWindowFacts f = ReadyFuel();
    f.trackerKind = c.trackerKind;
    f.softwareVersion = c.version;
    f.sensorType = c.type;
    EXPECT_EQ(CanRequestLog(f), c.can);
    EXPECT_EQ(ActionItemState(kActRequestLog, f).enabled, c.can);
    EXPECT_EQ(ActionItemState(kActRequestLog, f).tooltip, c.hint);
    EXPECT_EQ(ActionAllowed(kActRequestLog, f), c.can);
    // Waiting cures the state: outside Ready no reason is given.
    f.state = kStateSendSensorCommand;
    EXPECT_FALSE(CanRequestLog(f));
    EXPECT_EQ(LogRequestHint(f), "");
  }
}

TEST(ActionsMenu, LogItemsFollowTheLogValidity) {
  const struct {
    uint32_t validity;
    bool save, raw;
  } cases[] = {{kLogNone, false, false}, {kLogUnusable, false, true}, {kLogRefused, false, true},
               {kLogPartly, true, true}, {kLogValid, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.validity);
    for (int state : {kStateIdle, kStateReady, kStateFinished}) {
      // Default facts are used, and Idle and Finished give the same results as Ready, so these
      // items depend on the log validity alone.
      MainWindowFacts f;
      f.state = state;
      f.logValidity = c.validity;
      EXPECT_EQ(ActionItemState(kActSaveLog, f).enabled, c.save);
      EXPECT_EQ(ActionItemState(kActViewLog, f).enabled, c.save);
      EXPECT_EQ(ActionItemState(kActSaveRawLog, f).enabled, c.raw);
      EXPECT_EQ(ActionAllowed(kActSaveLog, f), c.save);
      EXPECT_EQ(ActionAllowed(kActSaveRawLog, f), c.raw);
    }
  }
  // Both save actions are marked as not refreshing the window, while the password change is.
  EXPECT_FALSE(ActionRefreshesWindow(kActSaveLog));
  EXPECT_FALSE(ActionRefreshesWindow(kActSaveRawLog));
  EXPECT_TRUE(ActionRefreshesWindow(kActChangePassword));
}

TEST(ActionsMenu, CommandItemOnlyInCommandEntryModeAndActsOnlyWhenReady) {
  for (bool mode : {false, true}) {
    for (int state = 0; state < kAllStates; ++state) {
      MainWindowFacts f = ReadyFuel();
      f.state = state;
      f.commandMode = mode;
      // present follows command mode alone, in every state.
      EXPECT_EQ(ActionItemState(kActSendCommand, f).present, mode);
      EXPECT_EQ(ActionAllowed(kActSendCommand, f), mode && state == kStateReady) << state;
    }
  }
  // An id past kActLastItem is reported absent and id 0 is never allowed, so ids outside the item
  // range are rejected at both ends.
  EXPECT_FALSE(ActionItemState(kActLastItem + 1, ReadyFuel()).present);
  EXPECT_FALSE(ActionAllowed(0, ReadyFuel()));
}

// ---- connection menu ------------------------------------------------------------------------

TEST(ConnectionMenu, ChoiceFollowsModeAndPort) {
  // Without USB mode the web entry is checked and labelled with the server address. The port entry
  // falls back to the text USB when no port is known.
  ConnectionChoice none = ConnectionChoiceFor(false, "", "cfg.example.net:5455");
  EXPECT_TRUE(none.webChecked);
  EXPECT_EQ(none.webText, "WEB (cfg.example.net:5455)");
  EXPECT_EQ(none.portText, "USB");
  EXPECT_TRUE(none.portEnabled);  // connecting then says the tracker is absent
  EXPECT_FALSE(none.portChecked);
  EXPECT_EQ(none.label, "WEB");

  // With USB mode and a known port, the port's name replaces USB in both the menu text and the
  // label.
  ConnectionChoice usb = ConnectionChoiceFor(true, "/dev/ttyACM0", "h:1");
  EXPECT_FALSE(usb.webChecked);
  EXPECT_EQ(usb.portText, "/dev/ttyACM0");
  EXPECT_TRUE(usb.portEnabled);
  EXPECT_TRUE(usb.portChecked);
  EXPECT_EQ(usb.label, "/dev/ttyACM0");
  // USB mode without a port keeps the generic label.
  EXPECT_EQ(ConnectionChoiceFor(true, "", "h:1").label, "USB");

  // A known port does not change the label while web mode is chosen.
  EXPECT_EQ(ConnectionChoiceFor(false, "/dev/ttyACM0", "h:1").label, "WEB");
  for (int state = 0; state < kAllStates; ++state) {
    // Both the connection menu and following the tracker's port are limited to Idle.
    EXPECT_EQ(ConnectionMenuAllowed(state), state == kStateIdle);
    EXPECT_EQ(FollowsTrackerPort(state), state == kStateIdle);
  }
  // The serial mode chosen last stays, attached or not: an absent tracker is said, not replaced.
  EXPECT_TRUE(StartsInUsbMode(kModeSerial));
  EXPECT_FALSE(StartsInUsbMode(kModeServer));
}

// ---- pages, key, displays, questions --------------------------------------------------------

TEST(Pages, EachSensorTypeShowsItsPages) {
  // Only a tilt sensor gets the tilt page; every other type, unknown included, gets the fuel and
  // table pages with fuel selected. PagesChangeWithType is true exactly when one of the two types
  // is tilt and the other is not, so switching between two non-tilt types keeps the pages.
  for (int type : kSensorTypes) {
    SCOPED_TRACE(type);
    const PageChoice c = PagesForSensorType(type);
    if (type == kSensorTilt) {
      EXPECT_EQ(c.shown, std::vector<MainPage>({kPageTilt}));
      EXPECT_EQ(c.selected, kPageTilt);
      EXPECT_EQ(c.hidden, std::vector<MainPage>({kPageFuel, kPageTable}));
    } else {
      EXPECT_EQ(c.shown, std::vector<MainPage>({kPageFuel, kPageTable}));
      EXPECT_EQ(c.selected, kPageFuel);
      EXPECT_EQ(c.hidden, std::vector<MainPage>({kPageTilt}));
    }
    for (int other : kSensorTypes)
      EXPECT_EQ(PagesChangeWithType(type, other), (type == kSensorTilt) != (other == kSensorTilt)) << other;
  }
}

TEST(CommandEntryKey, OnlyCtrlShiftF6TogglesAndF6IsAlwaysTaken) {
  const struct {
    uint32_t code;
    bool ctrl, shift, consumed, toggle;
  } cases[] = {
      {0x10075, true, true, true, true},    {0x10075, false, false, true, false}, {0x10075, true, false, true, false},
      {0x10075, false, true, true, false},  {0x00075, true, true, false, false},  {0x10074, true, true, false, false},
  };
  // Only the first code with both Ctrl and Shift toggles command mode. That code is consumed with
  // any modifiers, while the two other codes are left alone even with both modifiers held.
  for (const auto& c : cases) {
    const KeyOutcome k = MainWindowKey(c.code, c.ctrl, c.shift);
    EXPECT_EQ(k.consumed, c.consumed) << std::hex << c.code << c.ctrl << c.shift;
    EXPECT_EQ(k.toggleCommandMode, c.toggle) << std::hex << c.code << c.ctrl << c.shift;
  }
  // kCommandControls names the four command-mode controls in this order.
  EXPECT_EQ(kCommandControls, (std::array<int, 4>{kIdLastCommandLabel, kIdLastCommand, kIdAnswerLabel, kIdLastAnswer}));
}

TEST(ValueDisplays, TiltSensorShowsItsAngleInTheValueField) {
  for (int type : kSensorTypes) {
    std::map<int, uint32_t> shown;
    // Collecting into a map makes the comparison independent of order and catches missing or extra
    // ids.
    for (const ValueDisplay& d : ValueDisplaysFor(type)) shown[d.id] = d.value;
    // Every type maps the same six display ids; only kIdValue differs, 10 for tilt and 5 for every
    // other type.
    const std::map<int, uint32_t> want = {{kIdSensorType, 141}, {kIdFirmware, 140}, {kIdValue, type == kSensorTilt ? 10u : 5u},
                                          {kIdLevel, 1},        {kIdTemperature, 0}, {kIdVoltage, 11}};
    EXPECT_EQ(shown, want) << type;
  }
  EXPECT_TRUE(LevelHighlighted(1000, true));
  EXPECT_FALSE(LevelHighlighted(1000, false));
  // A zero level is not highlighted even when the flag is set.
  EXPECT_FALSE(LevelHighlighted(0, true));
}

TEST(Questions, DisconnectAsksOnceTheSensorIsBeingReachedAndClosingWhileNotIdle) {
  for (int state = 0; state < kAllStates; ++state) {
    SCOPED_TRACE(state);
    const char* disconnect = DisconnectQuestion(state);
    // Disconnect asks from ConnectBle through ReadSensorLog. The earlier states, including
    // SensorNotFound and PrepareBluetooth, and Finished disconnect without a question.
    if (state >= kStateConnectBle && state <= kStateReadSensorLog) {
      ASSERT_NE(disconnect, nullptr);
      EXPECT_STREQ(disconnect, "Разорвать соединение с датчиком?");
    } else {
      EXPECT_EQ(disconnect, nullptr);
    }
    const char* close = CloseQuestion(state);
    // Closing asks in every state except Idle, Finished included.
    if (state == kStateIdle) {
      EXPECT_EQ(close, nullptr);
    } else {
      ASSERT_NE(close, nullptr);
      EXPECT_STREQ(close, "Завершить работу?");
    }
  }
}

}  // namespace
}  // namespace zentrel
