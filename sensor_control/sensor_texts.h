#pragma once
// The state machine's status and reason texts, Windows-1251 as the user sees them. Reason texts
// end in ". " so that the text a state appends follows as a second sentence.
#include <string>
#include <string_view>

#include "foundation/text_codec.h"

namespace zentrel::sensor_texts {

inline constexpr std::string_view kWaitServer = "Ожидание соединения с сервером..."_w1251;
inline constexpr std::string_view kWaitPort = "Ожидание соединения с портом..."_w1251;
inline constexpr std::string_view kServerConnected = "Соединение с сервером установлено"_w1251;
inline constexpr std::string_view kWaitTracker = "Ожидание соединения с трекером..."_w1251;
inline constexpr std::string_view kTrackerConnected = "Соединение с трекером установлено"_w1251;
inline constexpr std::string_view kTrackerInit = "Инициализация трекера..."_w1251;
inline constexpr std::string_view kTrackerInitAfterLoss = "Инициализация трекера после потери связи..."_w1251;
inline constexpr std::string_view kScanning = "Поиск датчика..."_w1251;
inline constexpr std::string_view kNotFound = "Датчик не найден"_w1251;
inline constexpr std::string_view kConnecting = "Соединение с датчиком..."_w1251;
inline constexpr std::string_view kDiscovering = "Определение типа датчика..."_w1251;
inline constexpr std::string_view kEnablingNotify = "Настройка соединения с датчиком..."_w1251;
inline constexpr std::string_view kReadingSettings = "Отправка команды чтения настроек датчика..."_w1251;
inline constexpr std::string_view kWaitingUser = "Ожидание действий пользователя"_w1251;
inline constexpr std::string_view kSendingCommand = "Отправка команды датчику..."_w1251;
inline constexpr std::string_view kLogInit = "Инициализация чтения лога датчика..."_w1251;
inline constexpr std::string_view kFinished = "Соединение завершено"_w1251;

inline constexpr std::string_view kNoTrackerAnswer = "Нет ответа трекера. "_w1251;
inline constexpr std::string_view kTrackerError = "Ошибка ответа трекера. "_w1251;
inline constexpr std::string_view kUnknownTracker = "Неизвестный тип трекера. "_w1251;
inline constexpr std::string_view kOldKyrrel4 = "ПО трекера Kyrrel-4 ниже версии 80 не поддерживает утилиту. "_w1251;
inline constexpr std::string_view kOldKyrrel3 = "ПО трекера Kyrrel-3 ниже версии 38 не поддерживает утилиту. "_w1251;
inline constexpr std::string_view kBluetoothOff = "BT не включен в трекере. "_w1251;
inline constexpr std::string_view kBleTimeout = "Таймаут соединения с датчиком. "_w1251;
inline constexpr std::string_view kUnknownSensor = "Неизвестный тип датчика. "_w1251;
inline constexpr std::string_view kBleError = "Ошибка BLE связи. "_w1251;

inline constexpr std::string_view kWaitingAnswer = "Ожидание ответа на команду..."_w1251;
inline constexpr std::string_view kAnswerReceived = "Ответ на команду получен. "_w1251;
inline constexpr std::string_view kCommandQueued = "Команда будет отправлена после текущего опроса датчика..."_w1251;
inline constexpr std::string_view kNoAnswer = "Ответ на команду не получен. "_w1251;
inline constexpr std::string_view kRefused = "Получен отрицательный ответ на команду. "_w1251;
inline constexpr std::string_view kPartialAnswer = "Получен частичный ответ на команду. "_w1251;

inline constexpr std::string_view kLogRequest = "Отправка команды чтения лога датчика..."_w1251;
inline constexpr std::string_view kLogWaiting = "Ожидание лога датчика..."_w1251;
inline constexpr std::string_view kLogReadingTracker = "Чтения лога из памяти трекера..."_w1251;
inline constexpr std::string_view kLogDone = "Чтения лога завершено."_w1251;
// Why a download was broken off.
inline constexpr std::string_view kLogLostTracker = "потеряна связь с трекером"_w1251;
inline constexpr std::string_view kLogLostSensor = "потеряна связь с датчиком"_w1251;
inline constexpr std::string_view kLogStopped = "соединение завершено"_w1251;

// Appends the waiting or closing text as a sentence of its own: most results end in ". ", but
// one ends at its full stop, and the two must not run together.
inline void AppendSentence(std::string& status, std::string_view sentence) {
  if (!status.empty() && status.back() == '.') status += ' ';
  status += sentence;
}

}  // namespace zentrel::sensor_texts
