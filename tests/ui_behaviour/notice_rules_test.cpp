/*
 * Checks the rules that turn a notice's bit set into what the main window and its pages refresh,
 * and the texts shown for command results, log results and failed saves. The refresh test walks
 * every combination of the seven low bits, so each bit is shown to drive its fields without
 * affecting the others. The message tests pair each command kind and result code, and each log
 * validity, with the exact text the user sees, which is empty where nothing is shown.
 */
#include "ui/behaviour/notice_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "sensor_data/sensor_log.h"
#include "sensor_data/sensor_parameters.h"

namespace zentrel {
namespace {

// Every combination of the seven bits refreshes exactly what its bits name.
TEST(NoticeRefresh, EveryBitCombination) {
  // 0 to 0x7F covers every combination of bits 0 to 6; bit 0 alone drives both the status text and
  // the menus and buttons.
  for (uint32_t bits = 0; bits < 0x80; ++bits) {
    SCOPED_TRACE(bits);
    const NoticeRefresh r = MainWindowRefresh(bits);
    EXPECT_EQ(r.statusText, (bits & 0x01) != 0);
    EXPECT_EQ(r.menusAndButtons, (bits & 0x01) != 0);
    EXPECT_EQ(r.commandText, (bits & 0x02) != 0);
    EXPECT_EQ(r.answerText, (bits & 0x04) != 0);
    EXPECT_EQ(r.values, (bits & 0x08) != 0);
    EXPECT_EQ(r.passwordField, (bits & 0x10) != 0);
    EXPECT_EQ(r.commandResult, (bits & 0x20) != 0);
    EXPECT_EQ(r.logResult, (bits & 0x40) != 0);
    // Every page hears every notice, shown or hidden.
    EXPECT_EQ(r.pageBits, bits);
    // Pages react to only two bits: bit 3 reloads values and bit 0 updates buttons.
    const PageRefresh p = PageRefreshFor(bits);
    EXPECT_EQ(p.reloadValues, (bits & 0x08) != 0);
    EXPECT_EQ(p.updateButtons, (bits & 0x01) != 0);
  }
}

TEST(NoticeRefresh, StatusAnswerAndValuesLeaveTheCommandField) {
  // 0x0D sets bits 0, 2 and 3, leaving bit 1 (command text) clear.
  const NoticeRefresh r = MainWindowRefresh(0x0D);
  EXPECT_TRUE(r.statusText && r.answerText && r.values && r.menusAndButtons);
  EXPECT_FALSE(r.commandText || r.passwordField || r.commandResult || r.logResult);
}

TEST(PageButtons, OnlyWhileReady) {
  for (int32_t state = kStateIdle; state <= kStateFinished; ++state)
    EXPECT_EQ(PageButtonsEnabled(state), state == kStateReady) << state;
}

TEST(CommandResults, MessagesByKindAndCode) {
  // Every parameter-changing command shares this refusal text for any nonzero code, 1 or 2 here.
  const std::string refused = "Команда изменения параметров НЕ выполнена!";
  const struct {
    int32_t kind;
    int32_t code;
    bool reported;
    std::string text;
  } cases[] = {
      {CmdCheckPassword, 0, true, "Проверка пароля прошла успешно!"},
      {CmdCheckPassword, 1, true, "Проверка пароля НЕ прошла!"},
      {CmdCheckPassword, -1, true, ""},
      {CmdChangePassword, 0, true, "Пароль изменен!"},
      {CmdChangePassword, 3, true, "Пароль НЕ изменен!"},
      {CmdChangePassword, -1, true, ""},
      {CmdGetTable, 1, true, refused},
      {CmdSetMode, 1, true, refused},
      {CmdSetMode, 0, true, ""},
      {CmdSetCalibration, 2, true, refused},
      {CmdSetEmpty, 1, true, refused},
      {CmdSetFull, 1, true, refused},
      {CmdSF, 1, true, refused},
      {CmdSetTimes, 1, true, refused},
      {CmdSetTimes, -1, true, ""},
      {CmdSetHorizon, 1, true, refused},  // reported like the other parameter changes
      {CmdGetAll, 1, false, ""},
      {CmdGetData, 1, false, ""},
      {CmdGetLog, 1, false, ""},
      {static_cast<int32_t>(kCmdUser), 1, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.code));
    // reported says whether a kind has a result message at all. A reported kind can still give
    // empty text, as code -1 does and as success does for SetMode.
    const ResultMessage m = CommandResultMessage(c.kind, c.code);
    EXPECT_EQ(m.reported, c.reported);
    EXPECT_EQ(m.text, c.text);
  }
}

TEST(LogResults, MessagesByValidity) {
  EXPECT_EQ(LogResultMessage(kLogNone, 0, 0), "Принят недействительный файл лога!");
  // An unusable log gets the same text as no log, whatever block count is passed.
  EXPECT_EQ(LogResultMessage(kLogUnusable, 3, 0), "Принят недействительный файл лога!");
  // A refused log adds a password line in front, joined by a bare \r.
  EXPECT_EQ(LogResultMessage(kLogRefused, 0, 0),
            "При запросе лога был указан недействительный пароль!\rПринят недействительный файл лога!");
  // Partly valid and valid logs add a line after \r\n with the block and value counts passed in.
  EXPECT_EQ(LogResultMessage(kLogPartly, 24, 719),
            "Принят не полностью корректный файл лога!\r\nПринято: блоков (часов) - 24, действительных значений - 719.");
  EXPECT_EQ(LogResultMessage(kLogValid, 24, 720), "Файл лога успешно принят!\r\nПринято: блоков (часов) - 24, значений - 720.");
  // A validity outside the known set gives empty text.
  EXPECT_EQ(LogResultMessage(9, 1, 1), "");
  for (uint32_t v = kLogNone; v <= kLogValid; ++v) EXPECT_EQ(LogResultOffersView(v), v == kLogPartly || v == kLogValid);
}

TEST(SaveFailures, NameTheFile) {
  // The path is embedded as given, non-ASCII characters included.
  EXPECT_EQ(SaveFailedMessage("/home/t/Документы/E123456_log.txt"), "Не удалось сохранить файл /home/t/Документы/E123456_log.txt!");
  EXPECT_EQ(SettingsSaveFailedMessage("/ro/zentrel_tool_setup.ini"),
            "Не удалось сохранить настройки в файл /ro/zentrel_tool_setup.ini!");
}

}  // namespace
}  // namespace zentrel
