// The rendered technician's guide: it was built, every text the program shows a technician is
// quoted in it as the program words it, and its links and pictures lead somewhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "connections/link_failure_texts.h"
#include "foundation/text_codec.h"
#include "sensor_control/sensor_texts.h"

namespace zentrel {
namespace {

namespace fs = std::filesystem;

std::string ReadGuide() {
  std::ifstream in(ZENTREL_GUIDE_HTML, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What a reader sees: tags dropped, the entities the renderer writes undone, every run of blanks
// and line breaks one blank (the source wraps long quotes across lines).
std::string VisibleText(const std::string& html) {
  std::string text = std::regex_replace(html, std::regex("<[^>]*>"), " ");
  const std::pair<const char*, const char*> entities[] = {
      {"&quot;", "\""}, {"&#39;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : entities) text = std::regex_replace(text, std::regex(entity), plain);
  return std::regex_replace(text, std::regex("\\s+"), " ");
}

// A status or reason text as the window shows it, without the blank that joins it to the next.
std::string Shown(std::string_view cp1251) {
  std::string text = Cp1251ToUtf8(cp1251);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

class Guide : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(fs::is_regular_file(ZENTREL_GUIDE_HTML))
        << ZENTREL_GUIDE_HTML << " was not built: the guide needs python3-markdown (scripts/setup installs it)";
    html_ = ReadGuide();
    visible_ = VisibleText(html_);
  }
  std::string html_;
  std::string visible_;
};

TEST_F(Guide, NamesEveryStatusAndReasonOfTheSensor) {
  using namespace sensor_texts;
  const std::string_view texts[] = {
      kWaitServer,       kWaitPort,          kServerConnected, kWaitTracker,      kTrackerConnected,
      kTrackerInit,      kTrackerInitAfterLoss, kScanning,     kNotFound,         kConnecting,
      kDiscovering,      kEnablingNotify,    kReadingSettings, kWaitingUser,      kSendingCommand,
      kLogInit,          kFinished,          kNoTrackerAnswer, kTrackerError,     kUnknownTracker,
      kOldKyrrel4,       kOldKyrrel3,        kBluetoothOff,    kBleTimeout,       kUnknownSensor,
      kBleError,         kWaitingAnswer,     kAnswerReceived,  kNoAnswer,         kRefused,
      kPartialAnswer,    kLogRequest,        kLogWaiting,      kLogReadingTracker, kLogDone,
  };
  for (std::string_view text : texts) {
    const std::string shown = Shown(text);
    EXPECT_NE(visible_.find(shown), std::string::npos) << "the guide does not name \"" << shown << "\"";
  }
}

TEST_F(Guide, NamesTheMainWindowsHintsMessagesAndLinkReasons) {
  const char* texts[] = {
      // Entry hints in the status line.
      "Ожидается ввод параметров связи...", "Ожидается ввод ID трекера...", "Ожидается ввод пароля трекера...",
      "Ожидается ввод ID датчика...", "Ожидается ввод пароля датчика...",
      "Пароль трекера не должен содержать запятых, управляющих символов и пробелов по краям",
      // Results and questions.
      "Проверка пароля прошла успешно!", "Проверка пароля НЕ прошла!", "Пароль изменен!", "Пароль НЕ изменен!",
      "Команда изменения параметров НЕ выполнена!", "Файл лога успешно принят!",
      "Принят не полностью корректный файл лога!", "При запросе лога был указан недействительный пароль!",
      "Принят недействительный файл лога!", "Разорвать соединение с датчиком?", "Завершить работу?",
      "Руководство пользователя не найдено.",
      // Polling and the page questions.
      "Выключить обновление показаний", "Обновление показаний выключено",
      "Обновление показаний включено (каждые 5 с)", "Пустой бак:", "Полный бак:",
      // The log window's save kinds, as the save dialog lists them.
      "CSV для Excel (русский)",
      // The questions' buttons, as the Russian system shows them.
      "Кнопка «Отмена» в вопросе",
      // Why the tracker's port or the configuration server was not reached.
      "Не удалось открыть", "Трекер не подключён: порт трекера не найден", link_text::kNoPermission,
      link_text::kPortBusy, link_text::kNoSuchDevice, link_text::kNotSerialPort, link_text::kBadPortName,
      "Сервер конфигурации недоступен:", "подключение:", "поиск адреса сервера:", link_text::kLoginClosed,
      link_text::kRelayEnded, "не принимает подключение:", "Неверный ID или пароль трекера", "прервал связь с трекером",
      "— проверьте адрес сервера", "Адрес сервера...",
      // A stored tank session opened without its sensor.
      "Открыть тарировку...", "Ctrl+T", "Сохранённая тарировка: просмотр без датчика", "Тарировку не удалось открыть:",
  };
  for (const char* text : texts)
    EXPECT_NE(visible_.find(text), std::string::npos) << "the guide does not name \"" << text << "\"";
}

TEST_F(Guide, LinksLeadToItsHeadingsAndPicturesExist) {
  std::set<std::string> ids;
  const std::regex id("id=\"([^\"]+)\"");
  for (auto it = std::sregex_iterator(html_.begin(), html_.end(), id); it != std::sregex_iterator(); ++it)
    ids.insert((*it)[1]);
  const std::regex link("href=\"#([^\"]+)\"");
  int links = 0;
  for (auto it = std::sregex_iterator(html_.begin(), html_.end(), link); it != std::sregex_iterator(); ++it, ++links)
    EXPECT_TRUE(ids.count((*it)[1])) << "no heading for the link #" << (*it)[1];
  EXPECT_GT(links, 0);

  const fs::path folder = fs::path(ZENTREL_GUIDE_HTML).parent_path();
  const std::regex picture("<img [^>]*src=\"([^\"]+)\"");
  int pictures = 0;
  for (auto it = std::sregex_iterator(html_.begin(), html_.end(), picture); it != std::sregex_iterator();
       ++it, ++pictures)
    EXPECT_GT(fs::file_size(folder / (*it)[1].str()), 0u) << (*it)[1];
  EXPECT_GT(pictures, 0);
}

}  // namespace
}  // namespace zentrel
