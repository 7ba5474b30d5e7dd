/*
 * Translates a fleet runner's English failure reason into Russian by matching its beginning
 * against a fixed table. Reasons that already contain Cyrillic are passed through unchanged.
 * Otherwise the first entry in table order whose beginning matches wins. Some entries append the
 * rest of the English reason after the Russian. An unknown reason yields an empty string.
 */
#include "documents/fleet_failure_text.h"

#include <algorithm>

namespace zentrel::documents {
namespace {

// One entry of the prefix table. Because the first match wins, an entry whose beginning starts
// another's must come before it, or the shorter one would always match first.
struct KnownReason {
  const char* starts;  // the reason's beginning, as the runner words it
  const char* russian;
  bool keepsRest;      // what follows the beginning (a list of names, a count) is added
};

// Longer beginnings first where one begins another.
constexpr KnownReason kKnown[] = {
    {"the sensor refused the log: wrong sensor password", "датчик не выдал лог: неверный пароль датчика", false},
    {"the sensor refused the command", "датчик отклонил команду", false},
    {"the configuration server refused the login: wrong tracker ID or password",
     "сервер конфигурации не принял вход: неверный номер или пароль трекера", false},
    {"the configuration server refused the login", "сервер конфигурации не принял вход", false},
    {"the sensor was not found near the tracker", "датчик не найден рядом с трекером", false},
    {"settings differ: ", "настройки датчика отличаются от заданных: ", true},
    {"the log is only partly valid", "лог прочитан лишь частично", false},
    {"the log is not valid", "лог не прочитан: данные повреждены", false},
    {"a file of the log could not be written", "файл лога не удалось записать", false},
    {"stopped (Ctrl+C", "прогон остановлен до конца задания", false},
    {"not started: the run was stopped first", "не начато: прогон остановлен раньше", false},
    {"wrong sensor type: ", "датчик другого типа: ", true},
    {"the link ended", "связь прервалась", false},
    {"not finished within", "задание не уложилось в отведённое время", false},
    {"the tracker was not online within", "трекер не вышел на связь за отведённое время", false},
    {"the sensor was not ready for the command", "датчик не был готов к команде", false},
    {"partly written: the sensor refused", "записано не всё: датчик отклонил запись", false},
    {"partly written: the link ended", "записано не всё: связь прервалась", false},
    {"the job ended without a result", "задание завершилось без результата", false},
    {"ended with exit code", "задание завершилось с ошибкой", false},
    {"no tracker password given", "не задан пароль трекера", false},
    {"line ", "ошибка в файле заданий", false},
};

// Cyrillic U+0400..U+04FF has lead bytes 0xD0..0xD3 in UTF-8, and no ASCII byte falls in that
// range, so plain English reasons never match.
bool HasCyrillic(std::string_view text) {
  // Cyrillic letters are U+0400..U+04FF: lead bytes 0xD0..0xD3 in UTF-8.
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0xD0 && b <= 0xD3;
  });
}

}  // namespace

std::string FleetReasonInRussian(std::string_view reason) {
  // Such a reason is returned as it is. The caller in the fleet page then finds the result equal
  // to the input and shows no detail.
  if (HasCyrillic(reason)) return std::string(reason);
  for (const KnownReason& k : kKnown) {
    const std::string_view starts(k.starts);
    // substr(0, n) on a reason shorter than the prefix returns the whole reason, so the comparison
    // just fails without throwing. For example, "settings differ: level" matches its entry and
    // becomes the Russian text followed by "level".
    if (reason.substr(0, starts.size()) != starts) continue;
    return std::string(k.russian) + (k.keepsRest ? std::string(reason.substr(starts.size())) : std::string());
  }
  // Empty means unknown. The fleet page then shows the status alone, with the English reason as
  // the detail.
  return {};
}

}  // namespace zentrel::documents
