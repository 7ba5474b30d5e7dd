#include "connections/link_failure_texts.h"

#include <cctype>
#include <string_view>

namespace zentrel::link_text {
namespace {

constexpr char kNoTrackerPort[] = "Трекер не подключён: порт трекера не найден — подключите трекер кабелем USB";

struct OperationWords {
  std::string_view call;
  const char* words;
};
// The socket calls and notices a failure is stored under (notices without their "FD_").
constexpr OperationWords kOperations[] = {
    {"connect", "подключение"},  {"getaddrinfo", "поиск адреса сервера"}, {"recv", "приём"},
    {"read", "приём"},           {"send", "передача"},                     {"write", "передача"},
    {"close", "закрытие"},       {"socket", "создание сокета"},            {"setsockopt", "настройка сокета"},
    {"selectsocket", "ожидание сокета"},
};

}  // namespace

std::string OpenFailureText(const std::string& path, const std::string& reason, const std::string& fix) {
  if (path.empty()) return kNoTrackerPort;
  return "Не удалось открыть " + path + ": " + reason + " — " + fix;
}

std::string ErrorNumberText(unsigned long error) { return "ошибка " + std::to_string(error); }

std::string ServerNotReachedText(const std::string& failure) {
  return "Сервер конфигурации недоступен: " + failure;
}

std::string SocketFailureText(const std::string& operation, const std::string& systemWords) {
  std::string call = operation.rfind("FD_", 0) == 0 ? operation.substr(3) : operation;
  for (char& c : call) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const OperationWords& known : kOperations) {
    if (known.call == call) return std::string(known.words) + ": " + systemWords;
  }
  return call + ": " + systemWords;
}

}  // namespace zentrel::link_text
