#include "ui/win32/main_dialog.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "connections/system_error_words.h"
#include "foundation/file.h"
#include "foundation/text_codec.h"
#include "foundation/wide_text.h"
#include "sensor_data/catalogue.h"
#include "sensor_control/settings.h"
#include "tank/session_store.h"
#include "tests/support/fake_sensor_backend.h"
#include "tests/ui_win32/window_fixture.h"
#include "ui/behaviour/main_window_rules.h"
#include "ui/win32/lines_label.h"
#include "ui/win32/message_pump.h"

namespace zentrel::win32::test {
namespace {

constexpr int kReadParameters = 1098;  // fuel page: asks nothing, sends at once

// The main window over a scripted state machine, driven through the program's own message
// delivery, as a user's keys and the state machine's notices reach it.
class MainDialogTest : public WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    settings_.sensorType = sensorType_;
  }
  void Open() {
    dialog_ = std::make_unique<MainDialog>(sensor_, settings_, [] { return std::string(); });
    hwnd_ = dialog_->Create();
    ASSERT_NE(hwnd_, nullptr);
  }
  void TearDown() override {
    if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
    dialog_.reset();
    ResetKeys();
    WindowTest::TearDown();
  }
  // The state machine posts a notice; the thread's loop delivers it.
  void Notify(uint32_t bits) {
    ASSERT_TRUE(TMessageLoop::Current().PostMessage(sensor_.ownerWindow, sensor_.ownerMessage, bits, 0));
    Pump();
  }
  void Key(HWND target, UINT vk) {
    MSG msg{target, WM_KEYDOWN, vk, 1, static_cast<DWORD>(GetMessageTime()), {}};
    DeliverMessage(dialog_.get(), msg);
    msg.message = WM_KEYUP;
    msg.lParam = static_cast<LPARAM>(0xC0000001);
    DeliverMessage(dialog_.get(), msg);
    Pump();
  }
  static void HoldKeys(std::initializer_list<int> keys) {
    BYTE state[256] = {};
    for (int k : keys) state[k] = 0x80;
    SetKeyboardState(state);
  }
  static void ResetKeys() {
    BYTE state[256] = {};
    SetKeyboardState(state);
  }
  HWND Item(int id) const { return GetDlgItem(hwnd_, id); }
  HWND PageItem(int id) const { return GetDlgItem(dialog_->Tabs().CurrentPage()->Hwnd(), id); }
  bool Shown(int id) const { return HasStyle(Item(id), WS_VISIBLE); }
  int TabCount() const { return TabCtrl_GetItemCount(Item(kIdTab)); }
  void BecomeReady() {
    sensor_.state = kStateReady;
    Notify(kNoticeStatus);
  }

  int sensorType_ = 1;
  zentrel::test::FakeSensor sensor_;
  Settings settings_;
  std::unique_ptr<MainDialog> dialog_;
  HWND hwnd_ = nullptr;
};

TEST_F(MainDialogTest, OpensAsTheTemplatesWindowWithTheFirstState) {
  Open();
  const std::wstring caption = WindowTextW(hwnd_);
  EXPECT_EQ(caption.rfind(WideFromUtf8(kMainTemplate.caption), 0), 0u);
  EXPECT_EQ(caption.substr(caption.size() - 6), L" 1.5.1");
  EXPECT_EQ(sensor_.initialised, 1);
  EXPECT_NE(sensor_.ownerWindow, 0u);
  EXPECT_EQ(WindowTextUtf8(Item(kIdStatus)), kPromptEntries);
  // Set while the window was still hidden: the command row and the link buttons are away.
  for (int id : kCommandControls)
    EXPECT_FALSE(Shown(id)) << id;
  EXPECT_TRUE(Shown(kIdConnect));
  EXPECT_FALSE(Shown(kIdDisconnect));
  // The actions menu is there without a sensor (opening a saved log or session needs none).
  EXPECT_TRUE(Shown(kIdActionsMenu));
  EXPECT_FALSE(Shown(kIdFindSensor));
  EXPECT_EQ(TabCount(), 2);
}

TEST_F(MainDialogTest, NoticesReachTheWindowThroughTheThreadsQueue) {
  Open();
  sensor_.status = Utf8ToCp1251("Поиск датчика...");
  sensor_.state = kStateScanSensor;
  Notify(kNoticeStatus);
  EXPECT_EQ(WindowTextUtf8(Item(kIdStatus)), "Поиск датчика...");
  EXPECT_TRUE(Shown(kIdDisconnect));
  EXPECT_FALSE(Shown(kIdConnect));
}

// Answers the page's question with OK from a timer, as a user would, after a polling notice has
// changed the values while the box was open; notes the question's text.
struct QuestionDuringPolling {
  static inline zentrel::test::FakeSensor* sensor = nullptr;
  static inline HWND owner = nullptr;
  static inline std::wstring text;
  static BOOL CALLBACK FindBox(HWND window, LPARAM found) {
    wchar_t cls[16] = {};
    GetClassNameW(window, cls, 16);
    if (std::wstring(cls) != L"#32770" || GetWindow(window, GW_OWNER) != owner) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  static void CALLBACK Press(HWND, UINT, UINT_PTR id, DWORD) {
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&box));
    if (!box) return;
    KillTimer(nullptr, id);
    text = WindowTextW(GetDlgItem(box, 0xFFFF));
    sensor->SetValue(kParamLK, "3850");
    sensor->SetValue(kParamHK, "62000");
    TMessageLoop::Current().PostMessage(sensor->ownerWindow, sensor->ownerMessage, kNoticeValues, 0);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  }
};

// Typed slowly while polling notices reload the page, then written while a notice arrives during
// the question: the typed value stays, is named in the question and is what gets written.
TEST_F(MainDialogTest, PollingKeepsTypedEntriesAndTheConfirmedValueIsWritten) {
  sensor_.SetValue(kParamLK, "3850");
  sensor_.SetValue(kParamHK, "60000");
  Open();
  BecomeReady();
  Notify(kNoticeValues);
  HWND empty = PageItem(kIdEmptyTank);
  ASSERT_EQ(WindowTextUtf8(empty), "3850");
  SendMessageW(empty, EM_SETSEL, 0, -1);
  for (wchar_t c : std::wstring(L"4000")) {
    SendMessageW(empty, WM_CHAR, c, 1);
    Notify(kNoticeValues | kNoticeStatus);
  }
  EXPECT_EQ(WindowTextUtf8(empty), "4000");
  sensor_.SetValue(kParamHK, "61000");
  Notify(kNoticeValues);
  EXPECT_EQ(WindowTextUtf8(PageItem(kIdFullTank)), "61000");  // left alone, so it follows

  QuestionDuringPolling::sensor = &sensor_;
  QuestionDuringPolling::owner = hwnd_;
  SetTimer(nullptr, 0, 50, QuestionDuringPolling::Press);
  SendMessageW(PageItem(1100), BM_CLICK, 0, 0);  // "Ручная калибровка"
  Pump();
  EXPECT_NE(QuestionDuringPolling::text.find(L"Пустой бак: 4000\r\nПолный бак: 61000"), std::wstring::npos)
      << Utf8FromWide(QuestionDuringPolling::text);
  EXPECT_EQ(sensor_.LastCall(), "Param:4");
  EXPECT_EQ(sensor_.params.IntValue(kParamLK), 4000);
  EXPECT_EQ(sensor_.params.IntValue(kParamHK), 61000);
}

// What the tip window is told when it asks the main window for a label's text, as it asks
// before showing.
std::wstring TipAsked(HWND window, const LabelTips& tips, HWND control) {
  NMTTDISPINFOW info{};
  info.hdr.hwndFrom = tips.Window();
  info.hdr.idFrom = reinterpret_cast<UINT_PTR>(control);
  info.hdr.code = TTN_GETDISPINFOW;
  SendMessageW(window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
  return info.lpszText && info.lpszText != LPSTR_TEXTCALLBACKW ? std::wstring(info.lpszText) : std::wstring();
}

// A label too narrow for its text ends it with an ellipsis: its tip then holds the whole text —
// the value displays, the labels of the pages and the link reasons alike.
TEST_F(MainDialogTest, ALabelCutByItsEllipsisShowsTheWholeTextInItsTip) {
  Open();
  ASSERT_NE(dialog_->Tips().Window(), nullptr);
  const std::string longFirmware = "Версия 1.2.3 от 2026-12-01, сборка для баков с двумя датчиками";
  dialog_->SetText(kIdFirmware, "1.2");
  EXPECT_EQ(TipAsked(hwnd_, dialog_->Tips(), Item(kIdFirmware)), L"") << "a text that fits needs no tip";
  dialog_->SetText(kIdFirmware, longFirmware);
  EXPECT_EQ(TipAsked(hwnd_, dialog_->Tips(), Item(kIdFirmware)), WideFromUtf8(longFirmware));

  HWND pageLabel = nullptr;  // the first ellipsis label of the fuel page
  EnumChildWindows(
      dialog_->Tabs().CurrentPage()->Hwnd(),
      [](HWND child, LPARAM found) -> BOOL {
        wchar_t kind[16] = {};
        GetClassNameW(child, kind, 16);
        if (lstrcmpiW(kind, L"Static") != 0 || (GetWindowLongPtrW(child, GWL_STYLE) & SS_ELLIPSISMASK) != SS_ENDELLIPSIS)
          return TRUE;
        *reinterpret_cast<HWND*>(found) = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&pageLabel));
  ASSERT_NE(pageLabel, nullptr);
  const std::wstring longLabel = L"Значение для пустого бака при пустом баке в единицах датчика";
  SetWindowTextW(pageLabel, longLabel.c_str());
  EXPECT_EQ(TipAsked(hwnd_, dialog_->Tips(), pageLabel), longLabel);

  dialog_->SetTooltip(kIdPortReason, "нет доступа к порту");  // a tip given on purpose wins
  dialog_->SetText(kIdPortReason, "нет");
  EXPECT_EQ(TipAsked(hwnd_, dialog_->Tips(), Item(kIdPortReason)), L"нет доступа к порту");
}

// The failure text under the buttons wraps onto its second line before anything is cut; a text
// that needs more lines than the label holds ends with an ellipsis and its tip has it whole.
TEST_F(MainDialogTest, AFailureTextWrapsOntoTwoLinesBeforeItIsCut) {
  Open();
  HWND reason = Item(kIdPortReason);
  ASSERT_TRUE(IsLinesLabel(reason));
  const std::string text = "Не удалось открыть COM3: порт занят — его держит другая программа "
                           "(терминал, другая копия ZentrelTool?)";
  dialog_->SetText(kIdPortReason, text);
  const FittedLines two = LinesOfLabel(reason);
  EXPECT_EQ(two.lines.size(), 2u);
  EXPECT_TRUE(two.whole);
  EXPECT_EQ(TipAsked(hwnd_, dialog_->Tips(), reason), L"") << "a text shown whole needs no tip";
  const std::string longer = text + " " + text + " " + text;
  dialog_->SetText(kIdPortReason, longer);
  const FittedLines cut = LinesOfLabel(reason);
  EXPECT_EQ(cut.lines.size(), 2u);
  EXPECT_FALSE(cut.whole);
  EXPECT_TRUE(cut.lines.back().ends_with("…")) << cut.lines.back();
  EXPECT_EQ(TipAsked(hwnd_, dialog_->Tips(), reason), WideFromUtf8(longer));
}

// Why the port or the server was not reached, under the status and in its tip: Russian, and the
// system's own words (an error without a text of ours) in the user's language, not English.
TEST_F(MainDialogTest, WhyThePortOrServerWouldNotOpenIsRussian) {
  struct Row {
    const char* name;
    const char* target;
    uint32_t error;
    const char* serverError;
    std::string reason;
  };
  const Row rows[] = {
      {"busy", "COM9", ERROR_SHARING_VIOLATION, "",
       "Не удалось открыть COM9: порт занят — его держит другая программа (терминал, другая копия ZentrelTool?)"},
      {"unplugged", "COM9", ERROR_FILE_NOT_FOUND, "",
       "Не удалось открыть COM9: устройство не найдено — трекер отключён? Проверьте кабель"},
      {"no tracker's port", "", ERROR_FILE_NOT_FOUND, "",
       "Трекер не подключён: порт трекера не найден — подключите трекер кабелем USB"},
      {"other", "COM9", ERROR_GEN_FAILURE, "",
       "Не удалось открыть COM9: " + SystemErrorWords(ERROR_GEN_FAILURE) +
           " — см. руководство, раздел «Порт трекера не открывается»"},
      {"server down", "cfg.example.net:5455", 0, "подключение: Connection refused",
       "Сервер cfg.example.net:5455 не принимает подключение: Connection refused"},
  };
  Open();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    settings_.connectionTarget = r.target;
    sensor_.state = kStateIdle;  // the line goes, so the next row's text is new
    sensor_.connectError = 0;
    sensor_.serverError.clear();
    Notify(kNoticeStatus);
    sensor_.state = kStateWaitLink;
    sensor_.connectError = r.error;
    sensor_.serverError = r.serverError;
    Notify(kNoticeStatus);
    EXPECT_EQ(WindowTextUtf8(Item(kIdPortReason)), r.reason);
    EXPECT_EQ(TipAsked(hwnd_, dialog_->Tips(), Item(kIdStatus)), WideFromUtf8(r.reason));
  }
  // The system's words are the user's language's: on an English system English, never forced.
  const LANGID language = GetUserDefaultUILanguage();
  wchar_t* own = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 ERROR_GEN_FAILURE, language, reinterpret_cast<wchar_t*>(&own), 0, nullptr);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(std::wstring(own).rfind(WideFromUtf8(SystemErrorWords(ERROR_GEN_FAILURE)), 0), 0u);
  LocalFree(own);
}

// Focus moved the way the keyboard moves it, so the button becomes the one Enter would press.
// Enter on "Подключиться к датчику" connects (here it asks for the missing sensor ID); on the
// page buttons it presses nothing.
TEST_F(MainDialogTest, EnterConnectsOnTheConnectButtonAndPressesNoPageButton) {
  Open();
  ShowWindow(hwnd_, SW_SHOWNA);
  SetActiveWindow(hwnd_);
  SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(kIdConnect)), TRUE);
  ASSERT_EQ(GetFocus(), Item(kIdConnect));
  Key(Item(kIdConnect), VK_RETURN);
  EXPECT_NE(WindowTextUtf8(Item(kIdStatus)), kPromptEntries);  // the connect asked for an entry

  BecomeReady();
  HWND button = PageItem(kReadParameters);
  ASSERT_TRUE(IsWindowEnabled(button));
  SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(button), TRUE);
  ASSERT_EQ(GetFocus(), button);
  Key(button, VK_RETURN);
  EXPECT_TRUE(sensor_.calls.empty()) << sensor_.LastCall();
  // The same button pressed by the user does send.
  SendMessageW(button, BM_CLICK, 0, 0);
  Pump();
  EXPECT_EQ(sensor_.calls.size(), 1u);
}

// The page sits in the window's keyboard order where the tab control is: after the connect
// button, before the controls under the pages.
TEST_F(MainDialogTest, TabGoesFromTheEntriesThroughConnectIntoThePage) {
  Open();
  ShowWindow(hwnd_, SW_SHOWNA);
  SetActiveWindow(hwnd_);
  HWND page = dialog_->Tabs().CurrentPage()->Hwnd();
  SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(kIdSensorPassword)), TRUE);
  Key(GetFocus(), VK_TAB);
  EXPECT_EQ(GetFocus(), Item(kIdConnect));
  Key(GetFocus(), VK_TAB);
  EXPECT_EQ(GetParent(GetFocus()), page);
  HoldKeys({VK_SHIFT});
  Key(GetFocus(), VK_TAB);
  EXPECT_EQ(GetFocus(), Item(kIdConnect));
}

TEST_F(MainDialogTest, AButtonThatGreysOutWithTheFocusPassesItOn) {
  Open();
  ShowWindow(hwnd_, SW_SHOWNA);
  SetActiveWindow(hwnd_);
  BecomeReady();
  HWND button = PageItem(kReadParameters);
  SetFocus(button);
  ASSERT_EQ(GetFocus(), button);
  sensor_.state = kStateSendSensorCommand;
  Notify(kNoticeStatus);
  EXPECT_FALSE(IsWindowEnabled(button));
  EXPECT_NE(GetFocus(), button);
  EXPECT_NE(GetFocus(), nullptr);
}

TEST_F(MainDialogTest, CtrlShiftF6ShowsTheCommandRowAndThePageOfAllValues) {
  Open();
  HoldKeys({VK_CONTROL, VK_SHIFT});
  Key(Item(kIdTrackerId), VK_F6);
  for (int id : kCommandControls)
    EXPECT_TRUE(Shown(id)) << id;
  EXPECT_EQ(TabCount(), 3);
  // F6 alone changes nothing.
  ResetKeys();
  Key(Item(kIdTrackerId), VK_F6);
  EXPECT_TRUE(Shown(kIdLastCommand));
  HoldKeys({VK_CONTROL, VK_SHIFT});
  Key(Item(kIdTrackerId), VK_F6);
  EXPECT_FALSE(Shown(kIdLastCommand));
  EXPECT_EQ(TabCount(), 2);
}

TEST_F(MainDialogTest, GoingAwayWithItsWindowOpenShutsTheStateMachineDown) {
  Open();
  dialog_.reset();
  EXPECT_FALSE(IsWindow(hwnd_));
  EXPECT_EQ(sensor_.shutdowns, 1);
}

// A stray Esc never quits; the close box does (asking only while a link stands).
TEST_F(MainDialogTest, EscapeNeverQuitsAndTheCloseBoxClosesWhileIdle) {
  Open();
  Key(Item(kIdSensorId), VK_ESCAPE);
  EXPECT_TRUE(IsWindow(hwnd_));
  EXPECT_EQ(sensor_.shutdowns, 0);
  SendMessageW(hwnd_, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(hwnd_));
  EXPECT_EQ(sensor_.shutdowns, 1);
}

TEST_F(MainDialogTest, EnterInTheTrackerPasswordConnects) {
  Open();
  dialog_->SetText(kIdTrackerId, "12345");
  dialog_->SetText(kIdTrackerPassword, "1234");
  dialog_->SetText(kIdSensorId, "E123456");
  SetFocus(Item(kIdTrackerPassword));
  Key(Item(kIdTrackerPassword), VK_RETURN);
  EXPECT_EQ(std::count(sensor_.calls.begin(), sensor_.calls.end(), "Start"), 1);
}

// Without a sensor: the stored session's points and checks, the export, and nothing that
// would need the sensor. The live window's place stays free.
TEST_F(MainDialogTest, AStoredTankSessionOpensInAWindowOfItsOwnThatNeverReachesTheSensor) {
  Open();
  const std::string dir = MakeTemporaryFolder("zentrel-stored-");
  const std::string path = dir + "\\E777777.json";
  tank::SessionParams p;
  p.sensorId = "E777777";
  ASSERT_TRUE(tank::SaveSession(path, tank::TankSession(p, {{400, 0, 0, false}, {700, 20, 60000, false}, {690, 40, 90000, true}})));
  std::string message;
  std::optional<StoredTankSession> stored = ReadStoredTankSession(path, path, message);
  ASSERT_TRUE(stored) << message;
  const size_t callsBefore = sensor_.calls.size();
  dialog_->ShowStoredTankSession(std::move(*stored));
  TankWindow* window = dialog_->StoredTankWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(dialog_->OpenTankWindow(), nullptr);
  const HWND tank = window->Hwnd();
  EXPECT_TRUE(IsWindowVisible(tank));
  EXPECT_EQ(WindowTextUtf8(GetDlgItem(tank, kIdTankStatus)), "Сохранённая тарировка: просмотр без датчика");
  EXPECT_EQ(SendMessageW(GetDlgItem(tank, kIdTankPoints), LB_GETCOUNT, 0, 0), 3);
  EXPECT_GT(SendMessageW(GetDlgItem(tank, kIdTankChecks), LB_GETCOUNT, 0, 0), 0);
  for (int id : {kIdTankBegin, kIdTankResume, kIdTankCapture, kIdTankDelete, kIdTankRedo, kIdTankPortion})
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(tank, id))) << id;
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(tank, kIdTankExport)));
  Key(GetDlgItem(tank, kIdTankPoints), VK_SPACE);
  EXPECT_EQ(window->Controller().Session()->Points().size(), 3u);
  EXPECT_EQ(sensor_.calls.size(), callsBefore);
  SendMessageW(tank, WM_CLOSE, 0, 0);
  Pump();
  EXPECT_EQ(dialog_->StoredTankWindow(), nullptr);
  DeleteFileW(WideFromUtf8(path).c_str());
  RemoveDirectoryW(WideFromUtf8(dir).c_str());
}

class TiltSensorMainDialogTest : public MainDialogTest {
protected:
  TiltSensorMainDialogTest() { sensorType_ = 4; }
};

TEST_F(TiltSensorMainDialogTest, ShowsOnlyTheTiltPage) {
  Open();
  ASSERT_EQ(TabCount(), 1);
  wchar_t title[64] = {};
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = title;
  item.cchTextMax = 64;
  SendMessageW(Item(kIdTab), TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_STREQ(title, L"Параметры ДУН");
  ASSERT_NE(dialog_->Tabs().CurrentPage(), nullptr);
  EXPECT_TRUE(HasStyle(dialog_->Tabs().CurrentPage()->Hwnd(), WS_VISIBLE));
  int shownPages = 0;
  for (HWND c = GetWindow(hwnd_, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    wchar_t cls[16] = {};
    GetClassNameW(c, cls, 16);
    if (std::wstring(cls) == L"#32770" && HasStyle(c, WS_VISIBLE)) ++shownPages;
  }
  EXPECT_EQ(shownPages, 1);
}

}  // namespace
}  // namespace zentrel::win32::test
