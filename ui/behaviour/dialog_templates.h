#pragma once
// Dialog templates: every dialog of the program is described once as a list of controls placed in
// dialog units (a quarter of the font's average character width, an eighth of its height), so
// the windows keep their designed proportions with whatever font the desktop gives them. This is
// plain data: each renderer builds its own controls from it and finds them again by numeric id.
#include <cstdint>
#include <span>

namespace zentrel {

enum class CtlKind : uint8_t {
  Label,               // left-aligned static text
  LabelCentre,         // centred static text
  LabelRight,          // right-aligned static text
  FramedLabel,         // centred static text with a sunken frame
  StatusLine,          // centred static text on the lines its height holds; the last one ends
                       // with an ellipsis when more is left (the tooltip has the whole text)
  WrappingLabel,       // the same, left-aligned
  Edit,                // single-line edit
  EditPassword,        // edit that hides what is typed
  EditDigits,          // edit that accepts decimal digits only
  EditReadOnlyCentre,  // read-only, centred edit (a value display)
  PushButton,
  DefaultButton,       // the button Enter presses
  MenuButton,          // push button that drops a popup menu
  GroupBox,
  RadioFirst,          // first radio button of a group
  Radio,               // further radio button of the group started last
  CheckBox,
  ProgressBar,         // a bar filled to a share (0 to 1000); no text of its own
  Custom,              // a control the dialog supplies itself (picture, tab control, list)
};

// Static texts share this id, as they are never addressed.
constexpr int kStaticId = -1;

struct CtlTemplate {
  int id;
  CtlKind kind;
  const char* text;  // UTF-8
  int x, y, cx, cy;  // dialog units
};

struct DialogTemplate {
  int id;
  const char* caption;  // UTF-8
  int cx, cy;           // client size in dialog units
  int pointSize;        // dialog font size
  bool sizable;         // has a sizing border: controls and fonts follow the window's size
  bool child;           // a page: a borderless child of another dialog
  std::span<const CtlTemplate> controls;
};

// Layout entry bits of a resizable dialog (the control id is in bits 0-15).
constexpr uint32_t kLayoutFontMask = 0x000F0000;
constexpr uint32_t kLayoutLeftFollowsWidth = 0x00100000;
constexpr uint32_t kLayoutRightFollowsWidth = 0x00200000;
constexpr uint32_t kLayoutTopFollowsHeight = 0x00400000;
constexpr uint32_t kLayoutBottomFollowsHeight = 0x00800000;
constexpr uint32_t kLayoutFlagsMask = 0x0FFF0000;

// Control ids of the main window.
enum MainDialogId : int {
  kIdTab = 1001,
  kIdStatus = 1002,
  kIdConnect = 1121,
  kIdLogo = 1185,
  kIdDisconnect = 1210,
  kIdFindSensor = 1212,
  kIdLastCommand = 1213,
  kIdLastAnswer = 1214,
  kIdConnectionMenu = 1218,
  kIdConnectionChoice = 1219,
  kIdTrackerId = 1220,
  kIdTrackerPassword = 1221,
  kIdSensorId = 1222,
  kIdSensorPassword = 1223,
  kIdSensorType = 1227,
  kIdFirmware = 1228,
  kIdValue = 1229,
  kIdTemperature = 1231,
  kIdVoltage = 1232,
  kIdLastCommandLabel = 1233,
  kIdAnswerLabel = 1234,
  kIdActionsMenu = 1242,
  kIdLevel = 1243,
  kIdPortReason = 1250,  // why the tracker's port could not be opened, under the status line
  kIdProgress = 1251,    // how far the search or the log download has come, in the same row
  kIdProgressText = 1252,
};

// Entries of the parameter pages and the small dialogs, as both renderers address them. A radio
// pair's second button has the id after its first.
enum PageEntryId : int {
  kIdAlgorithmRadio = 1220,
  kIdRangeRadio = 1222,
  kIdThermalRadio = 1224,
  kIdSmoothing = 1226,
  kIdEmptyTank = 1227,
  kIdFullTank = 1228,
  kIdTiltMode = 1244,
  kIdLowerLevel = 1227,
  kIdUpperLevel = 1228,
  kIdOnTime = 1245,
  kIdOffTime = 1036,
  kIdExportTable = 1230,  // the calibration-table page: the sensor's own table to a file
};
enum SmallDialogEntryId : int {
  kIdOldPassword = 1239,
  kIdNewPassword = 1240,
  kIdFactoryPassword = 1241,
  kIdHoursRadio = 1248,
  kIdDaysRadio = 1249,
  kIdBlockCount = 1250,
  kIdCommandText = 1212,
  kIdQuestionText = 1260,  // the line questions: what is asked, and the answer
  kIdAnswerText = 1261,
};

// Buttons every small dialog shares.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

// Tab positions of the main window.
enum MainPage : int { kPageFuel = 0, kPageTable = 1, kPageTilt = 2, kPageAll = 3 };

// The pages in tab order with the string id of each title.
struct PageEntry {
  MainPage page;
  int titleId;
};
extern const PageEntry kMainPages[4];
// A title by its string id ("" for an unknown id). 232 is kept for the unused "more" page.
const char* UiString(int id);

extern const DialogTemplate kMainTemplate;
// The status line and the tab control follow the window's right and bottom edges; the level
// display uses the font 2.25 times as high. Ends with 0.
extern const uint32_t kMainLayout[4];

extern const DialogTemplate kMainParamTemplate;
extern const DialogTemplate kDuParamTemplate;
extern const DialogTemplate kRawTemplate;
extern const DialogTemplate kTarTemplate;
extern const DialogTemplate kPwdTemplate;
extern const DialogTemplate kLogReqTemplate;
extern const DialogTemplate kSetupTemplate;
// Line questions of the main window: the configuration server's address, and the tracker's
// password after the server refused it (the entry hides what is typed).
extern const DialogTemplate kServerAddressTemplate;
extern const DialogTemplate kTrackerPasswordTemplate;

}  // namespace zentrel
