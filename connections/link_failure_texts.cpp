/*
 * Builds the Russian failure texts for the tracker's port and the configuration server out of
 * fixed phrases. A socket failure is first worded by SocketFailureText as "words: system words".
 * ServerFailureText then reads those words back to choose a cause-first line: the address-lookup
 * and connect prefixes, and the server's own endings kLoginClosed and kRelayEnded. The operation
 * words in kOperations must therefore stay identical to the prefixes ServerFailureText tests for.
 */
#include "connections/link_failure_texts.h"

#include <cctype>
#include <string_view>

namespace zentrel::link_text {
namespace {

// Returned in place of the usual "cannot open" line when OpenFailureText gets an empty path.
constexpr char kNoTrackerPort[] = "Трекер не подключён: порт трекера не найден — подключите трекер кабелем USB";

// Pairs a lower-case call name with its Russian words; lookup is a linear scan comparing whole
// names.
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
  // An empty path means no tracker port was found, so reason and fix are ignored.
  if (path.empty()) return kNoTrackerPort;
  return "Не удалось открыть " + path + ": " + reason + " — " + fix;
}

std::string ErrorNumberText(unsigned long error) { return "ошибка " + std::to_string(error); }

std::string ServerNotReachedText(const std::string& failure) {
  return "Сервер конфигурации недоступен: " + failure;
}

namespace {

std::string HostOf(const std::string& target) {
  const size_t colon = target.rfind(':');
  // The host is cut at the last colon, except a bracketed address whose last colon is inside the
  // brackets: "[::1]:5000" gives "[::1]", while "[::1]" stays whole.
  if (colon == std::string::npos || (target.front() == '[' && target[colon - 1] != ']')) return target;
  return target.substr(0, colon);
}

// What follows "operation: " in a socket failure, or "" when `failure` is not that operation's.
std::string WordsAfter(const std::string& failure, const char* operation) {
  const std::string prefix = std::string(operation) + ": ";
  // A starts-with test. A failure that is nothing but the prefix also yields "", so it counts as
  // not matching.
  return failure.rfind(prefix, 0) == 0 ? failure.substr(prefix.size()) : std::string();
}

}  // namespace

bool LoginRefused(const std::string& failure, const std::string& refusal) {
  // Any other refusal word after a closed login is a different refusal, which ServerFailureText
  // shows with that word.
  return failure == kLoginClosed && (refusal.empty() || refusal == "LOGIN");
}

std::string ServerFailureText(const std::string& target, uint32_t trackerId, const std::string& failure,
                              const std::string& refusal) {
  const std::string id = std::to_string(trackerId);
  // Checked before the plain kLoginClosed case, so that line only ever gets refusal words other
  // than "LOGIN".
  if (LoginRefused(failure, refusal))
    return "Неверный ID или пароль трекера: сервер " + target + " не принял трекер " + id;
  if (failure == kLoginClosed) return "Сервер " + target + " отказал трекеру " + id + ": " + refusal;
  if (failure == kRelayEnded) return "Сервер " + target + " прервал связь с трекером " + id;
  // These prefixes are the kOperations words for "getaddrinfo" and "connect".
  if (std::string words = WordsAfter(failure, "поиск адреса сервера"); !words.empty())
    return "Сервер «" + HostOf(target) + "» не найден — проверьте адрес сервера (меню «Связь», WEB) и интернет: " +
           words;
  if (std::string words = WordsAfter(failure, "подключение"); !words.empty())
    return "Сервер " + target + " не принимает подключение: " + words;
  // Every other failure, other socket failures included, is shown whole.
  return "Связь с сервером " + target + " прервана: " + failure;
}

std::string SocketFailureText(const std::string& operation, const std::string& systemWords) {
  // "FD_CONNECT" and "connect" both become "подключение: …". An unknown call keeps its stripped
  // lower-case name: "FD_OOB" gives "oob: …".
  std::string call = operation.rfind("FD_", 0) == 0 ? operation.substr(3) : operation;
  for (char& c : call) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const OperationWords& known : kOperations) {
    if (known.call == call) return std::string(known.words) + ": " + systemWords;
  }
  return call + ": " + systemWords;
}

}  // namespace zentrel::link_text
