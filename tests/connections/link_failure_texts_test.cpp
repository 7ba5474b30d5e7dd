// The configuration server's failures as the window shows them: the cause first, and the
// server's address or the tracker's ID named, so a wrong password is not read as a dead server.
#include <gtest/gtest.h>

#include "connections/link_failure_texts.h"

namespace zentrel {
namespace {

TEST(ServerFailureText, LeadsWithTheCauseAndNamesHostPortOrTracker) {
  struct Case {
    const char* failure;
    const char* refusal;
    const char* text;
  };
  const Case cases[] = {
      {link_text::kLoginClosed, "", "Неверный ID или пароль трекера: сервер cfg.example.net:5455 не принял трекер 12345"},
      {link_text::kLoginClosed, "LOGIN",
       "Неверный ID или пароль трекера: сервер cfg.example.net:5455 не принял трекер 12345"},
      {link_text::kLoginClosed, "BUSY", "Сервер cfg.example.net:5455 отказал трекеру 12345: BUSY"},
      {link_text::kRelayEnded, "", "Сервер cfg.example.net:5455 прервал связь с трекером 12345"},
      {"поиск адреса сервера: Неизвестное имя или служба", "",
       "Сервер «cfg.example.net» не найден — проверьте адрес сервера (меню «Связь», WEB) и интернет: Неизвестное "
       "имя или служба"},
      {"подключение: Connection refused", "", "Сервер cfg.example.net:5455 не принимает подключение: Connection refused"},
      {"приём: Connection reset by peer", "",
       "Связь с сервером cfg.example.net:5455 прервана: приём: Connection reset by peer"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(link_text::ServerFailureText("cfg.example.net:5455", 12345, c.failure, c.refusal), c.text) << c.failure;
}

TEST(ServerFailureText, OnlyAWrongIdOrPasswordStopsTheAttempts) {
  EXPECT_TRUE(link_text::LoginRefused(link_text::kLoginClosed, ""));
  EXPECT_TRUE(link_text::LoginRefused(link_text::kLoginClosed, "LOGIN"));
  EXPECT_FALSE(link_text::LoginRefused(link_text::kLoginClosed, "BUSY"));
  EXPECT_FALSE(link_text::LoginRefused(link_text::kRelayEnded, ""));
  EXPECT_FALSE(link_text::LoginRefused("подключение: Connection refused", ""));
}

}  // namespace
}  // namespace zentrel
